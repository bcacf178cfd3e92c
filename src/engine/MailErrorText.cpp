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

// One of the fixed results, or nothing.
QString fixedResult(const QString& text)
{
    if (text.contains(QLatin1String("WSAHOST_NOT_FOUND")))
        return QStringLiteral("WSAHOST_NOT_FOUND: Hostname not found.");
    if (text.contains(QLatin1String("Nothing is listening at the remote host:port")))
        return QStringLiteral("Invalid hostname or port.");
    if (text.contains(QLatin1String("Socket operation timeout.")))
        return QStringLiteral("Socket operation timeout.");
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
        return lang(1455) + QLatin1Char(' ') + failure->second;
    case TlsFailure::Untrusted:
        return lang(1456) + QLatin1Char(' ') + failure->second;
    case TlsFailure::HostName:
        return lang(1457) + QLatin1Char(' ') + failure->second;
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
