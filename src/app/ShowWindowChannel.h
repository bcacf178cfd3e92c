#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// "Show yourself" from a second start to the running window instance, over a per-user local socket.
class ShowWindowChannel : public QObject
{
    Q_OBJECT
public:
    static QString serverName();  // "WM_DRAVIK_TAVROLIN_SHOWUI" and the user id

    // Sends "show" to the running instance; false when none listens.
    static bool sendShow(int timeoutMs = 2000);

    explicit ShowWindowChannel(QObject* parent = nullptr);
    // Starts listening (window instance); a stale socket of a crashed instance is replaced.
    bool listen();

signals:
    void showRequested();

private:
    void readRequest();

    QLocalServer* m_server = nullptr;
};
