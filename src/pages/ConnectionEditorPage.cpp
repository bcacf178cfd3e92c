/*
 * Builds the HTML of one connection's editor page by filling the placeholders of a text template.
 * The fixed captions come from a table that pairs placeholder names with text slots. Each value
 * from the connection row becomes escaped text, a coloured span or a command button. The protocol
 * is read once from the account's server type and decides how the account, IMAP folder and
 * old-message rows read. A field map loaded from the stored fields gives both the relation count
 * and the field rows.
 */
#include "pages/ConnectionEditorPage.h"

#include "base/LanguageTexts.h"
#include "base/TextFormat.h"
#include "db/ConnectionStringMask.h"
#include "engine/FieldColumnText.h"
#include "engine/FieldMap.h"
#include "pages/PageLinks.h"
#include "pages/PagePlaceholders.h"
#include "pages/PageTemplates.h"
#include "store/ServerType.h"
#include "store/TaggedText.h"

namespace {

// A non-breaking space, so a cell with nothing to show still renders.
const QString kBlank = QStringLiteral("&nbsp;");

QString span(const char* cssClass, const QString& text)
{
    return QStringLiteral("<span class=\"%1\">%2</span>").arg(QLatin1String(cssClass), text);
}

// An empty value shows the given text slot in red instead. Any other value is escaped before it
// enters the page.
QString escapedOr(const QString& value, int emptySlot)
{
    return value.isEmpty() ? span("red", lang(emptySlot)) : XmlEscape(value);
}

enum class Protocol { None, Imap, Pop3 };

// Both no account and a server type that is neither IMAP nor POP3 give None.
Protocol protocolOf(const std::optional<AccountEntry>& account)
{
    if (!account)
        return Protocol::None;
    const auto type = static_cast<ServerType>(account->serverType);
    return isImap(type) ? Protocol::Imap : isPop3(type) ? Protocol::Pop3 : Protocol::None;
}

QString accountText(const std::optional<AccountEntry>& account, Protocol protocol)
{
    // A missing account, or one with an empty address, shows text 166 in red. A server type of
    // neither kind adds no suffix.
    if (!account || account->email.isEmpty())
        return span("red", lang(166));
    const QString suffix = protocol == Protocol::Imap   ? QStringLiteral(" (IMAP)")
                           : protocol == Protocol::Pop3 ? QStringLiteral(" (POP3)")
                                                        : QString();
    return lang(20) + QLatin1Char(' ') + XmlEscape(account->email) + suffix;
}

QString sourceFolderText(const QString& folder, Protocol protocol)
{
    // Only IMAP shows a folder: a blank or whitespace-only folder reads as text 622, and any other
    // folder is trimmed and escaped. POP3 always reads text 628, and None gives a blank cell.
    switch (protocol) {
    case Protocol::Imap:
        return folder.trimmed().isEmpty() ? lang(622) : XmlEscape(folder.trimmed());
    case Protocol::Pop3:
        return lang(628);
    case Protocol::None:
        break;
    }
    return kBlank;
}

QString oldMessageText(int mode, const QString& folder, Protocol protocol)
{
    // POP3 tells only mode 1 (text 386) from every other mode (text 387). IMAP maps modes 0, 1 and
    // 2 to texts 383–385, with mode 2 naming its folder. Any other mode gives a blank.
    if (protocol == Protocol::Pop3)
        return lang(mode == 1 ? 386 : 387);
    if (protocol == Protocol::None)
        return kBlank;
    switch (mode) {
    case 0:
        return lang(383);
    case 1:
        return lang(384);
    case 2:
        return lang(385) + QLatin1Char(' ') + XmlEscape(folder);
    default:
        return kBlank;
    }
}

QString filterRows(const QString& filter)
{
    struct Row { const char* tag; int label; const char* whenEmpty; int caption; };
    // The filter gets one row per tag, each value read from the tagged filter text. An empty
    // SENDER or SUBJECT shows "*" and an empty IGNORE shows a space. Every row's button runs
    // editconaccount, so the filter is changed through the account dialog.
    const Row rows[] = {{"SENDER", 186, "*", 430}, {"SUBJECT", 187, "*", 431}, {"IGNORE", 215, " ", 431}};
    QString html;
    for (const Row& row : rows) {
        const QString value = XmlGetElement(filter, QLatin1String(row.tag));
        html += QStringLiteral("<tr><td>") + lang(row.label) + QStringLiteral("</td><td>")
                + (value.isEmpty() ? QString::fromLatin1(row.whenEmpty) : XmlEscape(value)) + QStringLiteral("</td><td>")
                + CommandButton(QStringLiteral("editconaccount"), lang(row.caption)) + QStringLiteral("</td></tr>\n");
    }
    return html;
}

// The description of an automatic field, empty for a field cut from the text.
QString automaticSource(int mode)
{
    switch (mode) {
    case 1001: return lang(352);
    case 1005: return lang(356);
    case 2000: return lang(357);
    case 1006: return lang(370);
    default: break;
    }
    // Modes strictly between a base and base + 100 are numbered fields. For example, mode 3005
    // gives text 358 with NUM replaced by 5. Modes 3000 and 3100 match no range and give an empty
    // result. The QString copy lets replace work without altering the text that lang returned.
    const std::pair<int, int> ranges[] = {{3000, 358}, {4000, 359}, {5000, 360}, {6000, 361}};
    for (const auto& [base, slot] : ranges)
        if (mode > base && mode < base + 100)
            return QString(lang(slot)).replace(QStringLiteral("NUM"), QString::number(mode - base));
    return {};
}

QString fieldRows(const FieldMap& map)
{
    // An empty map still gives one row, with text 269 spanning the first four columns.
    if (map.fieldCount() == 0)
        return QStringLiteral("<tr><td colspan=\"4\">") + lang(269) + QStringLiteral("<td>&nbsp;</td></tr>");
    QString html;
    for (int i = 0; i < map.fieldCount(); ++i) {
        const FieldMapEntry& field = map.m_fields[static_cast<size_t>(i)];
        const QString automatic = automaticSource(field.rule.mode);
        // The cells are the start marker (or, for an automatic field, its description in an iauto
        // span), the column name, the description, the nullable text and the edit button. The
        // button carries the field's index as its id.
        const QString cells[] = {automatic.isEmpty() ? XmlEscape(field.rule.startMarker) : span("iauto", automatic),
                                 XmlEscape(field.column.name), XmlEscape(DescribeField(map, i)),
                                 XmlEscape(NullableText(map, i)),
                                 CommandButton(QStringLiteral("editconfield"), i, lang(277))};
        html += QStringLiteral("<tr>");
        for (const QString& cell : cells)
            html += QStringLiteral("<td>") + cell + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html;
}

PageValues fixedTexts()
{
    PageValues values;
    // Placeholder names paired with language text slots. These values do not depend on the
    // connection.
    const std::pair<const char*, int> texts[] = {
        {"CLOSE", 143},   {"COPY", 525},      {"DELETE", 526},    {"EXPORT", 527},    {"REPORT", 541},
        {"EDITCON", 140}, {"EDITCON1", 141},  {"EDITCON2", 142},  {"NAME", 138},      {"NAME2", 139},
        {"STATUS", 150},  {"CONIDSILENT", 332}, {"CONIDSILENT2", 333}, {"SOURCE", 161}, {"SOURCE1", 162},
        {"SOURCE2", 163}, {"ACCOUNT", 164},   {"ACCOUNT2", 165},  {"IMAPSOURCEFOLDER", 620},
        {"IMAPSOURCEFOLDER2", 621}, {"OLDMSG", 382}, {"OLDMSG2", 388}, {"SAVEEML", 580}, {"SAVEEML2", 583},
        {"RESETMSG", 435}, {"RESETMSG1", 436}, {"RESETMSG2", 437}, {"TARGET", 224}, {"TARGET1", 225},
        {"TARGET2", 226}, {"ODBC", 227},      {"ODBC2", 228},     {"TABLE", 245},     {"TABLE2", 246},
        {"TABLE3", 263},  {"SETTINGS", 272},  {"SETTINGS1", 273}, {"SETTINGS2", 274}, {"RELATION", 318},
        {"RELATION2", 319}, {"FIELDS", 265},  {"FIELDS1", 266},   {"FIELDS2", 267},   {"FIELDS3", 278},
        {"FIELDS4", 268}};
    for (const auto& [name, slot] : texts)
        values.insert(QLatin1String(name), lang(slot));
    return values;
}

}  // namespace

QString BuildConnectionEditorPage(const ConnectionDetails& connection, const std::optional<AccountEntry>& account,
                                  const FieldLocale& locale)
{
    // Any non-zero value counts as enabled.
    const bool enabled = connection.enabled != 0;
    const Protocol protocol = protocolOf(account);
    // The stored field text is parsed with the given locale. The map then serves both the
    // RELATION1 count and the LISTFIELDS rows.
    FieldMap map(locale);
    map.Load(connection.fields);

    // The fixed captions go in first, and the inserts below add the row's own values.
    PageValues page = fixedTexts();
    page.insert(QStringLiteral("NAME1"), XmlEscape(connection.name));
    page.insert(QStringLiteral("STATUS1"), enabled ? span("green", lang(151)) : span("red", lang(152)));
    // The button offers the opposite of the current state, so each click switches it.
    page.insert(QStringLiteral("STATUS2"), enabled ? CommandButton(QStringLiteral("disableeditcon"), lang(154))
                                                   : CommandButton(QStringLiteral("enableeditcon"), lang(153)));
    page.insert(QStringLiteral("CONIDSILENT1"), QString::number(connection.id));
    page.insert(QStringLiteral("ACCOUNT1"), accountText(account, protocol));
    page.insert(QStringLiteral("FILTERLIST"), filterRows(connection.filter));
    page.insert(QStringLiteral("IMAPSOURCEFOLDER1"), sourceFolderText(connection.sourceFolder, protocol));
    page.insert(QStringLiteral("OLDMSG1"),
                oldMessageText(connection.oldMessageMode, connection.oldMessageFolder, protocol));
    // Only flag 1 reads as on (text 582); every other value reads as off (text 581).
    page.insert(QStringLiteral("SAVEEML1"), lang(connection.saveEmlFlag == 1 ? 582 : 581));
    // Never a password in clear on a page.
    page.insert(QStringLiteral("ODBC1"), escapedOr(MaskConnectionPasswords(connection.targetString), 229));
    page.insert(QStringLiteral("TABLE1"), escapedOr(connection.table, 247));
    // The number of mapped fields, written with texts 1357 and 320.
    page.insert(QStringLiteral("RELATION1"), countText(map.fieldCount(), 1357, 320));
    page.insert(QStringLiteral("LISTFIELDS"), fieldRows(map));
    return FillPlaceholders(LoadTextTemplate(PageTemplates::kConnectionEditor), page);
}
