/*
 * Checks for a newer version: it downloads a short text and takes the numbers between its V, M and
 * B tags. These are folded into one number and compared with the built-in version.
 * ShowUpdateNotice acts on the info that CheckOnlineUpdate stored. The first-run request shares
 * the address joining and the bounded download.
 */
#include "app/OnlineUpdate.h"

#include "app/Version.h"
#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "base/UrlOpener.h"

#include <algorithm>
#include <climits>

namespace {

// These are the six characters that the C library's isspace accepts in the "C" locale.
bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi without its undefined overflow: the value saturates at the ends of int.
int atoiSaturated(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The loop stops once the value passes INT_MAX + 1, so a long run of digits cannot
        // overflow the qint64. INT_MAX + 1 itself is kept so that "-2147483648" reads exactly. For
        // example, "99999999999" stops early and clamps to INT_MAX.
        if (value > qint64(INT_MAX) + 1)
            break;
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

int taggedNumber(const QByteArray& upper, char tag)
{
    const QByteArray open = QByteArray("<") + tag + '>';
    const QByteArray close = QByteArray("</") + tag + '>';
    const qsizetype start = upper.indexOf(open);
    const qsizetype end = upper.indexOf(close);
    // The result is -1 when a tag is missing, the closing tag comes first or nothing lies between
    // them. For "<V></V>", start is 0 and end is 3, which is not above 0 + 3.
    if (start < 0 || end < 0 || end <= start + open.size())
        return -1;
    return atoiSaturated(upper.mid(start + open.size(), end - start - open.size()));
}

}  // namespace

UpdateInfo ParseUpdateInfo(const QByteArray& text)
{
    // Upper-casing the whole text lets "<v>" match as well.
    const QByteArray upper = text.toUpper();
    return {taggedNumber(upper, 'V'), taggedNumber(upper, 'M'), taggedNumber(upper, 'B')};
}

qint64 VersionNumber(int major, int minor, int build)
{
    // For example, 5.0.0 gives 50000 and 4.100.1 gives 40000 + 10000 + 1 = 50001.
    return qint64(major) * 10000 + qint64(minor) * 100 + qint64(build);
}

bool IsNewerThanProgram(const UpdateInfo& info)
{
    // A -1 part is unknown, and an unknown version never counts as newer.
    if (info.major == -1 || info.minor == -1 || info.build == -1)
        return false;
    return VersionNumber(info.major, info.minor, info.build)
        > VersionNumber(Version::kMajor, Version::kMinor, Version::kBuild);
}

QString UpdateAddress(const QString& baseUrl, const QString& path)
{
    QString base = baseUrl.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

bool CheckOnlineUpdate(UpdateInfo& info, const QString& productCode, const QString& baseUrl,
                       const DownloadLimits& limits)
{
    const Result<QByteArray> text =
        DownloadText(UpdateAddress(baseUrl, QStringLiteral("/download/online-update-%1.txt").arg(productCode)), limits);
    if (!text.ok())
        return false;
    const UpdateInfo read = ParseUpdateInfo(text.value());
    const bool complete = read.major != -1 && read.minor != -1 && read.build != -1;
    // An incomplete answer resets all three parts, while a failed download returned above leaves
    // info unchanged.
    info = complete ? read : UpdateInfo{};
    return complete;
}

bool ShowUpdateNotice(const UpdateInfo& info)
{
    if (!IsNewerThanProgram(info))
        return false;
    if (AskYesNo(lang(59), lang(58)))
        OpenUrlOutside(lang(60).trimmed());
    return true;
}

bool SendFirstRunPing(const QString& productCode, const QString& languageCode, const QString& baseUrl,
                      const DownloadLimits& limits)
{
    const Result<QByteArray> text =
        DownloadText(UpdateAddress(baseUrl, QStringLiteral("/install/%1-%2").arg(productCode, languageCode)), limits);
    return text.ok() && !text.value().isEmpty();
}
