#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

// The cipher of stored credentials (account user and password, target connection strings):
// text -> UTF-16LE -> quoted-printable -> UTF-16LE -> AES-256-CBC (PKCS#7, zero IV) -> Base64.
// The key is SHA-256 of the UTF-16LE pass phrase made from the key piece; deterministic on purpose,
// so that export files carry encrypted strings between installations that share the piece.
class CredentialCipher
{
public:
    // The built-in piece (38 printable ASCII characters), the default of the setting.
    static QString builtInPiece();
    // The piece reversed, followed by characters 5 to 9 of the reversed text.
    static QString passPhrase(const QString& piece);
    // A setting value taken as the piece: printable ASCII of at least 10 characters after trimming;
    // anything else (missing, empty, too short) gives the built-in piece.
    static QString pieceFromSetting(const QString& value);

    // The piece EncryptText/DecryptText use (thread-safe); the built-in piece until set.
    static void setProcessPiece(const QString& piece);
    static QString processPiece();
    // Reads [CONFIG] CIPHERPIECE of config.ini (default: the built-in piece) and makes it the process
    // piece; called once at start-up after the settings file is known. A value that is set but not a
    // valid piece gives the built-in piece and a failure whose text says so, for the log.
    static Status loadProcessPieceFromIni(const QString& iniPath);

    explicit CredentialCipher(const QString& piece = builtInPiece());

    // Empty input and every failure give the empty text.
    QString encrypt(const QString& text) const;
    QString decrypt(const QString& base64) const;

private:
    QByteArray m_key;  // 32 bytes
};

// Section and key of the setting in config.ini.
inline constexpr char kCipherPieceSection[] = "CONFIG";
inline constexpr char kCipherPieceKey[] = "CIPHERPIECE";

QString EncryptText(const QString& text);
// A stored text that does not decrypt (another key piece, damaged data) reads as empty and is logged,
// so that a login or connection failure that follows has its cause in the log.
QString DecryptText(const QString& text);
