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

std::optional<PageValues> PlaceholderValues(const QString& page, const QString& filledPage)
{
    // The fixed parts of the template and the names between them.
    QStringList fixed;
    QStringList names;
    qsizetype copied = 0;
    forEachPlaceholder(page, [&](qsizetype start, qsizetype length, const QString& name) {
        fixed << page.mid(copied, start - copied);
        names << name;
        copied = start + length;
        return true;
    });
    fixed << page.mid(copied);
    if (!filledPage.startsWith(fixed.first()))
        return std::nullopt;
    PageValues values;
    qsizetype at = fixed.first().size();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& next = fixed.at(i + 1);
        // The last fixed part closes the page; the others are found from where the value starts.
        const qsizetype end = i + 1 == names.size() ? filledPage.size() - next.size() : filledPage.indexOf(next, at);
        if (end < at || !QStringView(filledPage).sliced(end).startsWith(next))
            return std::nullopt;
        if (!values.contains(names.at(i)))
            values.insert(names.at(i), filledPage.mid(at, end - at));
        at = end + next.size();
    }
    return values;
}
