/*
 * Turns credential text into Base64 ciphertext and back, with an AES key derived from a key piece.
 * The piece is held process-wide under a mutex, set from config.ini by loadProcessPieceFromIni and
 * read by EncryptText and DecryptText, which build a fresh CredentialCipher for each call. The
 * constructor hashes the pass phrase once into m_key. Encryption writes the text's UTF-16LE bytes
 * as quoted-printable, widens that ASCII to UTF-16LE again and runs AES over it; decryption undoes
 * each step in reverse and gives the empty text at the first one that fails.
 */
#include "store/CredentialCipher.h"

#include "base/LogSink.h"

#include "app/IniFile.h"
#include "store/QuotedPrintable.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <memory>
#include <mutex>

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::mutex g_pieceMutex;
QString g_piece;  // empty: the built-in piece

QByteArray utf16le(const QString& text)
{
    // Two bytes per UTF-16 unit, low byte first; a surrogate pair passes as its two units.
    QByteArray bytes(text.size() * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        bytes[2 * i] = static_cast<char>(unit & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(unit >> 8);
    }
    return bytes;
}

// UTF-16LE bytes as text; false for an odd byte count.
bool fromUtf16le(const QByteArray& bytes, QString& text)
{
    if (bytes.size() % 2 != 0)
        return false;
    text = QString(bytes.size() / 2, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(static_cast<char16_t>(in[2 * i] | (in[2 * i + 1] << 8)));
    return true;
}

// AES-256-CBC with PKCS#7 padding and a zero IV; false on any failure (bad padding included).
bool aes(const QByteArray& key, const QByteArray& input, bool encrypt, QByteArray& output)
{
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        return false;
    const unsigned char iv[16] = {};
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, iv, encrypt ? 1 : 0) != 1)
        return false;
    // CBC with PKCS#7 adds at most one 16-byte block, so 32 spare bytes cover either direction;
    // the last resize trims to what was written.
    output.resize(input.size() + 32);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(output.data()), &written,
                         reinterpret_cast<const unsigned char*>(input.constData()), static_cast<int>(input.size()))
        != 1)
        return false;
    int final = 0;
    if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(output.data()) + written, &final) != 1)
        return false;
    output.resize(written + final);
    return true;
}

}  // namespace

QString CredentialCipher::builtInPiece()
{
    return QStringLiteral("W?V-UHWlLQmyzf-B5QjRQDQKSI=qJx917hI.52");
}

QString CredentialCipher::passPhrase(const QString& piece)
{
    QString reversed;
    reversed.reserve(piece.size());
    // E.g. the piece "ABCDEFGHIJ" reverses to "JIHGFEDCBA", whose characters 5 to 9 are "EDCBA",
    // giving "JIHGFEDCBAEDCBA".
    for (qsizetype i = piece.size() - 1; i >= 0; --i)
        reversed.append(piece[i]);
    return reversed + reversed.mid(5, 5);
}

QString CredentialCipher::pieceFromSetting(const QString& value)
{
    const QString piece = value.trimmed();
    // E.g. "  abc  " trims to three characters and gives the built-in piece.
    if (piece.size() < 10)
        return builtInPiece();
    for (QChar c : piece) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return builtInPiece();
    }
    return piece;
}

void CredentialCipher::setProcessPiece(const QString& piece)
{
    std::lock_guard lock(g_pieceMutex);
    g_piece = piece;
}

QString CredentialCipher::processPiece()
{
    std::lock_guard lock(g_pieceMutex);
    return g_piece.isEmpty() ? builtInPiece() : g_piece;
}

Status CredentialCipher::loadProcessPieceFromIni(const QString& iniPath)
{
    const IniFile ini(iniPath);
    const QString value =
        ini.readString(QString::fromLatin1(kCipherPieceSection), QString::fromLatin1(kCipherPieceKey), QString());
    // A missing setting is treated as the built-in piece itself, which passes pieceFromSetting and
    // raises no failure.
    const QString piece = pieceFromSetting(value.isEmpty() ? builtInPiece() : value);
    setProcessPiece(piece);
    // A value was set, came back as the built-in piece, and was not that piece itself, so
    // pieceFromSetting refused it.
    if (!value.isEmpty() && piece == builtInPiece() && value.trimmed() != builtInPiece())
        return Status::failure(QStringLiteral("ERROR: CIPHERPIECE in config.ini is not a valid key piece (at least 10 "
                                              "printable ASCII characters); the built-in key piece is used."));
    return Status::success();
}

CredentialCipher::CredentialCipher(const QString& piece)
    : m_key(QCryptographicHash::hash(utf16le(passPhrase(piece)), QCryptographicHash::Sha256))
{
}

QString CredentialCipher::encrypt(const QString& text) const
{
    if (text.isEmpty())
        return QString();
    const QByteArray printable = QuotedPrintableEncode(utf16le(text));
    QByteArray cipher;
    // The quoted-printable output is ASCII, so fromLatin1 and utf16le give each character a zero
    // high byte before AES.
    if (!aes(m_key, utf16le(QString::fromLatin1(printable)), true, cipher))
        return QString();
    return QString::fromLatin1(cipher.toBase64());
}

QString CredentialCipher::decrypt(const QString& base64) const
{
    if (base64.isEmpty())
        return QString();
    // A character above 0x7E cannot be Base64, and toLatin1 would not keep it, so it is refused
    // before decoding.
    for (QChar c : base64) {
        if (c.unicode() > 0x7E)
            return QString();
    }
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // AES-CBC output is a whole number of 16-byte blocks; any other length cannot be ciphertext.
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() % 16 != 0)
        return QString();
    QByteArray plain;
    if (!aes(m_key, decoded.decoded, false, plain))
        return QString();
    QString printable;
    if (!fromUtf16le(plain, printable))
        return QString();
    // encrypt produced only ASCII at this stage, and toLatin1 would lose anything above it.
    for (QChar c : printable) {
        if (c.unicode() > 0x7E)
            return QString();
    }
    QByteArray bytes;
    if (!QuotedPrintableDecode(printable.toLatin1(), bytes))
        return QString();
    QString text;
    if (!fromUtf16le(bytes, text))
        return QString();
    return text;
}

QString EncryptText(const QString& text)
{
    if (text.isEmpty())
        return QString();
    return CredentialCipher(CredentialCipher::processPiece()).encrypt(text);
}

QString DecryptText(const QString& text)
{
    if (text.isEmpty())
        return QString();
    const QString plain = CredentialCipher(CredentialCipher::processPiece()).decrypt(text);
    // Non-empty input decrypting to empty means a failure, since encrypt gives the empty text for
    // empty input.
    if (plain.isEmpty())
        addLogLine(QStringLiteral("ERROR: A stored user name, password or connection string cannot be decrypted "
                                  "(the key piece CIPHERPIECE may have changed since it was saved)."));
    return plain;
}
