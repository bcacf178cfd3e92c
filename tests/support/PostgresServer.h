#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A private PostgreSQL server for tests: a fresh cluster in a temporary folder, listening on a free
// loopback port with its socket in that folder, one database and one user with a password. Stopped by
// pid when the object goes. initdb refuses to run as root, so as root the cluster belongs to the
// "postgres" user.
class PostgresServer
{
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Creates the cluster, starts the server, creates the database and the user. False with an error text.
    bool start();
    // Fast: the server ends its sessions, rolls back their transactions and writes a checkpoint.
    // Immediate: it stops at once and recovers as from a crash when it starts again.
    enum class Shutdown { Fast, Immediate };
    void stop(Shutdown how = Shutdown::Fast);
    // Starts a stopped server again on the same cluster and port.
    bool resume();
    // SIGSTOP (true) or SIGCONT (false) to the server and all its processes: a frozen server whose kernel
    // still accepts connections and answers keepalives.
    void freeze(bool frozen);
    bool isRunning() const { return m_pid > 0; }
    const QString& error() const { return m_error; }

    int port() const { return m_port; }
    QString database() const { return QStringLiteral("tavrolin"); }
    QString user() const { return QStringLiteral("tavrolin"); }
    QString password() const { return QStringLiteral("Secret-Pw1"); }

    // Connection string for the "PostgreSQL Unicode" ODBC driver, without the driver's communication log
    // (the installed driver entry may switch it on); extra attributes are appended.
    QString odbcConnectString(const QString& extra = QString()) const;

    // Runs SQL as the superuser through psql on the socket; false with the output in error().
    bool psql(const QString& sql);

private:
    bool launch();
    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);
    QString binary(const QString& name) const;
    bool prepareFolder();
    qint64 readPid() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_dataDir;
    QString m_socketDir;
    int m_port = 0;
    qint64 m_pid = 0;
    bool m_frozen = false;
    bool m_asPostgresUser = false;
    QString m_error;
};
