/*
 * Runs a throwaway MariaDB server for tests as a detached process in its own temporary folder.
 * start() fills the data folder with mariadb-install-db, launches mariadbd on a probed loopback
 * port, trying up to three ports, and then creates the database and the password user through
 * root's client on the socket. kill(), resume(), freeze() and stop() all act on the pid kept in
 * m_pid, and resume() relaunches with the options that start() saved. Each helper program runs
 * through RunProgram, whose failure text lands in m_error.
 */
#include "MariadbServer.h"

#include "support/LoopbackPorts.h"
#include "support/ProgramRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

// The server refuses to run as root unless told to.
QStringList asUser()
{
    // The same option goes to both the install program and the server.
    return ::geteuid() == 0 ? QStringList{QStringLiteral("--user=root")} : QStringList{};
}

}  // namespace

MariadbServer::~MariadbServer()
{
    stop();
}

bool MariadbServer::run(const QString& program, const QStringList& arguments, QString* output)
{
    return RunProgram(program, arguments, m_dir->path(), m_error, output);
}

bool MariadbServer::start(const QStringList& extraOptions)
{
    // Set only when absent, so a driver list that the caller's environment chose wins; programs
    // started later inherit it.
    if (!qEnvironmentVariableIsSet("ODBCSYSINI"))
        qputenv("ODBCSYSINI", TAVROLIN_BINARY_DIR "/odbc");
    // Each start replaces the folder, and a released QTemporaryDir removes its contents.
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    m_dataDir = m_dir->path() + QStringLiteral("/data");
    m_socket = m_dir->path() + QStringLiteral("/socket");
    // A temporary folder of its own: servers set up side by side in /tmp remove each other's temporary tables.
    if (!QDir().mkpath(tmpDir())) {
        m_error = QStringLiteral("no temporary folder for the server");
        return false;
    }
    if (!run(QStringLiteral("/usr/bin/mariadb-install-db"),
             QStringList{"--no-defaults", "--datadir=" + m_dataDir, "--tmpdir=" + tmpDir(),
                         "--auth-root-authentication-method=socket", "--skip-test-db"}
                 + asUser()))
        return false;
    // The port is free when probed; another process may take it before the server binds it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freeLoopbackPort();
        if (m_port == 0) {
            m_error = QStringLiteral("no free port");
            return false;
        }
        // A failed launch has already called stop(), so the next attempt starts with no process;
        // after three failures m_pid is 0 and the check below returns false.
        if (launch(extraOptions))
            break;
    }
    if (m_pid <= 0)
        return false;
    // Saved only after a successful launch, for resume() to reuse.
    m_options = extraOptions;
    return sql(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci; "
                              "CREATE USER '%2'@'127.0.0.1' IDENTIFIED BY '%3'; "
                              "GRANT ALL ON %1.* TO '%2'@'127.0.0.1';")
                   .arg(database(), user(), password()));
}

bool MariadbServer::launch(const QStringList& extraOptions)
{
    const QStringList arguments = QStringList{"--no-defaults", "--datadir=" + m_dataDir, "--tmpdir=" + tmpDir(),
                                              "--socket=" + m_socket,
                                              "--port=" + QString::number(m_port), "--bind-address=127.0.0.1",
                                              "--pid-file=" + m_dir->path() + "/server.pid",
                                              "--log-error=" + m_dir->path() + "/server.log", "--skip-log-bin",
                                              "--innodb-flush-log-at-trx-commit=2"}
                                  + asUser() + extraOptions;
    qint64 pid = 0;
    // The detached server is not a QProcess of ours: its pid is all there is to track it by.
    if (!QProcess::startDetached(QStringLiteral("/usr/sbin/mariadbd"), arguments, m_dir->path(), &pid)) {
        m_error = QStringLiteral("mariadbd: cannot start");
        return false;
    }
    m_pid = pid;
    // Ready when root's client gets in over the socket.
    for (int i = 0; i < 600; ++i) {
        if (::kill(static_cast<pid_t>(m_pid), 0) != 0)
            break;
        if (QFile::exists(m_socket) && sql(QStringLiteral("SELECT 1")))
            return true;
        QThread::msleep(50);
    }
    // The tail of the server's own log, its last 2000 bytes, explains the failure; stop() then
    // clears m_pid but leaves m_error alone.
    QFile log(m_dir->path() + QStringLiteral("/server.log"));
    m_error = QStringLiteral("mariadbd did not start: ")
              + (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(2000)) : QString());
    stop();
    return false;
}

