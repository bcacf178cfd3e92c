#include "mail/MailSocket.h"

#include "mail/ExtraAuthorities.h"
#include "mail/HostResolver.h"
#include "mail/TlsFailure.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>

#include <algorithm>

namespace {

const QString kTimeout = QStringLiteral("Socket operation timeout.");
const QString kClosed = QStringLiteral("Connection closed by the server.");
const QString kNotConnected = QStringLiteral("Not connected.");
constexpr qsizetype kMoveFromBytes = 1024 * 1024;

// Whether every error only says that the chain leads to no CA the system trusts. Any other error (a name
// or a date that does not fit, a key or digest too weak) fails the handshake whatever the CA file holds.
bool onlyUntrustedChain(const QList<QSslError>& errors)
{
    return std::all_of(errors.begin(), errors.end(), IsUntrustedChainError);
}

} // namespace

MailSocket::MailSocket() = default;

MailSocket::~MailSocket()
{
    close();
}

void MailSocket::setTimeouts(int connectMs, int readMs, int exchangeMs)
{
    m_connectMs = qMax(1, connectMs);
    m_readMs = qMax(1, readMs);
    m_deadline = ExchangeDeadline(exchangeMs);
}

void MailSocket::startExchange()
{
    m_exchange.start();
    m_deadline.start(0);
}

Status MailSocket::configureTls(const TlsOptions& tls)
{
    // The default configuration leaves the system's CAs with the TLS library, which reads the one a chain
    // needs; naming any CA of our own would make it read them all, every connection.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(tls.verifyPeer ? QSslSocket::VerifyPeer : QSslSocket::VerifyNone);
    m_socket->setSslConfiguration(config);
    if (!tls.verifyPeer || tls.caFile.isEmpty())
        return Status::success();
    Result<ExtraAuthorities> extra = ExtraAuthorities::fromFile(tls.caFile);
    if (!extra)
        return extra.status();
    // A chain the system does not trust passes when it leads to a CA of the file, checked in full there.
    QSslSocket* socket = m_socket.get();
    QObject::connect(socket, &QSslSocket::sslErrors, socket,
                     [socket, extra = std::move(extra).value()](const QList<QSslError>& errors) {
                         if (onlyUntrustedChain(errors)
                             && extra.trust(socket->peerCertificateChain(), socket->peerVerifyName()))
                             socket->ignoreSslErrors(errors);
                     });
    return Status::success();
}

Status MailSocket::connectToHost(const QString& host, quint16 port, bool implicitTls, const TlsOptions& tls)
{
    close();
    m_host = host;
    // The look-up counts against the connect time-out; Qt's own look-up would not be bounded.
    QElapsedTimer clock;
    clock.start();
    const QString address = HostResolver::lookup(host, m_connectMs);
    if (address.isEmpty())
        return Status::failure(clock.elapsed() >= m_connectMs ? kTimeout : QStringLiteral("WSAHOST_NOT_FOUND: Hostname not found."));
    const int remaining = int(qMax<qint64>(1, m_connectMs - clock.elapsed()));
    m_socket = std::make_unique<QSslSocket>();
    if (Status configured = configureTls(tls); !configured) {
        m_socket.reset();
        return configured;
    }
    // Certificates are checked against the name the user gave, not the address it resolved to.
    m_socket->setPeerVerifyName(host);
    if (implicitTls) {
        m_socket->connectToHostEncrypted(address, port, host);
        if (!m_socket->waitForEncrypted(remaining))
            return socketFailure(true);
    } else {
        m_socket->connectToHost(address, port);
        if (!m_socket->waitForConnected(remaining))
            return socketFailure(true);
    }
    startExchange();  // the greeting
    return Status::success();
}

Status MailSocket::startTls()
{
    if (!isOpen())
        return Status::failure(kNotConnected);
    // Bytes that arrived before the handshake would be plain text injected into the TLS session.
    takeAvailable();
    if (m_buffer.size() > m_bufferPos) {
        close();
        return Status::failure(QStringLiteral("Unexpected data before the TLS handshake."));
    }
    m_socket->startClientEncryption();
    if (!m_socket->waitForEncrypted(m_connectMs))
        return socketFailure(true);
    return Status::success();
}

bool MailSocket::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool MailSocket::isEncrypted() const
{
    return m_socket && m_socket->isEncrypted();
}

