/*
 * Reads, writes and edits a connection's field map held as tagged text. Load rebuilds the fields
 * from the numbered TNULL..SJUMP keys, and Save writes them back in the same layout. MergeStored
 * carries stored rules onto the current columns by name, and AutoAssignMarkers proposes start
 * markers from the column names. Column names pass through the marker-token encoding so that
 * blanks survive, and modes pass through the stored-code mapping in both directions.
 */
#include "engine/FieldMap.h"

#include "engine/FieldMapTokens.h"
#include "engine/ValueConvert.h"
#include "store/TaggedText.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString kCountTag = QStringLiteral("TAVROLIN_NOF");
const QString kNewline = QStringLiteral("\n");
// More columns than any database allows in one table; a damaged count cannot make the load run away.
constexpr int kMaxFields = 32767;

QString tag(const char* key, int index)
{
    return QLatin1String(key) + QString::number(index);
}

// The rule of stored entry i as written (SEND as stored, possibly empty).
FieldRule readRule(const QString& fields, int i)
{
    FieldRule rule;
    rule.mode = ModeFromElement(XmlGetInt(fields, tag("SMODE", i)));
    rule.startMarker = XmlGetElement(fields, tag("SNAME", i));
    rule.endMarker = XmlGetElement(fields, tag("SEND", i));
    rule.defaultValue = XmlGetElement(fields, tag("SDEFA", i));
    rule.jumpMarker = XmlGetElement(fields, tag("SJUMP", i));
    return rule;
}

// The column name of stored entry i, decoded; a warning about it goes to log.
QString readName(const QString& fields, int i, const LogLine& log)
{
    const QString stored = XmlGetElement(fields, tag("TNAME", i));
    QString name = DecodeMarkerTokens(stored);
    // The warning compares the stored and decoded forms, and it is written only when a log
    // callback was given.
    if (const QString warning = LeadingBlankWarning(stored, name); !warning.isEmpty() && log)
        log(warning);
    return name;
}

// Name forms tried by the marker proposal, in order.
QStringList nameForms(const QString& name)
{
    // Forms may repeat, as when a name is already all capitals, and a repeat only retries the same
    // search; a one-letter name gets no capitalized form.
    QStringList forms{name, name.toUpper(), name.toLower()};
    if (name.size() >= 2)
        forms << name.left(1).toUpper() + name.mid(1).toLower();
    return forms;
}

}  // namespace

void FieldMap::Clear()
{
    m_fields.clear();
}

void FieldMap::Load(const QString& fields, const LogLine& log)
{
    Clear();
    // A count above kMaxFields is cut down to it, and a count of zero or below leaves the map
    // empty.
    const int count = std::min(ParseLeadingInt(XmlGetElement(fields, kCountTag)), kMaxFields);
    for (int i = 0; i < count; ++i) {
        FieldMapEntry entry;
        entry.column.nullable = XmlGetInt(fields, tag("TNULL", i));
        entry.column.precision = static_cast<uint32_t>(XmlGetULong(fields, tag("TPREC", i)));
        entry.column.scale = XmlGetInt(fields, tag("TSCAL", i));
        entry.column.sqlType = XmlGetInt(fields, tag("TSQLT", i));
        entry.column.autoIncrement = XmlGetInt(fields, tag("TAUTO", i));
        entry.column.name = readName(fields, i, log);
        entry.rule = readRule(fields, i);
        // An empty end marker becomes the locale's line-end token, which Save then writes back, so
        // every loaded field has an end marker.
        if (entry.rule.endMarker.isEmpty())
            entry.rule.endMarker = m_locale.lineEndToken;
        m_fields.push_back(std::move(entry));
    }
}

