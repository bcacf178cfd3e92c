#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// "Show yourself" from a second start to the running window instance, over a per-user local socket beside
// the instance locks (the same runtime folder), so that a start sees the channel of the instance whose
// lock it sees.
class ShowWindowChannel : public QObject
{
    Q_OBJECT
public:
    // The socket's path: "WM_DRAVIK_TAVROLIN_SHOWUI" and the user id in the runtime folder.
    static QString serverName();

    // Sends "show" to the running instance; false when none listens.
    static bool sendShow(int timeoutMs = 2000);

    explicit ShowWindowChannel(QObject* parent = nullptr);
    // Starts listening (window instance). A stale socket of a crashed instance is replaced; one that an
    // instance still answers on is left alone (false).
    bool listen();

signals:
    void showRequested();

private:
    static constexpr int kProbeMs = 1000;
    void readRequest();

    QLocalServer* m_server = nullptr;
};
