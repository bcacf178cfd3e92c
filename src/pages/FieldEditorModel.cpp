/*
 * Holds the field editor's data and rules without widgets. FieldSourceChoices and EndMarkerChoices
 * fill its lists. FieldEditorModel applies grid edits to the map, simulates extraction on the
 * sample document, and saves the map and sample back to the connection.
 */
#include "pages/FieldEditorModel.h"

#include "base/LanguageTexts.h"
#include "engine/FieldExtractor.h"
#include "pages/SamplePage.h"
#include "store/ConnectionFields.h"

namespace {

// Only text modes read a start marker; for every other source, applyRule clears it.
bool takesStartMarker(int mode)
{
    return FieldMode::isTextMode(mode);
}

}  // namespace

QList<FieldSourceChoice> FieldSourceChoices()
{
    using namespace FieldMode;
    QList<FieldSourceChoice> choices = {
        {lang(351), Text},     {lang(353), TextOneLine}, {lang(354), TextUpper}, {lang(355), TextLower},
        {lang(352), CurrentTime}, {lang(370), BodyText}, {lang(356), MimeText},  {lang(357), MimeBytes},
    };
    const int kinds[][2] = {{358, AttachmentName}, {359, AttachmentSize}, {360, AttachmentType}, {361, AttachmentData}};
    // For each attachment slot, one choice of each of the four kinds is added. NUM in the caption
    // becomes the slot number, and the mode is the kind's base plus the slot; for example, slot 3
    // of AttachmentSize gives mode AttachmentSize + 3.
    for (int slot = 1; slot <= kAttachmentSlots; ++slot) {
        for (const auto& [text, base] : kinds)
            choices.append({QString(lang(text)).replace(QStringLiteral("NUM"), QString::number(slot)), base + slot});
    }
    return choices;
}

QStringList EndMarkerChoices(bool german)
{
    // The four tokens come in the interface language; the punctuation and text 403 follow them in
    // both languages.
    QStringList choices = german ? QStringList{"[ZEILENENDE]", "[ZEILENUMBRUCH]", "[LEERZEILE]", "[LEERZEICHEN]"}
                                 : QStringList{"[ENDOFLINE]", "[LINEBREAK]", "[BLANKLINE]", "[SPACE]"};
    choices << QStringLiteral("'") << QStringLiteral("\"") << QStringLiteral(";") << QStringLiteral(".")
            << QStringLiteral(",") << QStringLiteral("-") << lang(403);
    return choices;
}

FieldRule FieldEditorModel::applyRule(int index, FieldRule rule)
{
    FieldMapEntry& field = m_map.m_fields.at(index);
    // An auto-increment column's rule cannot be edited; returning the stored rule lets the grid
    // show the unchanged value.
    if (field.column.autoIncrement != 0)
        return field.rule;
    rule.startMarker = takesStartMarker(rule.mode) ? rule.startMarker.trimmed() : QString();
    rule.endMarker = rule.endMarker.trimmed();
    rule.defaultValue = rule.defaultValue.trimmed();
    rule.jumpMarker = rule.jumpMarker.trimmed();
    field.rule = rule;
    return rule;
}

std::optional<FieldEditorModel::Simulation> FieldEditorModel::simulate()
{
    const std::optional<QString> document = SampleDocument(m_samplePage);
    if (!document)
        return std::nullopt;
    Simulation result;
    // When markers are proposed, they are written into m_map and kept for a later save.
    if (m_map.AutoAssignMarkers(*document))
        result.proposal = Proposal::Proposed;
    QString annotated;
    ExtractValues(m_map, *document, &annotated);
    // Markers that never occur in the sample say as little as no markers at all.
    if (result.proposal != Proposal::Proposed && !annotated.contains(kFoundMarkerStart))
        result.proposal = Proposal::NoneFound;
    // An empty page stands in when BuildSimulationPage gives nothing.
    result.page = BuildSimulationPage(m_samplePage, annotated).value_or(QString());
    return result;
}

Status FieldEditorModel::save(int connectionId) const
{
    // Fields are written first. If that fails, the sample is not written; if the sample fails, the
    // fields stay saved.
    if (Status fields = SetConnectionFields(connectionId, m_map.Save()); !fields.ok())
        return fields;
    return SetConnectionSampleMessage(connectionId, m_samplePage);
}
