#include "app/ActivityLog.h"

#include "base/TextFormat.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

QString ActivityLog::formatLine(const QTime& time, const QString& text)
{
    const bool valid = time.isValid();
    return formatText(QStringLiteral("%0.2d:%0.2d:%0.2d %s"),
                      {valid ? time.hour() : -1, valid ? time.minute() : -1, valid ? time.second() : -1, text});
}

QString ActivityLog::dayFilePath(const QString& logFolder, const QDate& date)
{
    return logFolder + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
}

bool ActivityLog::appendToFile(const QString& path, const QString& line)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // One write per line, so lines of several threads never mix inside a line.
    const QByteArray bytes = line.toUtf8() + '\n';
    const bool written = ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    ::close(fd);
    return written;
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
