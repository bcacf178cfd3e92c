#include "pages/PagePlaceholders.h"

namespace {

bool isNameCharacter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// Walks the page's placeholders: for each, calls found(start, length, name) and continues after it when
// found returns true, else from its closing "#", which may open the next one.
template <typename Found>
void forEachPlaceholder(const QString& page, Found found)
{
    qsizetype at = page.indexOf(QLatin1Char('#'));
    while (at >= 0) {
        qsizetype end = at + 1;
        while (end < page.size() && isNameCharacter(page[end]))
            ++end;
        if (end == page.size())
            return;
        if (page[end] != QLatin1Char('#') || end == at + 1) {
            at = page.indexOf(QLatin1Char('#'), end);
            continue;
        }
        const bool taken = found(at, end + 1 - at, page.mid(at + 1, end - at - 1));
        at = page.indexOf(QLatin1Char('#'), taken ? end + 1 : end);
    }
}

}  // namespace

QString FillPlaceholders(const QString& page, const PageValues& values)
{
    QString filled;
    filled.reserve(page.size());
    qsizetype copied = 0;
    forEachPlaceholder(page, [&](qsizetype start, qsizetype length, const QString& name) {
        const auto value = values.constFind(name);
        if (value == values.constEnd())
            return false;
        filled += QStringView(page).mid(copied, start - copied);
        filled += *value;
        copied = start + length;
        return true;
    });
    filled += QStringView(page).mid(copied);
    return filled;
}

QStringList PlaceholdersOf(const QString& page)
{
    QStringList names;
    forEachPlaceholder(page, [&](qsizetype, qsizetype, const QString& name) {
        if (!names.contains(name))
            names << name;
        return true;
    });
    return names;
}
