#pragma once

#include "base/Result.h"
#include "engine/FieldMap.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A choice of the field editor's source list: its caption and the mode it stands for.
struct FieldSourceChoice
{
    QString caption;
    int mode = 0;
};

// The source list in its order: the text modes, time, body and source, then attachment slots 1-30 of
// each kind.
QList<FieldSourceChoice> FieldSourceChoices();
// The end-marker list: the four tokens of the interface language, the punctuation choices, text 403.
QStringList EndMarkerChoices(bool german);

// What the field editor edits, without widgets: the map, the sample page and the simulation.
class FieldEditorModel
{
public:
    FieldEditorModel(FieldMap map, QString samplePage) : m_map(std::move(map)), m_samplePage(std::move(samplePage)) {}

    const FieldMap& map() const { return m_map; }
    const QString& samplePage() const { return m_samplePage; }
    void setSamplePage(const QString& page) { m_samplePage = page; }

    // Takes a field's rule as the grid shows it: markers and default trimmed, and no start marker for a
    // source that takes none. Gives the rule as kept, for the grid to show; an auto-increment field keeps
    // its rule.
    FieldRule applyRule(int index, FieldRule rule);

    // Proposed: start markers were proposed from the column names; NoneFound: none was, and no start
    // marker occurs in the sample.
    enum class Proposal { Unchanged, Proposed, NoneFound };
    struct Simulation
    {
        QString page;  // the sample page with the annotated document
        Proposal proposal = Proposal::Unchanged;
    };
    // The extraction on the sample's document, proposing start markers when no text field has one; none
    // when there is no sample or its page lacks the document's comment lines. The map keeps the proposals.
    std::optional<Simulation> simulate();

    // FIELDS, then SAMPLEMESSAGE of the connection; the first failure.
    Status save(int connectionId) const;

private:
    FieldMap m_map;
    QString m_samplePage;
};