void FieldMap::MergeStored(const QString& fields, const LogLine& log)
{
    // The current fields stay as they are; only rules of stored entries whose name matches a
    // current column are copied, so a dropped column's rule is lost and a new column keeps its own
    // rule.
    const int count = std::min(XmlGetInt(fields, kCountTag), kMaxFields);
    for (int k = 0; k < count; ++k) {
        if (XmlGetInt(fields, tag("TAUTO", k)) != 0)
            continue;  // rules of auto-increment columns are never carried over
        const FieldRule rule = readRule(fields, k);
        QString name = readName(fields, k, log);
        // Every current field with a matching name gets the rule, and a later stored entry with
        // the same name overwrites an earlier one; a name that matches only after trimming stays
        // trimmed for the remaining fields.
        for (FieldMapEntry& field : m_fields) {
            bool match = field.column.name == name;
            if (!match && field.column.name.trimmed() == name.trimmed()) {
                match = true;
                name = name.trimmed();
            }
            if (match)
                field.rule = rule;
        }
    }
}

QString FieldMap::Save() const
{
    QString text = XmlElement(kCountTag, QString::number(m_fields.size()));
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldColumn& c = m_fields[static_cast<size_t>(i)].column;
        const FieldRule& r = m_fields[static_cast<size_t>(i)].rule;
        text += XmlElementInt(tag("TNULL", i), c.nullable);
        text += XmlElementULong(tag("TPREC", i), c.precision);
        text += XmlElementInt(tag("TSCAL", i), c.scale);
        text += XmlElementInt(tag("TSQLT", i), c.sqlType);
        text += XmlElementInt(tag("TAUTO", i), c.autoIncrement);
        text += XmlElement(tag("TNAME", i), EncodeMarkerTokens(c.name));
        // ModeToStored turns the internal code into the stored one, and Load's ModeFromElement
        // reverses it.
        text += XmlElementInt(tag("SMODE", i), ModeToStored(r.mode));
        text += XmlElement(tag("SNAME", i), r.startMarker);
        text += XmlElement(tag("SEND", i), r.endMarker);
        text += XmlElement(tag("SDEFA", i), r.defaultValue);
        text += XmlElement(tag("SJUMP", i), r.jumpMarker);
    }
    return text;
}

void FieldMap::AppendColumn(const FieldColumn& column)
{
    FieldMapEntry entry;
    entry.column = column;
    entry.rule.mode = FieldMode::Text;
    // An auto-increment column gets no end marker because it never takes a value.
    if (column.autoIncrement == 0)
        entry.rule.endMarker = m_locale.lineEndToken;
    m_fields.push_back(std::move(entry));
}

bool FieldMap::AutoAssignMarkers(const QString& document)
{
    if (document.isEmpty() || m_nConnectionMode != 0)
        return false;
    for (const FieldMapEntry& field : m_fields) {
        // Proposals are made only for an unconfigured map: a single text field with a non-blank
        // start marker stops the whole proposal.
        if (field.isTextField() && !field.rule.startMarker.trimmed().isEmpty())
            return false;
    }
    // The added line breaks let a marker on the first line match the newline-prefixed search.
    const QString t = kNewline + document + kNewline;
    static const QStringList kSeparators{QStringLiteral("="), QStringLiteral(" ="), QStringLiteral(":"),
                                         QStringLiteral(" :")};
    bool assigned = false;
    for (FieldMapEntry& field : m_fields) {
        if (field.rule.mode != FieldMode::Text || field.column.autoIncrement != 0)
            continue;
        QString name = field.column.name.trimmed();
        if (name.endsWith(QLatin1Char(':')) || name.endsWith(QLatin1Char('=')))
            name = name.chopped(1).trimmed();
        if (name.isEmpty())
            continue;
        bool found = false;
        // Example: column "Name:" is tried as Name, NAME, name and Name; a document line "NAME: x"
        // first matches NAME with ":", so the start marker becomes "NAME:".
        for (const QString& form : nameForms(name)) {
            for (const QString& separator : kSeparators) {
                if (t.contains(kNewline + form + separator)) {
                    field.rule.startMarker = form + separator;
                    assigned = found = true;
                    break;
                }
            }
            if (found)
                break;
        }
    }
    return assigned;
}

bool FieldMap::HasStartMarker() const
{
    // Unlike AutoAssignMarkers, this counts a field of any mode with a non-empty marker, and a
    // marker made only of blanks counts too.
    return std::any_of(m_fields.begin(), m_fields.end(),
                       [](const FieldMapEntry& field) { return !field.rule.startMarker.isEmpty(); });
}