Status MailSocket::socketFailure(bool connecting)
{
    QString text;
    switch (m_socket ? m_socket->error() : QAbstractSocket::UnknownSocketError) {
    case QAbstractSocket::HostNotFoundError:
        text = QStringLiteral("WSAHOST_NOT_FOUND: Hostname not found.");
        break;
    case QAbstractSocket::ConnectionRefusedError:
        text = QStringLiteral("Invalid hostname or port.");
        break;
    case QAbstractSocket::SocketTimeoutError:
        text = kTimeout;
        break;
    case QAbstractSocket::RemoteHostClosedError:
        text = kClosed;
        break;
    case QAbstractSocket::SslHandshakeFailedError: {
        const QList<QSslError> errors = m_socket->sslHandshakeErrors();
        QStringList reasons;
        for (const QSslError& error : errors)
            reasons << error.errorString();
        const QString library = reasons.isEmpty() ? m_socket->errorString() : reasons.join(QStringLiteral("; "));
        text = TlsFailureText(ClassifyTlsFailure(errors, library), library);
        break;
    }
    default:
        // A wait that ends without an error code ran out of time.
        if (m_socket && m_socket->error() == QAbstractSocket::UnknownSocketError
            && m_socket->state() != QAbstractSocket::UnconnectedState)
            text = kTimeout;
        else
            text = (connecting ? QStringLiteral("Connect failed: %1") : QStringLiteral("Socket error: %1"))
                       .arg(m_socket ? m_socket->errorString() : kNotConnected);
        break;
    }
    close();
    return Status::failure(text);
}

void MailSocket::takeAvailable()
{
    const qint64 available = m_socket ? m_socket->bytesAvailable() : 0;
    if (available <= 0)
        return;
    // Drop what was consumed before growing, so reading a long reply line by line stays linear.
    if (m_bufferPos > 0) {
        m_buffer.remove(0, m_bufferPos);
        m_bufferPos = 0;
    }
    // Read straight into the buffer's end: the bytes are copied once.
    const qsizetype held = m_buffer.size();
    m_buffer.resize(held + available);
    const qint64 arrived = qMax<qint64>(m_socket->read(m_buffer.data() + held, available), 0);
    m_buffer.truncate(held + arrived);
    m_deadline.received(arrived, m_exchange.elapsed());
}

Status MailSocket::waitForMoreData()
{
    if (!m_socket)
        return Status::failure(kNotConnected);
    for (;;) {
        if (m_socket->bytesAvailable() > 0) {
            takeAvailable();
            return Status::success();
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            close();
            return Status::failure(kClosed);
        }
        const qint64 now = m_exchange.elapsed();
        if (m_deadline.passed(now)) {
            close();
            return Status::failure(kTimeout);
        }
        // A wait cut short for the deadline's next check is no failure; one of the read time-out is.
        const qint64 untilCheck = m_deadline.nextCheckMs() - now;
        const bool wholeReadTimeout = untilCheck >= m_readMs;
        if (m_socket->waitForReadyRead(wholeReadTimeout ? m_readMs : int(untilCheck)) || m_socket->bytesAvailable() > 0)
            continue;
        if (wholeReadTimeout || m_socket->state() != QAbstractSocket::ConnectedState)
            return socketFailure(false);
    }
}

Status MailSocket::write(const QByteArray& bytes)
{
    if (!isOpen())
        return Status::failure(kNotConnected);
    startExchange();
    if (m_socket->write(bytes) != bytes.size())
        return socketFailure(false);
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(m_readMs))
            return socketFailure(false);
    }
    return Status::success();
}

Result<QByteArray> MailSocket::readLine(qsizetype maxLength)
{
    qsizetype searchFrom = m_bufferPos;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', searchFrom);
        if (end >= 0) {
            qsizetype lineEnd = end;
            if (lineEnd > m_bufferPos && m_buffer.at(lineEnd - 1) == '\r')
                --lineEnd;
            if (lineEnd - m_bufferPos > maxLength)
                return Result<QByteArray>::failure(QStringLiteral("Reply line too long."));
            QByteArray line = m_buffer.mid(m_bufferPos, lineEnd - m_bufferPos);
            m_bufferPos = end + 1;
            return line;
        }
        if (m_buffer.size() - m_bufferPos > maxLength + 1)
            return Result<QByteArray>::failure(QStringLiteral("Reply line too long."));
        searchFrom = m_buffer.size();
        const qsizetype consumed = m_bufferPos;
        if (Status more = waitForMoreData(); !more)
            return more;
        searchFrom -= consumed - m_bufferPos;
    }
}

Result<QByteArray> MailSocket::readBytes(qsizetype count)
{
    if (count < 0)
        return Result<QByteArray>::failure(QStringLiteral("Invalid length."));
    // The buffer grows with what arrives, never ahead of it, so a false length costs no memory.
    while (m_buffer.size() - m_bufferPos < count) {
        if (Status more = waitForMoreData(); !more)
            return more;
    }
    if (count < kMoveFromBytes) {
        QByteArray bytes = m_buffer.mid(m_bufferPos, count);
        m_bufferPos += count;
        return bytes;
    }
    // A whole message: its bytes leave the buffer in place instead of being copied, and the little that
    // follows them starts the next buffer.
    QByteArray bytes = std::move(m_buffer);
    m_buffer = bytes.mid(m_bufferPos + count);
    bytes.remove(0, m_bufferPos);
    bytes.truncate(count);
    bytes.squeeze();
    m_bufferPos = 0;
    return bytes;
}

void MailSocket::close()
{
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    m_buffer.clear();
    m_bufferPos = 0;
}
