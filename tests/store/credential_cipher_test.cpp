/*
 * These tests cover CredentialCipher and the EncryptText and DecryptText helpers. They check round
 * trips of varied text, deterministic output keyed by a piece, garbage that decrypts to empty
 * text, how a piece is chosen from a setting or the ini file, and the log line written when a
 * stored text no longer decrypts. The process piece is shared state across tests. Tests that
 * change it restore the built-in piece with setProcessPiece(QString()), and later tests depend on
 * that.
 */
#include "store/CredentialCipher.h"

#include "app/IniFile.h"
#include "support/CapturedLog.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

TEST(CredentialCipher, RoundTripsEveryKindOfText)
{
    // 500 repetitions of a 13-character chunk give a 6500-character text containing CR, LF, tab
    // and blanks.
    QString long_;
    for (int i = 0; i < 500; ++i)
        long_ += QString::fromUtf8("pässwörd=\r\n\t ");
    // The cases include a text that begins with a NUL character.
    const QString texts[] = {"a",
                             " leading and trailing blanks ",
                             QString::fromUtf8("Grüße, Ελληνικά, 日本語 \xF0\x9F\x98\x80"),
                             "DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;UID=u;PWD=p=1;",
                             QString(QChar(0)) + "nul",
                             long_};
    for (const QString& t : texts) {
        const QString cipher = EncryptText(t);
        EXPECT_FALSE(cipher.isEmpty());
        EXPECT_NE(cipher, t);
        EXPECT_EQ(DecryptText(cipher), t) << t.left(40).toStdString();
    }
    // Empty text maps to empty text in both directions, with no cipher text produced for nothing.
    EXPECT_EQ(EncryptText(""), "");
    EXPECT_EQ(DecryptText(""), "");
}

TEST(CredentialCipher, IsDeterministicAndKeyedByThePiece)
{
    const QString a = EncryptText("secret");
    // The same plain text gives the same cipher text, which lets other tests compare stored
    // columns with EncryptText.
    EXPECT_EQ(EncryptText("secret"), a);
    EXPECT_NE(EncryptText("secreT"), a);
    // Base64 of whole AES blocks.
    const QByteArray raw = QByteArray::fromBase64(a.toLatin1());
    EXPECT_EQ(raw.size() % 16, 0);

    // A second 38-character piece must give a different cipher text for the same input.
    const CredentialCipher other(QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzAB"));
    EXPECT_NE(other.encrypt("secret"), a);
    EXPECT_EQ(other.decrypt(a), "");  // a wrong key fails its padding or its decoding
    EXPECT_EQ(other.decrypt(other.encrypt("secret")), "secret");
}

TEST(CredentialCipher, GarbageDecryptsToEmptyText)
{
    const QString cipher = EncryptText("secret");
    QString flipped = cipher;
    // Changing one character of the encoding alters the underlying bytes.
    flipped[2] = flipped[2] == 'A' ? 'B' : 'A';
    const QString inputs[] = {"not base64!", "AAAA", "====", cipher.left(cipher.size() - 4), flipped,
                              QString::fromUtf8("ä"), " " + cipher, "QUJD"};
    // Each malformed, truncated, altered or prefixed input must decrypt to empty text.
    for (const QString& in : inputs)
        EXPECT_EQ(DecryptText(in), "") << in.toStdString();
}

TEST(CredentialCipher, PassPhraseAndPieceSetting)
{
    // The built-in piece has 38 characters.
    EXPECT_EQ(CredentialCipher::builtInPiece().size(), 38);
    // A 38-character piece goes in and 43 characters come out: the piece reversed, followed by
    // five more characters.
    EXPECT_EQ(CredentialCipher::passPhrase("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZab"),
              "baZYXWVUTSRQPONMLKJIHGFEDCBA9876543210WVUTS");
    EXPECT_EQ(CredentialCipher::passPhrase(CredentialCipher::builtInPiece()).size(), 43);
    // An empty, short, non-ASCII or tab-containing setting falls back to the built-in piece, while
    // outer blanks are trimmed away.
    EXPECT_EQ(CredentialCipher::pieceFromSetting(""), CredentialCipher::builtInPiece());
    EXPECT_EQ(CredentialCipher::pieceFromSetting("short"), CredentialCipher::builtInPiece());
    EXPECT_EQ(CredentialCipher::pieceFromSetting(QString::fromUtf8("ääääääääääääää")), CredentialCipher::builtInPiece());
    EXPECT_EQ(CredentialCipher::pieceFromSetting(" my-own-piece-1234 "), "my-own-piece-1234");
    // A blank is printable: a piece with inner blanks is the user's piece, not silently the built-in one.
    EXPECT_EQ(CredentialCipher::pieceFromSetting("my own piece 1234"), "my own piece 1234");
    EXPECT_EQ(CredentialCipher::pieceFromSetting("my\town\tpiece"), CredentialCipher::builtInPiece());

    TempHome home;
    const QString ini = home.configHome() + "/config.ini";
    // An ini file without CIPHERPIECE is no error and keeps the built-in piece.
    EXPECT_TRUE(CredentialCipher::loadProcessPieceFromIni(ini).ok());
    EXPECT_EQ(CredentialCipher::processPiece(), CredentialCipher::builtInPiece());
    const QString builtIn = EncryptText("x");
    ASSERT_TRUE(IniFile(ini).writeString("CONFIG", "CIPHERPIECE", "another-piece-of-forty"));
    EXPECT_TRUE(CredentialCipher::loadProcessPieceFromIni(ini).ok());
    EXPECT_EQ(CredentialCipher::processPiece(), "another-piece-of-forty");
    // A new piece changes the cipher text, and the round trip still works with it.
    EXPECT_NE(EncryptText("x"), builtIn);
    EXPECT_EQ(DecryptText(EncryptText("x")), "x");

    // A piece that is set but unusable falls back to the built-in one, and says so.
    ASSERT_TRUE(IniFile(ini).writeString("CONFIG", "CIPHERPIECE", "short"));
    // An unusable setting reports an error naming the key and falls back to the built-in piece.
    const Status rejected = CredentialCipher::loadProcessPieceFromIni(ini);
    EXPECT_FALSE(rejected.ok());
    EXPECT_TRUE(rejected.error().contains("CIPHERPIECE")) << rejected.error().toStdString();
    EXPECT_EQ(CredentialCipher::processPiece(), CredentialCipher::builtInPiece());
    CredentialCipher::setProcessPiece(QString());
    EXPECT_EQ(EncryptText("x"), builtIn);
}

TEST(CredentialCipher, AStoredTextThatNoLongerDecryptsIsLogged)
{
    CapturedLog log;
    CredentialCipher::setProcessPiece("the-piece-it-was-saved-with");
    // The text is encrypted under one piece and decrypted under the built-in one, so it no longer
    // decrypts.
    const QString stored = EncryptText("secret password");
    CredentialCipher::setProcessPiece(QString());
    EXPECT_TRUE(DecryptText(stored).isEmpty());
    EXPECT_TRUE(DecryptText("not a stored text at all").isEmpty());
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_TRUE(log.lines[0].contains("cannot be decrypted")) << log.lines[0].toStdString();
    // The log line must not reveal the plain text.
    EXPECT_FALSE(log.lines[0].contains("secret"));
    // Nothing stored, nothing to say.
    EXPECT_TRUE(DecryptText(QString()).isEmpty());
    // Empty input writes no log line, so the count stays at 2.
    EXPECT_EQ(log.lines.size(), 2);
}

}  // namespace
