#pragma once

#include "base/UniqueFd.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <mutex>

#include <sys/types.h>

// The lines of the activity log: the newest 201 for the window's list, and one file per day.
class ActivityLog : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxListLines = 201;

    // "%0.2d:%0.2d:%0.2d %s" from the time of day and the text, cut at kMaxLineChars. A character that
    // changes the direction of the text (an override, embedding, isolate or direction mark) is written as
    // the visible mark "[U+XXXX]": a value from outside never turns the rest of the line around.
    static QString formatLine(const QTime& time, const QString& text);
    static constexpr qsizetype kMaxLineChars = 4096;
    // The day's file: the log folder and "%Y-%m-%d.txt".
    static QString dayFilePath(const QString& logFolder, const QDate& date);
    // Appends the line and a line feed to the file (made with mode 0600) in one unbuffered write, so the line
    // is in the file once this returns, even if the process is killed next, and lines of several threads never
    // mix. The file stays open while the path still names it: another path (a new day, a moved log folder), a
    // file deleted or moved away, or a failed write opens it anew. False when the line cannot be written;
    // nothing else happens then.
    bool appendToFile(const QString& path, const QString& line);

    // Keeps the line in the list and tells the listeners, outside the list's lock.
    void addLine(const QString& line);
    QStringList listLines() const;
    void clearList();

signals:
    // Emitted on the thread that logs; the window connects queued.
    void lineAdded(const QString& line);

private:
    struct KeptFile
    {
        QByteArray path;
        UniqueFd fd;
        dev_t device = 0;
        ino_t inode = 0;
    };

    mutable std::mutex m_mutex;
    std::deque<QString> m_lines;
    std::mutex m_fileMutex;
    KeptFile m_file;
};
