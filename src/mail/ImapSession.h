#pragma once

#include "base/Result.h"
#include "mail/ImapReaderLimits.h"
#include "mail/ImapResponse.h"
#include "mail/ImapResponseReader.h"
#include "mail/MailMessage.h"
#include "mail/MailSocket.h"
#include "mail/MessageBundle.h"
#include "mail/TlsOptions.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// The whole messages of one UID FETCH, each matched to its request by the UID the server sent with it.
class FetchedBodies
{
public:
    // Whether the server answered for this UID before the command ended or failed.
    bool arrived(quint32 uid) const { return m_bodies.count(uid) > 0; }
    // The message of the header's UID, taken out of the set; the reason when the server sent none.
    Result<MailMessage> take(const MailMessage& header);

private:
    friend class ImapSession;
    struct Body
    {
        int sequence = 0;
        QByteArray bytes;
    };
    std::map<quint32, Body> m_bodies;
    Status m_status = Status::success();
};

// What a UID FETCH of (UID RFC822.SIZE INTERNALDATE) tells of one message, with its Message-ID where asked.
struct ImapMessageFacts
{
    quint32 uid = 0;
    qint64 size = -1;
    QByteArray internalDate;  // as the server writes it
    QString messageId;
};

// An IMAP4rev1 client session (RFC 3501) over a plain, implicit-TLS or STARTTLS connection. Calls block
// the calling thread for at most the time-outs. Sequence numbers and UIDs are 1-based. Every failed call
// leaves its reason in lastErrorText(); no text ever contains the password.
class ImapSession
{
public:
    ImapSession() = default;
    ~ImapSession();
    ImapSession(const ImapSession&) = delete;
    ImapSession& operator=(const ImapSession&) = delete;

    void setPort(quint16 port) { m_port = port; }
    void setSsl(bool implicitTls) { m_ssl = implicitTls; }
    void setStartTls(bool startTls) { m_startTls = startTls; }
    void setTlsOptions(const TlsOptions& tls) { m_tls = tls; }
    // exchangeMs: see MailSocket::setTimeouts.
    void setTimeouts(int connectMs, int readMs, int exchangeMs = 60000);
    // See MailSocket::setStopFlag.
    void setStopFlag(const StopFlag* stop) { m_socket.setStopFlag(stop); }
    void setReaderLimits(const ImapReaderLimits& limits) { m_limits = limits; }

    Status connect(const QString& host);
    // Sends one command as given and waits for its completion; the answer's data is not used.
    Status sendRawCommand(const QString& command);
    Status login(const QString& user, const QString& password);
    Status selectMailbox(const QString& name);
    Status createMailbox(const QString& name);
    // Opens another mailbox read-only (EXAMINE), which neither expunges nor changes the one selected;
    // returnToSelected() selects that one again.
    Status examineMailbox(const QString& name);
    // Selects again the mailbox selected before examineMailbox(), with this session's delete marks. Fails,
    // leaving no mailbox selected, when it cannot be selected or is no longer as it was left: another
    // UIDVALIDITY or fewer messages, so that the numbers and UIDs a caller holds no longer stand for them.
    Status returnToSelected();
    // Messages in the selected mailbox, as the server last reported.
    int messageCount() const { return m_messageCount; }

    // Header messages of the sequence numbers first..first+count-1 (clamped to the mailbox), each with
    // its UID, flags and sequence number, in sequence order.
    Result<MessageBundle> fetchSequenceHeaders(int first, int count);
    // Whether a header message carries the flag ("Deleted" stands for the system flag \Deleted).
    static bool getMailFlag(const MailMessage& message, const QString& flag);
    Status setMailFlag(const MailMessage& message, const QString& flag, bool value);
    // Sets or clears the flags on the messages of these UIDs in one UID STORE.
    Status storeFlags(const std::set<quint32>& uids, const QStringList& flags, bool value);
    Status copy(const std::set<quint32>& uids, const QString& mailbox);
    // UID MOVE (RFC 6851): copy and expunge in one step, only when the server offers MOVE.
    Status move(const std::set<quint32>& uids, const QString& mailbox);
    // The whole message by UID; peek leaves the \Seen flag alone (BODY.PEEK[] instead of BODY[]).
    Result<MailMessage> fetchSingle(quint32 uid, bool peek);
    // The whole messages of these UIDs in one UID FETCH with BODY.PEEK[], which leaves \Seen alone.
    // What arrived before a failure is kept; the other UIDs carry the failure.
    FetchedBodies fetchBodies(const std::set<quint32>& uids);
    // Size and internal date of the messages of these UIDs, and their Message-IDs when withMessageId.
    Result<std::vector<ImapMessageFacts>> fetchFacts(const std::set<quint32>& uids, bool withMessageId);
    // The UIDs of the messages whose header field holds one of the values, by the server's rule (RFC 3501:
    // a substring, letter case ignored), with one UID SEARCH for up to kSearchValues values.
    static constexpr int kSearchValues = 32;
    Result<std::set<quint32>> searchHeader(const QByteArray& field, const QStringList& values);
    // Removes the messages marked deleted and leaves the mailbox. With UIDPLUS only the messages that
    // this session marked are removed, so other clients' marks stay.
    Status expungeAndClose();
    Status logout();
    Status disconnect();

    bool isConnected() const { return m_socket.isOpen(); }
    bool hasCapability(const QByteArray& name) const { return m_capabilities.contains(name.toUpper()); }
    const QString& lastErrorText() const { return m_lastError; }

private:
    using Handler = std::function<void(const ImapResponse&)>;

    // Each piece but the last ends with a literal announcement; the next piece starts with its bytes.
    Result<ImapResponse> execute(QList<QByteArray> pieces, const Handler& handler = {}, bool loggingOut = false);
    Status expectOk(const QString& name, const Result<ImapResponse>& reply);
    // SELECT or EXAMINE.
    Status open(const QByteArray& command, const QString& name);
    void noteUntagged(const ImapResponse& response);
    void noteCapabilities(const QByteArray& list);
    Status readGreeting();
    Status refreshCapabilities();
    Status requireConnection() const;
    Status track(Status status);
    void closeConnection();
    static void appendAstring(QList<QByteArray>& pieces, const QByteArray& value);
    static QByteArray quotedMailbox(const QString& name);
    static QByteArray sequenceSet(const std::set<quint32>& uids);
    Result<std::set<quint32>> searchHeaderOnce(const QByteArray& field, const QStringList& values);

    // The selected mailbox as examineMailbox() left it.
    struct Selection
    {
        QString name;
        quint32 uidValidity = 0;
        int messageCount = 0;
        std::set<quint32> deletedUids;
    };

    quint16 m_port = 143;
    bool m_ssl = false;
    bool m_startTls = false;
    TlsOptions m_tls;
    int m_connectMs = 30000;
    int m_readMs = 30000;
    int m_exchangeMs = 60000;
    ImapReaderLimits m_limits;

    MailSocket m_socket;
    std::unique_ptr<ImapResponseReader> m_reader;
    QSet<QByteArray> m_capabilities;
    int m_tagCounter = 0;
    int m_messageCount = 0;
    bool m_selected = false;
    QString m_selectedName;
    quint32 m_uidValidity = 0;
    std::optional<Selection> m_left;
    std::set<quint32> m_deletedUids;
    QString m_lastError;
};
