#pragma once
// The two list pages of the knowledge view: the suggestion engine's scratchpad notes and the
// suggestions in play, each with its header, its text for an empty list and one caption line a
// block, all as plain text.

#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/contracts/SuggestionRecords.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace torvane::capture {

// "by " and the maker ("fast" when none), and ", changed by " and the editor when another one
// edited the note.
QString madeBy(const contracts::FastStateEntry& entry);
// Id, kind, confidence, time, maker and (when there are any) refs, joined by " · ".
QString scratchpadCaption(const contracts::FastStateEntry& entry);
// The suggestions in play, in their order: hidden ones, and shown offers.
std::vector<contracts::Suggestion> suggestionsInPlay(const std::vector<contracts::Suggestion>& all);
// Kind, phase and "created " with the time, joined by " · ".
QString suggestionCaption(const contracts::Suggestion& suggestion);

// The same for the view, from the suggestion snapshot as JSON values (none: no snapshot):
// {"header", "empty" (the text for no rows, else empty), "rows": [{"id", "text", "caption"}]}.
class KnowledgeLists : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit KnowledgeLists(QObject* parent = nullptr);

    Q_INVOKABLE QVariantMap scratchpadNotes(const QVariant& snapshot) const;
    Q_INVOKABLE QVariantMap suggestionList(const QVariant& snapshot) const;
};

} // namespace torvane::capture
