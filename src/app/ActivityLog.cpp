#include "app/ActivityLog.h"

#include "base/TextFormat.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {

// Characters that change the direction of the text around them: the explicit embeddings, overrides and
// isolates, and the format characters of a strong direction (the left-to-right, right-to-left and Arabic
// letter marks).
bool changesDirection(QChar c)
{
    switch (c.direction()) {
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    case QChar::DirL:
    case QChar::DirR:
    case QChar::DirAL:
        return c.category() == QChar::Other_Format;
    default:
        return false;
    }
}

// A value from outside must not turn the rest of its line around, in the list or in a viewer of the file:
// each such character is shown as a visible mark "[U+XXXX]".
QString withVisibleDirectionMarks(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), changesDirection))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (changesDirection(c))
            out += QStringLiteral("[U+%1]").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

}  // namespace

QString ActivityLog::formatLine(const QTime& time, const QString& rawText)
{
    // A line carries values from outside (subjects, server replies, driver errors): each stays bounded.
    const QString text = withVisibleDirectionMarks(BoundedText(rawText, kMaxLineChars));
    if (!time.isValid())
        return formatText(QStringLiteral("%0.2d:%0.2d:%0.2d %s"), {-1, -1, -1, text});
    // Every line of a run goes through here: "hh:mm:ss " written directly.
    QString line;
    line.reserve(9 + text.size());
    for (const int field : {time.hour(), time.minute(), time.second()}) {
        line += QLatin1Char(char('0' + field / 10));
        line += QLatin1Char(char('0' + field % 10));
        line += QLatin1Char(line.size() < 8 ? ':' : ' ');
    }
    line += text;
    return line;
}

QString ActivityLog::dayFilePath(const QString& logFolder, const QDate& date)
{
    return logFolder + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
}

bool ActivityLog::appendToFile(const QString& path, const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    const QByteArray name = QFile::encodeName(path);
    std::lock_guard lock(m_fileMutex);
    struct stat info {};
    const bool kept = m_file.fd.valid() && m_file.path == name && ::stat(name.constData(), &info) == 0
                      && info.st_dev == m_file.device && info.st_ino == m_file.inode;
    if (kept) {
        const ssize_t written = ::write(m_file.fd.get(), bytes.constData(), bytes.size());
        if (written == bytes.size())
            return true;
        if (written > 0)
            return false;  // part of the line is in the file: writing it again would repeat that part
    }
    m_file = {};
    // Not blocking: a FIFO in the file's place would otherwise wait for a reader, with the log's lock held.
    UniqueFd fd(::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600));
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    if (::write(fd.get(), bytes.constData(), bytes.size()) != bytes.size())
        return false;
    m_file = {name, std::move(fd), info.st_dev, info.st_ino};
    return true;
}

void ActivityLog::addLine(const QString& line)
{
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(line);
        while (m_lines.size() > kMaxListLines)
            m_lines.pop_front();
    }
    emit lineAdded(line);
}

QStringList ActivityLog::listLines() const
{
    std::lock_guard lock(m_mutex);
    return QStringList(m_lines.begin(), m_lines.end());
}

void ActivityLog::clearList()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}
