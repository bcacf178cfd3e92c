#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

// A private Dovecot on 127.0.0.1 for tests: its own configuration, TLS certificate (from a test CA),
// passwd-file users and maildir folders in a temporary folder, listening on free ports for IMAP,
// IMAPS, POP3 and POP3S. Started in daemon mode and stopped by its process id.
class DovecotServer
{
public:
    DovecotServer();
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    static bool isInstalled();
    // Before start(): the capabilities IMAP lists after the login in place of Dovecot's own
    // (imap_capability), e.g. a list without MOVE for a server that lacks it.
    void setImapCapability(const QString& capabilities) { m_imapCapability = capabilities; }
    // Before start(): the names the server certificate is made out for (a subjectAltName value).
    void setCertificateNames(const QString& subjectAltName) { m_certificateNames = subjectAltName; }

    Status start();
    void stop();
    // SIGKILL to the server and every process it started, as a crash does: a command in progress is cut
    // off wherever it is, the mail folders stay as it left them.
    void kill();
    // After kill(): started again on the same ports and mail folders.
    Status restart();
    bool isRunning() const { return m_pid > 0; }

    QString host() const { return QStringLiteral("localhost"); }
    quint16 imapPort() const { return m_imapPort; }
    quint16 imapsPort() const { return m_imapsPort; }
    quint16 pop3Port() const { return m_pop3Port; }
    quint16 pop3sPort() const { return m_pop3sPort; }
    // The test CA that signed the server certificate.
    QString caFile() const;
    QString configFile() const;
    QString logText() const;

    // Adds a user with an empty INBOX. Users added before start() cost nothing; while the server runs,
    // the call waits for the next second, so that Dovecot sees the new user.
    Status addUser(const QString& user, const QString& password);
    // Writes messages into a maildir folder of the user ("INBOX" or a folder that exists), in order, so
    // that they get ascending UIDs. maildirFlags are maildir letters, e.g. "S" (seen) or "T" (deleted).
    // received: their internal date, when not now.
    Status addMessages(const QString& user, const QString& mailbox, const QList<QByteArray>& messages,
                       const QString& maildirFlags = {}, const QDateTime& received = {});
    Status addMessage(const QString& user, const QString& mailbox, const QByteArray& message,
                      const QString& maildirFlags = {}, const QDateTime& received = {})
    {
        return addMessages(user, mailbox, {message}, maildirFlags, received);
    }

    // doveadm with this server's configuration.
    Result<QString> doveadm(const QStringList& arguments) const;
    Result<int> messageCount(const QString& user, const QString& mailbox) const;
    // The IMAP flags of the message with that UID, e.g. {"\\Seen", "\\Deleted"}.
    Result<QStringList> flags(const QString& user, const QString& mailbox, quint32 uid) const;
    Result<QStringList> mailboxes(const QString& user) const;
    // The Message-ID header of every message of the folder, in UID order (empty for a message without one).
    Result<QStringList> messageIds(const QString& user, const QString& mailbox) const;

private:
    QString root() const { return m_dir.path(); }
    QString homeOf(const QString& user) const;
    QString maildirOf(const QString& user, const QString& mailbox) const;
    Status launch();
    bool pickPorts();
    Status writeConfig();
    Status ownForMail(const QString& path) const;
    bool waitForPort(quint16 port, int timeoutMs) const;

    QTemporaryDir m_dir;
    quint16 m_imapPort = 0;
    quint16 m_imapsPort = 0;
    quint16 m_pop3Port = 0;
    quint16 m_pop3sPort = 0;
    uid_t m_mailUid = 0;
    gid_t m_mailGid = 0;
    pid_t m_pid = 0;
    int m_fileCounter = 0;
    QString m_imapCapability;
    QString m_certificateNames = QStringLiteral("DNS:localhost,IP:127.0.0.1");
};
