#include "Torvane/capture/KnowledgeLists.h"

#include "Torvane/capture/TimestampText.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>
#include <boost/json/parse.hpp>

namespace torvane::capture {

namespace {

const QString dot = QStringLiteral(" \u00b7 ");

template <class E>
QString words(E value) {
    return QString::fromStdString(std::string(contracts::jsonString(value)));
}

// One list member of the snapshot, read with the contract's decoders; empty when absent.
template <class T>
std::vector<T> listOf(const QVariant& snapshot, const char* key) {
    const auto members = snapshot.toMap();
    const auto it = members.find(key);
    if (it == members.end() || it->isNull()) {
        return {};
    }
    const auto json = QJsonDocument::fromVariant(QVariantMap{{"v", *it}}).toJson();
    const auto parsed = boost::json::parse(json.toStdString());
    return contracts::decode<std::vector<T>>(parsed.as_object().at("v"));
}

QVariantMap section(const QString& title, qsizetype count, const QString& empty,
                    QVariantList rows) {
    return {{"header", title + " (" + QString::number(count) + ")"},
            {"empty", count == 0 ? empty : QString()},
            {"rows", rows}};
}

} // namespace

QString madeBy(const contracts::FastStateEntry& entry) {
    const auto maker = QString::fromStdString(entry.by.value_or("fast"));
    const auto editor = entry.editedBy ? QString::fromStdString(*entry.editedBy) : maker;
    if (editor == maker) {
        return "by " + maker;
    }
    return "by " + maker + ", changed by " + editor;
}

QString scratchpadCaption(const contracts::FastStateEntry& entry) {
    QStringList parts = {QString::fromStdString(entry.id), words(entry.kind),
                         words(entry.confidence), timestampText(entry.updatedAt), madeBy(entry)};
    if (!entry.refs.empty()) {
        QStringList refs;
        for (const auto& ref : entry.refs) {
            refs << QString::fromStdString(ref);
        }
        parts << refs.join(", ");
    }
    return parts.join(dot);
}

std::vector<contracts::Suggestion>
suggestionsInPlay(const std::vector<contracts::Suggestion>& all) {
    std::vector<contracts::Suggestion> out;
    for (const auto& s : all) {
        const auto phase = s.state.phase;
        if (phase == contracts::SuggestionPhase::hidden ||
            (phase == contracts::SuggestionPhase::shown &&
             s.state.kind == contracts::SuggestionKind::offer)) {
            out.push_back(s);
        }
    }
    return out;
}

QString suggestionCaption(const contracts::Suggestion& suggestion) {
    return QStringList{words(suggestion.state.kind), words(suggestion.state.phase),
                       "created " + timestampText(suggestion.createdAt)}
        .join(dot);
}

KnowledgeLists::KnowledgeLists(QObject* parent)
    : QObject(parent) {}

QVariantMap KnowledgeLists::scratchpadNotes(const QVariant& snapshot) const {
    QVariantList rows;
    const auto entries = listOf<contracts::FastStateEntry>(snapshot, "fastState");
    for (const auto& entry : entries) {
        rows << QVariantMap{{"id", QString::fromStdString(entry.id)},
                            {"text", QString::fromStdString(entry.text)},
                            {"caption", scratchpadCaption(entry)}};
    }
    return section("Scratchpad notes", rows.size(), "Nothing carried between passes yet.", rows);
}

QVariantMap KnowledgeLists::suggestionList(const QVariant& snapshot) const {
    QVariantList rows;
    const auto kept = suggestionsInPlay(listOf<contracts::Suggestion>(snapshot, "suggestions"));
    for (const auto& s : kept) {
        rows << QVariantMap{{"id", QString::fromStdString(s.id)},
                            {"text", QString::fromStdString(s.title)},
                            {"caption", suggestionCaption(s)}};
    }
    return section("Suggestion list", rows.size(), "No suggestions in play.", rows);
}

} // namespace torvane::capture

#include "moc_KnowledgeLists.cpp"
