#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <mutex>

// The lines of the activity log: the newest 201 for the window's list, and one file per day.
class ActivityLog : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxListLines = 201;

    // "%0.2d:%0.2d:%0.2d %s" from the time of day and the text.
    static QString formatLine(const QTime& time, const QString& text);
    // The day's file: the log folder and "%Y-%m-%d.txt".
    static QString dayFilePath(const QString& logFolder, const QDate& date);
    // Appends the line and a line feed to the file, opened and closed for this line. False when it
    // cannot be written; nothing else happens then.
    static bool appendToFile(const QString& path, const QString& line);

    // Keeps the line in the list and tells the listeners, outside the list's lock.
    void addLine(const QString& line);
    QStringList listLines() const;
    void clearList();

signals:
    // Emitted on the thread that logs; the window connects queued.
    void lineAdded(const QString& line);

private:
    mutable std::mutex m_mutex;
    std::deque<QString> m_lines;
};
