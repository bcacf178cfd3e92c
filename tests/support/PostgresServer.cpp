/*
 * Runs a throwaway PostgreSQL cluster for tests. start() prepares the temporary folders and runs
 * initdb. It then has pg_ctl start the server on a probed loopback port, trying up to three ports,
 * and creates the user and the database through psql on the Unix socket. The postmaster's pid
 * comes from postmaster.pid and drives freeze(), stop() and isRunning(). When the test process
 * runs as root, the folders go to the postgres user first, and every program then runs as that
 * user through runuser.
 */
#include "PostgresServer.h"

#include "support/LoopbackPorts.h"
#include "support/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char* const kBinDir = "/usr/lib/postgresql/15/bin/";

// A zombie (an exited server that nobody has reaped yet) counts as gone.
bool processAlive(qint64 pid)
{
    // Signal 0 tests only that the pid exists, and a zombie still passes it, so the state letter
    // in /proc decides. When stat cannot be read, the process counts as alive.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    // A stat line without a closing parenthesis also counts as alive.
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

}  // namespace

PostgresServer::PostgresServer() = default;

PostgresServer::~PostgresServer()
{
    stop();
}

QString PostgresServer::binary(const QString& name) const
{
    return QString::fromLatin1(kBinDir) + name;
}

bool PostgresServer::run(const QString& program, const QStringList& arguments, QString* output)
{
    // The working folder stays the temporary one for both branches.
    if (m_asPostgresUser)
        return RunProgram(QStringLiteral("/usr/sbin/runuser"), QStringList{"-u", "postgres", "--", program} + arguments,
                          m_dir->path(), m_error, output);
    return RunProgram(program, arguments, m_dir->path(), m_error, output);
}

bool PostgresServer::prepareFolder()
{
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    m_dataDir = m_dir->path() + QStringLiteral("/data");
    m_socketDir = m_dir->path() + QStringLiteral("/socket");
    QDir().mkpath(m_dataDir);
    QDir().mkpath(m_socketDir);
    // Decided once here; run() reads it for every later program.
    m_asPostgresUser = ::geteuid() == 0;
    if (m_asPostgresUser) {
        const passwd* pw = ::getpwnam("postgres");
        if (!pw) {
            m_error = QStringLiteral("no postgres user");
            return false;
        }
        // The server user must reach its folders inside root's temporary folder.
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ExeGroup | QFileDevice::ExeOther);
        for (const QString& dir : {m_dataDir, m_socketDir}) {
            // Only the data and socket folders change owner; the temporary folder stays root's.
            if (::chown(QFile::encodeName(dir).constData(), pw->pw_uid, pw->pw_gid) != 0) {
                m_error = QStringLiteral("cannot hand the folder to postgres");
                return false;
            }
        }
    }
    return true;
}

qint64 PostgresServer::readPid() const
{
    QFile file(m_dataDir + QStringLiteral("/postmaster.pid"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The first line holds the postmaster's pid. The result is 0 when the file cannot be read, and
    // also when toLongLong fails.
    return file.readLine().trimmed().toLongLong();
}

bool PostgresServer::start()
{
    // The PostgreSQL driver writes its communication log as soon as the driver list turns it on, whatever
    // the connection string says: a test run outside CTest uses the build's quiet list too, and so do the
    // programs it starts.
    if (!qEnvironmentVariableIsSet("ODBCSYSINI"))
        qputenv("ODBCSYSINI", TAVROLIN_BINARY_DIR "/odbc");
    if (!prepareFolder())
        return false;
    // -N skips fsync during initdb. Socket logins need no password, while TCP logins use SCRAM,
    // which the password in the ODBC string satisfies.
    if (!run(binary("initdb"), {"-D", m_dataDir, "-U", "postgres", "-E", "UTF8", "--locale=C.UTF-8",
                                "--auth-local=trust", "--auth-host=scram-sha-256", "-N"}))
        return false;
    // The port is free when probed; another process may take it before the server binds it, so a
    // failed start tries another one.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        m_port = freeLoopbackPort();
        if (m_port == 0) {
            m_error = QStringLiteral("no free port");
            return false;
        }
        // Each failed launch has already stopped any server it left behind, so the next port
        // starts clean.
        started = launch();
    }
    if (!started)
        return false;
    // The database names the user as its owner, so the user comes first; && stops at the first
    // failure.
    return psql(QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(user(), password()))
           && psql(QStringLiteral("CREATE DATABASE %1 OWNER %2 ENCODING 'UTF8'").arg(database(), user()));
}

bool PostgresServer::launch()
{
    const QString options = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -c unix_socket_directories=%2 "
                                           "-c fsync=off -c synchronous_commit=off -c full_page_writes=off")
                                .arg(m_port)
                                .arg(m_socketDir);
    // -w waits until the server accepts connections, giving up after 60 seconds; the log goes into
    // the data folder.
    const bool started = run(binary("pg_ctl"), {"-D", m_dataDir, "-o", options, "-l", m_dataDir + "/server.log",
                                                "-w", "-t", "60", "start"});
    // Read before the result is checked, so that stop() below can reach a server that came up
    // late.
    m_pid = readPid();
    if (!started) {
        stop();  // a server that came up after pg_ctl gave up
        return false;
    }
    if (m_pid <= 0) {
        m_error = QStringLiteral("server started without a pid file");
        return false;
    }
    return true;
}

bool PostgresServer::resume()
{
    // A running server is left alone; otherwise the same cluster and m_port are used.
    return isRunning() || launch();
}

bool PostgresServer::psql(const QString& sql)
{
    // ON_ERROR_STOP=1 makes psql exit non-zero on an SQL error, and RunProgram reports that exit
    // as a failure.
    return run(QStringLiteral("/usr/bin/psql"),
               {"-h", m_socketDir, "-p", QString::number(m_port), "-U", "postgres", "-d", "postgres", "-v",
                "ON_ERROR_STOP=1", "-q", "-c", sql});
}

void PostgresServer::freeze(bool frozen)
{
    if (m_pid <= 0)
        return;
    m_frozen = frozen;
    // The signal goes to the postmaster first, then to each process whose parent it is.
    const int signal = frozen ? SIGSTOP : SIGCONT;
    ::kill(static_cast<pid_t>(m_pid), signal);
    // The backends and helpers are the postmaster's children.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // After the closing parenthesis come the state and then the parent pid. For "812
        // (postgres) S 800 …", fields[1] is 800.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == m_pid)
            ::kill(static_cast<pid_t>(entry.toLongLong()), signal);
    }
}

void PostgresServer::stop(Shutdown how)
{
    if (m_pid <= 0)
        return;
    // Continued first, since stopped processes would not act on the shutdown signal.
    if (m_frozen)
        freeze(false);
    ::kill(static_cast<pid_t>(m_pid), how == Shutdown::Fast ? SIGINT : SIGQUIT);
    // Up to 600 checks 50 ms apart. A zombie counts as gone, so the wait ends once the server has
    // exited even if nobody reaps it.
    for (int i = 0; i < 600 && processAlive(m_pid); ++i)
        QThread::msleep(50);
    if (processAlive(m_pid))
        ::kill(static_cast<pid_t>(m_pid), SIGKILL);
    m_pid = 0;
}

QString PostgresServer::odbcConnectString(const QString& extra) const
{
    QString text = QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=%2;Uid=%3;Pwd=%4;"
                                  "CommLog=0;Debug=0;")
                       .arg(m_port)
                       .arg(database(), user(), password());
    // The extra attributes come after the log switches.
    return text + extra;
}
