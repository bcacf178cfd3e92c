#include "mail/MailSocket.h"

#include "base/StopFlag.h"
#include "base/SystemError.h"
#include "base/UniqueFd.h"
#include "mail/ExtraAuthorities.h"
#include "mail/HostResolver.h"
#include "mail/TlsFailure.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

const QString kTimeout = QStringLiteral("Socket operation timeout.");
const QString kClosed = QStringLiteral("Connection closed by the server.");
const QString kNotConnected = QStringLiteral("Not connected.");
constexpr qsizetype kMoveFromBytes = 1024 * 1024;

// The next wait of at most left ms, cut to a slice so that the stop flag is looked at in time.
int sliceOf(qint64 left)
{
    return int(std::clamp<qint64>(left, 1, StopFlag::kSliceMs));
}

// A socket address for a numeric IPv4 or IPv6 address.
bool socketAddress(const QString& address, quint16 port, sockaddr_storage& storage, socklen_t& length)
{
    const QByteArray text = address.toLatin1();
    storage = {};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    if (inet_pton(AF_INET, text.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET6, text.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

Status connectFailure(int error)
{
    if (error == ECONNREFUSED)
        return Status::failure(QStringLiteral("Invalid hostname or port."));
    return Status::failure(SystemErrorText(QStringLiteral("Connect failed"), error));
}

// Whether every error only says that the chain leads to no CA the system trusts. Any other error (a name
// or a date that does not fit, a key or digest too weak) fails the handshake whatever the CA file holds.
bool onlyUntrustedChain(const QList<QSslError>& errors)
{
    return std::all_of(errors.begin(), errors.end(), IsUntrustedChainError);
}

} // namespace

const QString MailSocket::kStopped = QStringLiteral("Stopped on request.");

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

Result<int> MailSocket::connectTcp(const QString& address, quint16 port, int timeoutMs)
{
    sockaddr_storage peer;
    socklen_t peerLength = 0;
    if (!socketAddress(address, port, peer, peerLength))
        return Result<int>::failure(QStringLiteral("WSAHOST_NOT_FOUND: Hostname not found."));
    UniqueFd fd(::socket(peer.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return connectFailure(errno);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&peer), peerLength) != 0 && errno != EINPROGRESS)
        return connectFailure(errno);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (StopFlag::raised(m_stop))
            return Result<int>::failure(kStopped);
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return Result<int>::failure(kTimeout);
        pollfd watched{fd.get(), POLLOUT, 0};
        const int ready = ::poll(&watched, 1, sliceOf(left));
        if (ready < 0 && errno != EINTR)
            return connectFailure(errno);
        if (ready > 0)
            break;
    }
    int error = 0;
    socklen_t errorLength = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0)
        error = errno;
    if (error != 0)
        return connectFailure(error);
    return fd.release();
}

Status MailSocket::awaitEncryption(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!m_socket->isEncrypted()) {
        if (StopFlag::raised(m_stop)) {
            close();
            return Status::failure(kStopped);
        }
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            close();
            return Status::failure(kTimeout);
        }
        // A slice that ran out leaves the handshake going; anything else ended it.
        if (!m_socket->waitForEncrypted(sliceOf(left))
            && (m_socket->state() != QAbstractSocket::ConnectedState
                || (m_socket->error() != QAbstractSocket::SocketTimeoutError
                    && m_socket->error() != QAbstractSocket::UnknownSocketError)))
            return socketFailure(true);
    }
    return Status::success();
}

Status MailSocket::connectToHost(const QString& host, quint16 port, bool implicitTls, const TlsOptions& tls)
{
    close();
    m_host = host;
    // The look-up counts against the connect time-out; Qt's own look-up would not be bounded.
    QElapsedTimer clock;
    clock.start();
    const QString address = HostResolver::lookup(host, m_connectMs, m_stop);
    if (StopFlag::raised(m_stop))
        return Status::failure(kStopped);
    if (address.isEmpty())
        return Status::failure(clock.elapsed() >= m_connectMs ? kTimeout : QStringLiteral("WSAHOST_NOT_FOUND: Hostname not found."));
    const auto remaining = [&] { return int(qMax<qint64>(1, m_connectMs - clock.elapsed())); };
    m_socket = std::make_unique<QSslSocket>();
    if (Status configured = configureTls(tls); !configured) {
        m_socket.reset();
        return configured;
    }
    Result<int> connected = connectTcp(address, port, remaining());
    if (!connected) {
        m_socket.reset();
        return connected.status();
    }
    if (!m_socket->setSocketDescriptor(connected.value())) {
        ::close(connected.value());
        return socketFailure(true);
    }
    // Certificates are checked against the name the user gave, not the address it resolved to.
    m_socket->setPeerVerifyName(host);
    if (implicitTls) {
        m_socket->startClientEncryption();
        if (Status encrypted = awaitEncryption(remaining()); !encrypted)
            return encrypted;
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
    return awaitEncryption(m_connectMs);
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
    QElapsedTimer quiet;  // the read time-out counts from the start of this wait
    quiet.start();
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
        const bool stopped = StopFlag::raised(m_stop);
        if (stopped || m_deadline.passed(now) || quiet.elapsed() >= m_readMs) {
            close();
            return stopped ? Status::failure(kStopped) : Status::failure(kTimeout, ErrorKind::TimedOut);
        }
        const qint64 wait = std::min(m_deadline.nextCheckMs() - now, m_readMs - quiet.elapsed());
        if (m_socket->waitForReadyRead(sliceOf(wait)) || m_socket->bytesAvailable() > 0)
            continue;
        if (m_socket->state() != QAbstractSocket::ConnectedState)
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
    QElapsedTimer quiet;  // since the last bytes went out
    quiet.start();
    while (m_socket->bytesToWrite() > 0) {
        const bool stopped = StopFlag::raised(m_stop);
        if (stopped || quiet.elapsed() >= m_readMs) {
            close();
            return stopped ? Status::failure(kStopped) : Status::failure(kTimeout, ErrorKind::TimedOut);
        }
        if (m_socket->waitForBytesWritten(sliceOf(m_readMs - quiet.elapsed())))
            quiet.restart();
        else if (m_socket->state() != QAbstractSocket::ConnectedState)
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