bool MariadbServer::sql(const QString& statements, QString* output)
{
    // Root logs in without a password because install-db gave it socket authentication, so only
    // the local socket works here.
    return run(QStringLiteral("/usr/bin/mariadb"),
               {"--no-defaults", "--socket=" + m_socket, "-u", "root", "--skip-column-names", "-e", statements}, output);
}

void MariadbServer::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(static_cast<pid_t>(m_pid), SIGKILL);
    // Waits up to 600 rounds of 10 ms for the pid to vanish.
    for (int i = 0; i < 600 && ::kill(static_cast<pid_t>(m_pid), 0) == 0; ++i)
        QThread::msleep(10);
    m_pid = 0;
    // A killed process cannot stay stopped, so the frozen mark goes with it.
    m_frozen = false;
    // resume() waits until the clock has passed this second.
    m_killedAt = QDateTime::currentSecsSinceEpoch();
}

bool MariadbServer::resume()
{
    // A server that is still running counts as resumed.
    if (m_pid > 0)
        return true;
    // The server knows its start to the second: a start in the second of the kill would look like the
    // one before it.
    while (QDateTime::currentSecsSinceEpoch() <= m_killedAt)
        QThread::msleep(20);
    // launch reuses m_port and the data folder; only start() picks a port.
    return launch(m_options);
}

void MariadbServer::freeze(bool frozen)
{
    if (m_pid <= 0)
        return;
    // Recorded so that stop() continues the server first: a stopped process would not act on
    // SIGTERM. The wait below gives up after 200 checks 10 ms apart, about 2 seconds.
    m_frozen = frozen;
    ::kill(static_cast<pid_t>(m_pid), frozen ? SIGSTOP : SIGCONT);
    // Each thread stops when it next runs: until then a request that arrives may still be served.
    for (int i = 0; frozen && i < 200 && !allThreadsStopped(); ++i)
        QThread::msleep(10);
}

// Reads each thread's /proc stat line; 'T' there means stopped. Threads whose stat cannot be
// opened are skipped, as they have gone.
bool MariadbServer::allThreadsStopped() const
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(m_pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The state letter follows the command name in parentheses, found from the last ')'. For
        // "1234 (mariadbd) T 1 …" the position after ") " gives 'T'.
        if (line.mid(line.lastIndexOf(')') + 2, 1) != "T")
            return false;
    }
    return true;
}

void MariadbServer::stop()
{
    if (m_pid <= 0)
        return;
    if (m_frozen)
        freeze(false);
    ::kill(static_cast<pid_t>(m_pid), SIGTERM);
    // startDetached's child is not ours to reap: it is gone when signal 0 no longer reaches it.
    for (int i = 0; i < 600 && ::kill(static_cast<pid_t>(m_pid), 0) == 0; ++i)
        QThread::msleep(50);
    // After about 30 seconds of waiting, SIGKILL ends the server.
    if (::kill(static_cast<pid_t>(m_pid), 0) == 0)
        ::kill(static_cast<pid_t>(m_pid), SIGKILL);
    m_pid = 0;
}

QString MariadbServer::odbcConnectString(const QString& extra) const
{
    // The port gets its own arg call, so the three-string arg after it fills %2 to %4.
    return QStringLiteral("Driver={MariaDB Unicode};Server=127.0.0.1;Port=%1;Database=%2;Uid=%3;Pwd=%4;")
               .arg(m_port)
               .arg(database(), user(), password())
           + extra;
}
