#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A private MariaDB server for tests: a fresh data folder in a temporary folder, listening on a free
// loopback port with its socket in that folder, one utf8mb4 database and one user with a password.
// Stopped by pid when the object goes.
class MariadbServer
{
public:
    MariadbServer() = default;
    ~MariadbServer();
    MariadbServer(const MariadbServer&) = delete;
    MariadbServer& operator=(const MariadbServer&) = delete;

    // extraOptions go to the server's command line (for instance "--max-allowed-packet=1M").
    bool start(const QStringList& extraOptions = {});
    void stop();
    // SIGKILL: the server ends at once, as in a crash, and recovers when it starts again.
    void kill();
    // Starts a stopped server again on the same data folder and port, in a later second than the kill.
    bool resume();
    // SIGSTOP (true), returning once every thread has stopped, or SIGCONT (false): a frozen server whose
    // kernel still accepts connections.
    void freeze(bool frozen);
    bool isRunning() const { return m_pid > 0; }
    const QString& error() const { return m_error; }

    int port() const { return m_port; }
    QString database() const { return QStringLiteral("tavrolin"); }
    QString user() const { return QStringLiteral("tavrolin"); }
    QString password() const { return QStringLiteral("Secret-Pw1"); }

    // Connection string for the "MariaDB Unicode" ODBC driver; extra attributes are appended.
    QString odbcConnectString(const QString& extra = QString()) const;

    // Runs SQL as root through the client on the socket; false with the output in error(). output, when
    // given, takes the client's output (tab-separated, without column names).
    bool sql(const QString& statements, QString* output = nullptr);

private:
    bool launch(const QStringList& extraOptions);
    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);
    bool allThreadsStopped() const;
    QString tmpDir() const { return m_dir->path() + QStringLiteral("/tmp"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_dataDir;
    QString m_socket;
    int m_port = 0;
    QStringList m_options;  // the extra options it was started with
    qint64 m_pid = 0;
    qint64 m_killedAt = 0;  // seconds since 1970
    bool m_frozen = false;
    QString m_error;
};
