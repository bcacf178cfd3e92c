/*
 * Runs a private Dovecot IMAP and POP3 server for tests inside a temporary folder, with its own
 * config, TLS files, users file, log and maildirs. start creates the folders and test
 * certificates, picks four free loopback ports and launches the server, trying new ports up to
 * three times. launch writes the config, forks Dovecot in the foreground and waits until every
 * port answers and the log reports the start. Users and messages are written directly as
 * passwd-file lines and maildir files, and doveadm, run with the same config, reads the state
 * back. stop ends the server with SIGTERM, falling back to SIGKILL; kill and restart end it
 * abruptly and launch it again.
 */
#include "support/DovecotServer.h"

#include "support/LoopbackPorts.h"

#include "support/TestCa.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <vector>

namespace {

// Returns true when waitpid reaps the child now or reports it is no longer a child of this
// process. WNOHANG keeps the check from blocking. Once the child is reaped, a later call gets
// ECHILD, which also counts as gone.
bool processGone(pid_t pid)
{
    int status = 0;
    const pid_t result = ::waitpid(pid, &status, WNOHANG);
    return result == pid || (result < 0 && errno == ECHILD);
}

// Counts servers written in this process so each gets a distinct instance name next to the pid.
std::atomic<int> g_instance{0};

// The processes whose parent is pid, from /proc.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const pid_t candidate = pid_t(entry.toInt(&numeric));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // Entries that are not numbers, or whose stat file has already vanished, are skipped.
        if (!numeric || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray text = stat.readAll();
        // For '12 (a) b) S 7 ...', the text two characters after the last ')' is 'S 7 ...', so
        // field 1 is the parent pid 7.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.value(1).toInt() == pid)
            children.push_back(candidate);
    }
    return children;
}

} // namespace

DovecotServer::DovecotServer()
{
    // When running as root, mail files are handed to uid and gid 65534; otherwise the current user
    // owns them.
    const bool asRoot = ::geteuid() == 0;
    // Dovecot refuses mail owned by root.
    m_mailUid = asRoot ? 65534 : ::geteuid();
    m_mailGid = asRoot ? 65534 : ::getegid();
}

DovecotServer::~DovecotServer()
{
    stop();
}

