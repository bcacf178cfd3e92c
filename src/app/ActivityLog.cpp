#include "app/ActivityLog.h"

#include "base/TextFormat.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

QString ActivityLog::formatLine(const QTime& time, const QString& rawText)
{
    // A line carries values from outside (subjects, server replies, driver errors): each stays bounded.
    const QString text = BoundedText(rawText, kMaxLineChars);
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
    UniqueFd fd(::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0)
        return false;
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
