/*
 * Reads and writes values in a sectioned key=value settings file whose section and key names
 * compare without regard to case. Every read goes back to the file: lookup takes all lines through
 * readLines, which bounds the size, strips a UTF-8 mark and turns CRLF into LF. writeString edits
 * one line and replaces the whole file through QSaveFile, but refuses when an existing file cannot
 * be read, so no other value is lost. A file that does not exist reads as empty.
 */
#include "app/IniFile.h"

#include "base/BoundedFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <optional>

#include <sys/stat.h>

namespace {

// Far above any settings file; a larger one cannot be read.
constexpr qint64 kMaxIniBytes = 1024 * 1024;

bool isMissing(const QString& path)
{
    struct stat info {};
    // lstat reports on a link itself, so only a name with nothing behind it (ENOENT) counts as
    // missing.
    return ::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT;
}

// A file that does not exist has no lines; one that exists but cannot be read is a failure.
Result<QStringList> readLines(const QString& path)
{
    Result<QByteArray> read = ReadBoundedFile(path, kMaxIniBytes);
    if (!read)
        return isMissing(path) ? Result<QStringList>(QStringList()) : Result<QStringList>(read.status());
    QByteArray bytes = std::move(read).value();
    // A leading UTF-8 byte order mark is dropped.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QString text = QString::fromUtf8(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // A file ending in a line feed yields a last empty line; writeString trims such trailing
    // blanks.
    return text.split('\n');
}

std::optional<QString> sectionName(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith('['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(']');
    // "[ CONFIG ]" names CONFIG; without a ']' the rest of the line is the name.
    return trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

// The key of a "KEY=value" line, or nothing for other lines.
std::optional<QString> keyName(const QString& line)
{
    const QString trimmed = line.trimmed();
    // Only ';' marks a comment here; a '#' line with '=' still counts as a key.
    if (trimmed.startsWith(';'))
        return std::nullopt;
    const qsizetype eq = trimmed.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    return trimmed.left(eq).trimmed();
}

QString valueOf(const QString& line)
{
    // The value starts after the first '='; one pair of matching quotes is removed, so "a b" in
    // quotes reads as a b, while a lone quote stays.
    QString value = line.mid(line.indexOf('=') + 1).trimmed();
    if (value.size() >= 2 && ((value.startsWith('"') && value.endsWith('"'))
                              || (value.startsWith('\'') && value.endsWith('\''))))
        value = value.mid(1, value.size() - 2);
    return value;
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

std::optional<QString> lookup(const QString& path, const QString& section, const QString& key)
{
    bool inSection = false;
    // Here an unreadable file reads like an empty one: every key falls back to its default.
    for (const QString& line : readLines(path).valueOr({})) {
        if (const auto name = sectionName(line)) {
            // A later header of the same name opens the section again, so duplicate sections are
            // all searched and the first matching key in file order wins.
            inSection = same(*name, section);
            continue;
        }
        if (!inSection)
            continue;
        if (const auto name = keyName(line); name && same(*name, key))
            return valueOf(line);
    }
    return std::nullopt;
}

// Decimal number at the start, like the profile integer reader: sign, digits, stop at anything else.
int leadingInt(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i++].unicode() - '0');
        // The loop stops once the value passes 0xFFFFFFFF; the cast to int keeps the low 32 bits,
        // so "4294967295" reads as -1.
        if (value > 0xFFFFFFFFLL)
            break;
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    // The default is cut to kMaxStringLength characters as well.
    return lookup(m_path, section, key).value_or(defaultValue).left(kMaxStringLength);
}

QString IniFile::readPath(const QString& section, const QString& key, const QString& defaultValue) const
{
    return lookup(m_path, section, key).value_or(defaultValue).left(kMaxPathLength);
}

int IniFile::readInt(const QString& section, const QString& key, int defaultValue) const
{
    const auto value = lookup(m_path, section, key);
    // "KEY=" gives the default, while a value without leading digits, such as "abc", gives 0.
    if (!value || value->isEmpty())
        return defaultValue;
    return leadingInt(*value);
}

Status IniFile::readable() const
{
    // A missing file is success here, as readLines gives it no lines.
    return readLines(m_path).status();
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) const
{
    // Replacing a file that cannot be read would lose every other value in it.
    Result<QStringList> read = readLines(m_path);
    if (!read)
        return false;
    QStringList lines = std::move(read).value();
    // Trailing blank lines go, so repeated writes do not pile them up before the final line feed.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    // Line breaks are removed so the value stays on one line; the key is written as given,
    // replacing the case of an existing key.
    const QString entry = key + '=' + QString(value).remove('\n').remove('\r');
    qsizetype sectionStart = -1;
    qsizetype sectionEnd = lines.size();
    // Only the first section of the name is edited; it ends at the next header or at the end of
    // the file.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i]);
        if (!name)
            continue;
        if (sectionStart >= 0) {
            sectionEnd = i;
            break;
        }
        if (same(*name, section))
            sectionStart = i;
    }
    if (sectionStart < 0) {
        // A new section goes at the end, after one blank line unless the file is empty.
        if (!lines.isEmpty())
            lines << QString();
        lines << '[' + section + ']' << entry;
    } else {
        qsizetype found = -1;
        for (qsizetype i = sectionStart + 1; i < sectionEnd; ++i) {
            if (const auto name = keyName(lines[i]); name && same(*name, key)) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            lines[found] = entry;
        } else {
            qsizetype insertAt = sectionEnd;
            // The new key goes above the blank lines that close the section, keeping the gap
            // before the next header.
            while (insertAt > sectionStart + 1 && lines[insertAt - 1].trimmed().isEmpty())
                --insertAt;
            lines.insert(insertAt, entry);
        }
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Mode 0600: the file is for its owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write((lines.join('\n') + '\n').toUtf8());
    return file.commit();
}

bool IniFile::writeInt(const QString& section, const QString& key, int value) const
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::ensureExists(const QString& section) const
{
    // An existing file is left as it is, whatever it holds; only a missing one gets the bare
    // section header.
    if (QFile::exists(m_path))
        return true;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(('[' + section + "]\n").toUtf8());
    return file.commit();
}