bool DovecotServer::isInstalled()
{
    // Only /usr/sbin and /usr/bin are searched, the same places launch uses to find the program.
    return !QStandardPaths::findExecutable(QStringLiteral("dovecot"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
                .isEmpty();
}

QString DovecotServer::caFile() const
{
    return root() + QStringLiteral("/tls/ca.pem");
}

QString DovecotServer::configFile() const
{
    return root() + QStringLiteral("/dovecot.conf");
}

QString DovecotServer::logText() const
{
    QFile log(root() + QStringLiteral("/dovecot.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QString DovecotServer::homeOf(const QString& user) const
{
    return root() + QStringLiteral("/home/") + user;
}

QString DovecotServer::maildirOf(const QString& user, const QString& mailbox) const
{
    const QString base = homeOf(user) + QStringLiteral("/Maildir");
    // INBOX, in any letter case, is the Maildir root. Other mailboxes become dot folders with '/'
    // turned into '.', so 'Archive/2020' maps to Maildir/.Archive.2020.
    if (mailbox.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0)
        return base;
    QString name = mailbox;
    name.replace(QLatin1Char('/'), QLatin1Char('.'));
    return base + QStringLiteral("/.") + name;
}

Status DovecotServer::ownForMail(const QString& path) const
{
    // Only root can change owners. For any other user the mail uid is the current one, so nothing
    // needs changing.
    if (::geteuid() != 0)
        return Status::success();
    if (::chown(QFile::encodeName(path).constData(), m_mailUid, m_mailGid) != 0)
        return Status::failure(QStringLiteral("chown %1 failed").arg(path));
    return Status::success();
}

Status DovecotServer::writeConfig()
{
    const bool asRoot = ::geteuid() == 0;
    const QString user = asRoot ? QString() : qEnvironmentVariable("USER", QStringLiteral("nobody"));
    QByteArray conf;
    const auto line = [&conf](const QString& text) { conf += text.toUtf8() + '\n'; };
    // Combining the pid with the counter gives names like tavrolin-test-4711-2 for the second
    // server in process 4711.
    line(QStringLiteral("instance_name = tavrolin-test-%1-%2").arg(::getpid()).arg(++g_instance));
    line(QStringLiteral("base_dir = %1/run").arg(root()));
    line(QStringLiteral("state_dir = %1/state").arg(root()));
    line(QStringLiteral("log_path = %1/dovecot.log").arg(root()));
    line(QStringLiteral("protocols = imap pop3"));
    line(QStringLiteral("listen = 127.0.0.1"));
    line(QStringLiteral("ssl = yes"));
    line(QStringLiteral("ssl_cert = <%1/tls/server.pem").arg(root()));
    line(QStringLiteral("ssl_key = <%1/tls/server.key").arg(root()));
    if (QFileInfo::exists(QStringLiteral("/usr/share/dovecot/dh.pem")))
        line(QStringLiteral("ssl_dh = </usr/share/dovecot/dh.pem"));
    line(QStringLiteral("disable_plaintext_auth = no"));
    line(QStringLiteral("auth_mechanisms = plain login"));
    line(QStringLiteral("auth_failure_delay = 0"));
    line(QStringLiteral("login_trusted_networks = 127.0.0.1/32"));
    line(QStringLiteral("mail_location = maildir:~/Maildir"));
    line(QStringLiteral("first_valid_uid = 1"));
    line(QStringLiteral("first_valid_gid = 1"));
    line(QStringLiteral("pop3_uidl_format = %08Xu%08Xv"));
    if (!m_imapCapability.isEmpty())
        line(QStringLiteral("imap_capability = %1").arg(m_imapCapability));
    // A non-root process cannot switch to other accounts, so Dovecot's internal and login users
    // are the current user.
    if (!asRoot) {
        line(QStringLiteral("default_internal_user = %1").arg(user));
        line(QStringLiteral("default_login_user = %1").arg(user));
    }
    // The passdb and userdb both read the users file that addUser appends to.
    line(QStringLiteral("passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u %1/users\n}").arg(root()));
    line(QStringLiteral("userdb {\n  driver = passwd-file\n  args = username_format=%u %1/users\n}").arg(root()));
    line(QStringLiteral("protocol imap {\n  mail_max_userip_connections = 200\n}"));
    line(QStringLiteral("protocol pop3 {\n  mail_max_userip_connections = 200\n}"));
    line(QStringLiteral("service imap-login {\n"
                        "  inet_listener imap {\n    address = 127.0.0.1\n    port = %1\n  }\n"
                        "  inet_listener imaps {\n    address = 127.0.0.1\n    port = %2\n    ssl = yes\n  }\n}")
             .arg(m_imapPort)
             .arg(m_imapsPort));
    line(QStringLiteral("service pop3-login {\n"
                        "  inet_listener pop3 {\n    address = 127.0.0.1\n    port = %1\n  }\n"
                        "  inet_listener pop3s {\n    address = 127.0.0.1\n    port = %2\n    ssl = yes\n  }\n}")
             .arg(m_pop3Port)
             .arg(m_pop3sPort));
    QFile file(configFile());
    // A short write counts as a failure, as does failing to open the file.
    if (!file.open(QIODevice::WriteOnly) || file.write(conf) != conf.size())
        return Status::failure(QStringLiteral("cannot write %1").arg(configFile()));
    // Users added before the start are kept.
    QFile users(root() + QStringLiteral("/users"));
    // Opening for append creates the users file when it is missing, without cutting lines already
    // in it.
    if (!users.open(QIODevice::Append))
        return Status::failure(QStringLiteral("cannot write the users file"));
    return Status::success();
}

bool DovecotServer::waitForPort(quint16 port, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        // The socket is closed whether or not the connect worked, so each try uses a new
        // descriptor.
        if (fd >= 0)
            ::close(fd);
        if (connected)
            return true;
        if (m_pid > 0 && processGone(m_pid))
            return false;
        QThread::msleep(20);
    }
    return false;
}

Status DovecotServer::start()
{
    // A second start while the server runs returns success and leaves it untouched.
    if (isRunning())
        return Status::success();
    if (!m_dir.isValid())
        return Status::failure(QStringLiteral("no temporary folder"));
    // The mail user and Dovecot's own users must be able to reach the folders below.
    QFile::setPermissions(root(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther);
    QDir().mkpath(root() + QStringLiteral("/home"));
    // Makes the CA and server certificate files under tls/ for m_certificateNames; its failure
    // status is returned as is.
    auto ca = TestCa::create(root() + QStringLiteral("/tls"), m_certificateNames);
    if (!ca)
        return ca.status();
    // Another process may take a port between the look-up and Dovecot's bind: then try new ones.
    QString failure = QStringLiteral("no free ports");
    // The loop stops early when pickPorts finds no four ports. failure keeps the last launch
    // error, or 'no free ports' if no launch was tried.
    for (int attempt = 0; attempt < 3 && pickPorts(); ++attempt) {
        if (Status launched = launch(); launched)
            return launched;
        else
            failure = launched.error();
    }
    return Status::failure(failure);
}

bool DovecotServer::pickPorts()
{
    // The ports are taken in the order IMAP, IMAPS, POP3, POP3S; fewer than four counts as no
    // ports.
    const std::vector<quint16> ports = freeLoopbackPorts(4);
    if (ports.size() != 4)
        return false;
    m_imapPort = ports[0];
    m_imapsPort = ports[1];
    m_pop3Port = ports[2];
    m_pop3sPort = ports[3];
    return true;
}

Status DovecotServer::launch()
{
    const quint16 ports[] = {m_imapPort, m_imapsPort, m_pop3Port, m_pop3sPort};
    // The config is rewritten on each launch so it carries the current ports. The old log is
    // removed so the 'starting up' and 'Fatal' checks see only this run.
    if (Status written = writeConfig(); !written)
        return written;
    QFile::remove(root() + QStringLiteral("/dovecot.log"));

    const QByteArray program = QFile::encodeName(QStandardPaths::findExecutable(
        QStringLiteral("dovecot"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")}));
    const QByteArray config = QFile::encodeName(configFile());
    // The parent keeps the pid. In the child, -F keeps Dovecot in the foreground, so the forked
    // pid stays the master that stop and kill signal; exit code 127 reports a failed exec.
    const pid_t pid = ::fork();
    if (pid < 0)
        return Status::failure(QStringLiteral("fork failed"));
    if (pid == 0) {
        // The server goes with the test process, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::execl(program.constData(), "dovecot", "-F", "-c", config.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    m_pid = pid;
    bool ready = true;
    // Each port gets up to 15 seconds; once one fails, the && skips waiting on the rest.
    for (quint16 port : ports)
        ready = ready && waitForPort(port, 15000);
    // A port answered by someone else does not make this server ready: it must be alive and have bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ready && !logText().contains(QLatin1String("starting up")) && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(10);
    const QString log = logText();
    // A silent port, a dead child, no start line, or a 'Fatal' line each lead to stopping the
    // child and returning the log text as the error.
    if (!ready || processGone(m_pid) || !log.contains(QLatin1String("starting up")) || log.contains(QLatin1String("Fatal"))) {
        stop();
        return Status::failure(QStringLiteral("Dovecot did not start: %1").arg(log));
    }
    return Status::success();
}

void DovecotServer::stop()
{
    if (m_pid <= 0)
        return;
    // A child that already ended (and was reaped) gets no signal: its number may be someone else's now.
    if (processGone(m_pid)) {
        m_pid = 0;
        return;
    }
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!processGone(m_pid)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            break;
        }
        QThread::msleep(20);
    }
    m_pid = 0;
}

void DovecotServer::kill()
{
    if (m_pid <= 0)
        return;
    if (processGone(m_pid)) {
        m_pid = 0;
        return;
    }
    // Stopped first, the master starts no process while its own are collected and killed.
    ::kill(m_pid, SIGSTOP);
    siginfo_t stopped{};
    ::waitid(P_PID, id_t(m_pid), &stopped, WSTOPPED | WNOWAIT);
    // Children are listed from /proc while the master is stopped, and each is killed before the
    // master itself.
    for (const pid_t child : childrenOf(m_pid))
        ::kill(child, SIGKILL);
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = 0;
}

Status DovecotServer::restart()
{
    kill();
    // The dot-locks of the killed processes (dovecot-uidlist.lock) would hold their folders until Dovecot
    // takes them for stale, minutes later: gone, as a host's clean-up after a crash removes them.
    QDirIterator locks(root() + QStringLiteral("/home"), {QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (locks.hasNext())
        QFile::remove(locks.next());
    // launch reuses the ports already picked and rewrites the config with them.
    return launch();
}

Status DovecotServer::addUser(const QString& user, const QString& password)
{
    // ':' separates the fields of a users-file line, and '/' in a name would put the home folder
    // in a subfolder.
    if (user.contains(QLatin1Char(':')) || password.contains(QLatin1Char(':')) || user.contains(QLatin1Char('/')))
        return Status::failure(QStringLiteral("user names and passwords of the test server may not contain ':' or '/'"));
    const QString home = homeOf(user);
    // Creates the home and its Maildir with cur, new and tmp; under root, each is handed to the
    // mail user as it is made.
    for (const QString& dir : {home, home + QStringLiteral("/Maildir"), home + QStringLiteral("/Maildir/cur"),
                               home + QStringLiteral("/Maildir/new"), home + QStringLiteral("/Maildir/tmp")}) {
        if (!QDir().mkpath(dir))
            return Status::failure(QStringLiteral("cannot create %1").arg(dir));
        if (Status owned = ownForMail(dir); !owned)
            return owned;
    }
    QFile users(root() + QStringLiteral("/users"));
    if (!users.open(QIODevice::Append))
        return Status::failure(QStringLiteral("cannot write the users file"));
    // Writes a line of the form user:{PLAIN}password:uid:gid::home::, such as
    // 'ann:{PLAIN}pw:1000:1000::<root>/home/ann::'.
    users.write(QStringLiteral("%1:{PLAIN}%2:%3:%4::%5::\n").arg(user, password).arg(m_mailUid).arg(m_mailGid).arg(home).toUtf8());
    users.close();
    if (isRunning()) {
        // Dovecot looks at the users file at most once a second: a login in the second of the last look
        // would not see the new user yet.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Sleeps to 10 ms past the next whole second. With now % 1000 at 950, that is 60 ms.
        QThread::msleep(static_cast<unsigned long>(1000 - now % 1000 + 10));
    }
    return Status::success();
}

Status DovecotServer::addMessages(const QString& user, const QString& mailbox, const QList<QByteArray>& messages,
                                  const QString& maildirFlags, const QDateTime& received)
{
    const QString folder = maildirOf(user, mailbox);
    for (const QString& dir : {folder, folder + QStringLiteral("/cur"), folder + QStringLiteral("/new"),
                               folder + QStringLiteral("/tmp")}) {
        // Only missing folder parts are created and handed over; existing ones are left alone.
        if (!QFileInfo::exists(dir)) {
            if (!QDir().mkpath(dir))
                return Status::failure(QStringLiteral("cannot create %1").arg(dir));
            if (Status owned = ownForMail(dir); !owned)
                return owned;
        }
    }
    QString flags = maildirFlags;
    // Sorts the flag letters, so 'SF' becomes 'FS', the order maildir file names carry them in.
    std::sort(flags.begin(), flags.end());
    for (const QByteArray& message : messages) {
        // Dovecot numbers new files in the order of the time stamp that starts their names.
        const int n = ++m_fileCounter;
        // The third file in process 4711 is named 1600000003.M3P4711.tavrolin. The counter belongs
        // to this server, so later files sort after earlier ones.
        const QString base = QStringLiteral("%1.M%2P%3.tavrolin").arg(1600000000 + n).arg(n).arg(::getpid());
        const QString temporary = folder + QStringLiteral("/tmp/") + base;
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly) || file.write(message) != message.size())
            return Status::failure(QStringLiteral("cannot write %1").arg(temporary));
        // A maildir message's internal date is its file's time.
        if (received.isValid() && !(file.flush() && file.setFileTime(received, QFileDevice::FileModificationTime)))
            return Status::failure(QStringLiteral("cannot date %1").arg(temporary));
        file.close();
        if (Status owned = ownForMail(temporary); !owned)
            return owned;
        // The message is written in tmp and then renamed into cur with ':2,' and the flags, so cur
        // never holds a half-written message.
        if (!QFile::rename(temporary, folder + QStringLiteral("/cur/") + base + QStringLiteral(":2,") + flags))
            return Status::failure(QStringLiteral("cannot move %1").arg(temporary));
    }
    return Status::success();
}

Result<QString> DovecotServer::doveadm(const QStringList& arguments) const
{
    // Runs doveadm with this server's config through TestCa::run and returns the output as UTF-8
    // text, or the failure status.
    auto output = TestCa::run(QStringLiteral("doveadm"), QStringList{QStringLiteral("-c"), configFile()} + arguments);
    if (!output)
        return output.status();
    return QString::fromUtf8(*output);
}

Result<int> DovecotServer::messageCount(const QString& user, const QString& mailbox) const
{
    auto output = doveadm({QStringLiteral("-f"), QStringLiteral("flow"), QStringLiteral("mailbox"), QStringLiteral("status"),
                           QStringLiteral("-u"), user, QStringLiteral("messages"), mailbox});
    if (!output)
        return output.status();
    const QString text = output->trimmed();
    bool ok = false;
    // Flow output reads like 'messages=3'; the text after '=' must parse as an integer or the call
    // fails.
    const int count = text.section(QLatin1Char('='), 1).toInt(&ok);
    if (!ok)
        return Result<int>::failure(QStringLiteral("unexpected doveadm output: %1").arg(text));
    return count;
}

Result<QStringList> DovecotServer::flags(const QString& user, const QString& mailbox, quint32 uid) const
{
    auto output = doveadm({QStringLiteral("-f"), QStringLiteral("flow"), QStringLiteral("fetch"), QStringLiteral("-u"), user,
                           QStringLiteral("flags"), QStringLiteral("mailbox"), mailbox, QStringLiteral("uid"),
                           QString::number(uid)});
    if (!output)
        return output.status();
    const QString text = output->trimmed();
    if (!text.startsWith(QLatin1String("flags=")))
        return Result<QStringList>::failure(QStringLiteral("no message with UID %1").arg(uid));
    // The flags follow 'flags=' as a blank-separated list, such as 'flags=\Seen \Flagged'; a
    // message with no flags gives an empty list.
    return text.mid(6).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

Result<QStringList> DovecotServer::mailboxes(const QString& user) const
{
    auto output = doveadm({QStringLiteral("mailbox"), QStringLiteral("list"), QStringLiteral("-u"), user});
    if (!output)
        return output.status();
    // doveadm prints one mailbox per line; empty lines are dropped.
    return output->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

Result<QStringList> DovecotServer::messageIds(const QString& user, const QString& mailbox) const
{
    auto output = doveadm({QStringLiteral("-f"), QStringLiteral("tab"), QStringLiteral("fetch"), QStringLiteral("-u"), user,
                           QStringLiteral("hdr.message-id"), QStringLiteral("mailbox"), mailbox});
    if (!output)
        return output.status();
    QStringList lines = output->split(QLatin1Char('\n'));
    // Tab output starts with a header line naming the field, and anything else is treated as
    // unexpected output. After the header, the empty line left by the final newline is dropped and
    // each id is trimmed.
    if (lines.isEmpty() || lines.takeFirst().trimmed() != QLatin1String("hdr.message-id"))
        return Result<QStringList>::failure(QStringLiteral("unexpected doveadm output: %1").arg(*output));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        line = line.trimmed();
    return lines;
}
