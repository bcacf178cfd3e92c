#pragma once

#include "base/Result.h"
#include "mail/MailMessage.h"
#include "mail/MailSocket.h"
#include "mail/MessageBundle.h"
#include "mail/TlsOptions.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// A POP3 client session (RFC 1939) over a plain or implicit-TLS connection. Calls block the calling
// thread for at most the time-outs. The first call that needs the server connects and logs in; marked
// deletions take effect only when endSession() sends QUIT. Message numbers are 1-based on the wire,
// header ranges 0-based. Every failed call leaves its reason in lastErrorText(); no text ever contains
// the password.
class Pop3Session
{
public:
    static constexpr qsizetype kMaxMessageBytes = 512 * 1024 * 1024;

    Pop3Session() = default;
    ~Pop3Session();
    Pop3Session(const Pop3Session&) = delete;
    Pop3Session& operator=(const Pop3Session&) = delete;

    void setHost(const QString& host) { m_host = host; }
    void setPort(quint16 port) { m_port = port; }
    void setUser(const QString& user) { m_user = user; }
    void setPassword(const QString& password) { m_password = password; }
    void setSsl(bool implicitTls) { m_ssl = implicitTls; }
    void setTlsOptions(const TlsOptions& tls) { m_tls = tls; }
    // exchangeMs: see MailSocket::setTimeouts.
    void setTimeouts(int connectMs, int readMs, int exchangeMs = 60000);
    // See MailSocket::setStopFlag.
    void setStopFlag(const StopFlag* stop) { m_socket.setStopFlag(stop); }

    // The first call that needs the server does both; a caller that tells their failures apart calls
    // them itself. connect: the connection (with TLS), the greeting and CAPA. login: USER and PASS.
    Status connect();
    Status login();
    // Number of messages in the mailbox: STAT's count, never more than the UIDL list holds.
    Result<int> checkMail();
    // Header messages (TOP n 2) of the messages first..last, 0-based and inclusive, clamped to the
    // mailbox; each carries its UIDL (empty when the server has no UIDL) and its message number.
    Result<MessageBundle> getHeaders(int first, int last);
    // The whole message (RETR) that a header message of this mailbox stands for. With peek the message
    // comes by TOP with an unlimited line count instead, which servers do not count as reading it (RETR
    // marks it seen for IMAP clients of the same mailbox).
    Result<MailMessage> getFullEmail(const MailMessage& header, bool peek = false);
    // The whole messages (RETR) of these header messages, in their order; with PIPELINING the commands
    // go out together. answered: how many of them the server answered before the connection was lost.
    std::vector<Result<MailMessage>> getFullEmails(const std::vector<const MailMessage*>& headers,
                                                   int* answered = nullptr);
    // Marks the messages with these UIDLs for deletion; they go when endSession() succeeds.
    Status deleteMultiple(const QStringList& uidls);
    // Sends QUIT and closes the connection; without a session it does nothing.
    Status endSession();
    // Connects, logs in and ends the session again.
    Status verifyLogin();

    // Whether the server's UIDL list names this UIDL for more than one message: such messages are
    // neither fetched nor deleted, since the UIDL cannot tell which one is meant.
    bool isRepeatedUidl(const QString& uidl) const { return m_repeatedUidls.contains(uidl); }

    bool isConnected() const;
    const QString& lastErrorText() const { return m_lastError; }

private:
    Status ensureSession();
    Status openSession();
    Status openConnection();
    Status authenticate();
    Status refuseUnsafeCredentials() const;
    // CAPA: PIPELINING noted (RFC 2449); UTF8 enabled when listed (RFC 6856), before the login.
    Status readCapabilities();
    Status sendCredentials();
    Result<QByteArray> command(const QByteArray& name, const QByteArray& arguments = {});
    Result<QByteArray> readReply(const QByteArray& name);
    // A multi-line reply. Past maxBytes the reply fails and the session ends; with dropped, the rest is
    // read past instead, its size goes to dropped and the session stays usable.
    // Commands with a one-line answer, sent together where the server pipelines; stops after a window
    // with a refusal (the first one given).
    Status singleLineCommands(const QByteArrayList& lines);
    Result<QByteArray> readMultiLine(qsizetype maxBytes = kMaxMessageBytes, qint64* dropped = nullptr);
    // Each command's multi-line answer or its error, in order; sent together where the server
    // announced PIPELINING, else one at a time. answered: replies read before the connection was lost.
    // maxBytes and dropped (one entry per command) as for readMultiLine.
    std::vector<Result<QByteArray>> multiLineCommands(const QByteArrayList& lines, int* answered = nullptr,
                                                      qsizetype maxBytes = kMaxMessageBytes,
                                                      std::vector<qint64>* dropped = nullptr);
    Status loadUidls();
    Result<int> messageNumberOf(const MailMessage& header) const;
    Status track(Status status);
    template <typename T>
    Result<T> track(Result<T> result)
    {
        if (!result)
            m_lastError = result.error();
        return result;
    }
    void dropSession();

    QString m_host;
    quint16 m_port = 110;
    QString m_user;
    QString m_password;
    bool m_ssl = false;
    TlsOptions m_tls;
    int m_connectMs = 30000;
    int m_readMs = 30000;
    int m_exchangeMs = 60000;

    MailSocket m_socket;
    bool m_loggedIn = false;
    bool m_pipelining = false;
    int m_count = -1;
    bool m_uidlsLoaded = false;
    bool m_hasUidl = false;
    QHash<int, QString> m_uidlOfNumber;
    QHash<QString, int> m_numberOfUidl;  // only UIDLs listed once
    QSet<QString> m_repeatedUidls;
    int m_highestListed = 0;
    QString m_lastError;
};
