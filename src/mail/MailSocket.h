#pragma once

#include "base/Result.h"
#include "mail/ExchangeDeadline.h"
#include "mail/ImapByteSource.h"
#include "mail/TlsOptions.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <memory>

class QSslSocket;
class StopFlag;

// A blocking client socket for the mail sessions: plain, implicit TLS or upgraded by STARTTLS. Every call
// waits on the calling thread, at most the connect or read time-out, and needs no event loop. Errors come
// back with the short English texts that the run logs reduce to.
class MailSocket : public ImapByteSource
{
public:
    MailSocket();
    ~MailSocket() override;
    MailSocket(const MailSocket&) = delete;
    MailSocket& operator=(const MailSocket&) = delete;

    // Time-outs in milliseconds; the read time-out bounds every wait for the peer. An exchange (the
    // greeting, or a command written and its reply) is cut when it stalls for exchangeMs or falls below
    // the floor rate (ExchangeDeadline), so that a peer sending a byte now and then cannot hold a run
    // while a slow transfer of any size goes through.
    void setTimeouts(int connectMs, int readMs, int exchangeMs = 60000);
    // Every wait looks at stop (when given) at least every StopFlag::kSliceMs and ends with kStopped
    // once it is raised; the flag must outlive the socket's calls.
    void setStopFlag(const StopFlag* stop) { m_stop = stop; }
    static const QString kStopped;

    Status connectToHost(const QString& host, quint16 port, bool implicitTls, const TlsOptions& tls);
    // Turns the open plain connection into a TLS one (STARTTLS).
    Status startTls();
    bool isOpen() const;
    bool isEncrypted() const;

    Status write(const QByteArray& bytes);
    Result<QByteArray> readLine(qsizetype maxLength) override;
    Result<QByteArray> readBytes(qsizetype count) override;

    // Closes the connection; no further reads or writes.
    void close();

private:
    Status configureTls(const TlsOptions& tls);
    // The TCP connect itself, on a descriptor of our own: Qt's connect wait, when it times out, gives up
    // the connection, so it cannot be cut into slices.
    Result<int> connectTcp(const QString& address, quint16 port, int timeoutMs);
    Status awaitEncryption(int timeoutMs);
    Status waitForMoreData();
    Status socketFailure(bool connecting);
    void takeAvailable();
    void startExchange();

    std::unique_ptr<QSslSocket> m_socket;
    QByteArray m_buffer;
    qsizetype m_bufferPos = 0;  // bytes of m_buffer already handed out
    QString m_host;
    int m_connectMs = 30000;
    int m_readMs = 30000;
    const StopFlag* m_stop = nullptr;
    QElapsedTimer m_exchange;
    ExchangeDeadline m_deadline;
};
