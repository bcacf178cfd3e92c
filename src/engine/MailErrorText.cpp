#include "engine/MailErrorText.h"

#include "base/LanguageTexts.h"
#include "mail/TlsFailure.h"

namespace {

// Markers our mail layer puts into its error texts, and the web address of its own documentation.
const QString kLogMarker = QStringLiteral("MailKitLog");
const QString kKitName = QStringLiteral("MailKit");
const QString kKitAddressPrefix = QStringLiteral("https://www.tavrolin.example/mailkit");
const QString kSupportAddress = QStringLiteral("https://www.tavrolin.example/support");

void keepAfter(QString& text, const QString& word)
{
    const qsizetype at = text.indexOf(word);
    if (at >= 0)
        text = text.mid(at + word.size());
}

void keepFrom(QString& text, const QString& word)
{
    const qsizetype at = text.indexOf(word);
    if (at >= 0)
        text = text.mid(at);
}

void cutAt(QString& text, const QString& word)
{
    const qsizetype at = text.indexOf(word);
    if (at >= 0)
        text.truncate(at);
}

// The shared middle part: removals, line joins and cuts.
void tidy(QString& text)
{
    text.remove(kLogMarker + ':');
    text.remove(kLogMarker);
    text.replace(QLatin1String("  "), QLatin1String(""));
    text.replace(QLatin1String("  "), QLatin1String(""));
    text.replace(QLatin1String("\r\n"), QLatin1String("; "));
    text.remove(QStringLiteral("--;"));
    if (text.contains(kKitAddressPrefix)) {
        cutAt(text, kKitAddressPrefix);
        text += kSupportAddress;
    }
    cutAt(text, QStringLiteral("For more information"));
    keepFrom(text, QStringLiteral("hostname:"));
}

// The user's language first, the library's own (English) text after it.
QString inWords(int slot, const QString& libraryText)
{
    return lang(slot) + QLatin1Char(' ') + libraryText;
}

// A failure of the connection itself in words, or nothing.
QString socketFailureInWords(const QString& text)
{
    if (text.contains(QLatin1String("WSAHOST_NOT_FOUND")))
        return inWords(1365, QStringLiteral("WSAHOST_NOT_FOUND: Hostname not found."));
    if (text.contains(QLatin1String("Nothing is listening at the remote host:port"))
        || text.contains(QLatin1String("Invalid hostname or port.")))
        return inWords(1366, QStringLiteral("Invalid hostname or port."));
    if (text.contains(QLatin1String("Socket operation timeout.")))
        return inWords(1367, QStringLiteral("Socket operation timeout."));
    if (text.contains(QLatin1String("Connection closed by the server.")))
        return inWords(1368, QStringLiteral("Connection closed by the server."));
    for (const QLatin1String mark : {QLatin1String("Connect failed: "), QLatin1String("Socket error: ")}) {
        if (const qsizetype at = text.indexOf(mark); at >= 0)
            return inWords(1369, text.mid(at));
    }
    return {};
}

// One of the fixed results, or nothing.
QString fixedResult(const QString& text)
{
    if (const QString socket = socketFailureInWords(text); !socket.isEmpty())
        return socket;
    if (text.contains(QLatin1String("Authentication failed")) || text.contains(QLatin1String("[AUTHENTICATIONFAILED]")))
        return QStringLiteral("Authentication failed.");
    return {};
}

// A failed handshake of a kind a user can act on in words, the library's text after them; empty for
// any other text.
QString tlsFailureInWords(const QString& text)
{
    const auto failure = ParseTlsFailureText(text);
    if (!failure)
        return {};
    switch (failure->first) {
    case TlsFailure::NoTls:
        return inWords(1455, failure->second);
    case TlsFailure::Untrusted:
        return inWords(1456, failure->second);
    case TlsFailure::HostName:
        return inWords(1457, failure->second);
    case TlsFailure::Other:
        break;
    }
    return {};
}

// One of the fixed results or a TLS failure in words; nothing for any other text.
QString knownResult(const QString& text)
{
    const QString tls = tlsFailureInWords(text);
    return tls.isEmpty() ? fixedResult(text) : tls;
}

}  // namespace

QString SimplifyPop3Error(const QString& errorText)
{
    QString text = errorText;
    keepAfter(text, QStringLiteral("serverResponse:"));
    keepFrom(text, QStringLiteral("Connect function failed."));
    tidy(text);
    if (const QString known = knownResult(text); !known.isEmpty())
        return known;
    keepAfter(text, QStringLiteral("PopCmdResp:"));
    text.remove(kKitName);
    return text.trimmed();
}

QString SimplifyImapError(const QString& errorText)
{
    QString text = errorText;
    keepAfter(text, QStringLiteral("loginResponse:"));
    keepAfter(text, QStringLiteral("serverResponse:"));
    keepFrom(text, QStringLiteral("Connect function failed."));
    tidy(text);
    if (const QString known = knownResult(text); !known.isEmpty())
        return known;
    text.remove(kKitName);
    return text.trimmed();
}
