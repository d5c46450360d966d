#pragma once
// The marks of a scene's noticed phrases, as plain-text runs: a text split at its spaces into
// words, each told whether it lies in the first occurrence of `phrase` (a plain, case-sensitive
// search) and whether the mark runs on over the space after it. The view draws each word as
// plain text in a flow that wraps between words, and the marked ones in the accent on a 15 %
// accent ground; no markup is ever read. A phrase that does not occur marks nothing.
// GUI thread only.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <utility>
#include <vector>

namespace torvane::onboarding::demos {

// Where `phrase` first occurs in `text`, as (start, length); none for an empty phrase or none.
std::optional<std::pair<qsizetype, qsizetype>> demoMarkRange(const QString& text,
                                                             const QString& phrase);

struct DemoMarkedWord {
    QString text;
    bool marked = false;
    // The mark goes on over the space after the word, to the next marked word.
    bool joinsNext = false;
    bool last = false;
    friend bool operator==(const DemoMarkedWord&, const DemoMarkedWord&) = default;
};
std::vector<DemoMarkedWord> demoMarkedWords(const QString& text, const QString& phrase);

class DemoMarkedText : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr double backgroundOpacity = 0.15;

    using QObject::QObject;

    // The words for a view: each {text, marked, joinsNext, last}.
    Q_INVOKABLE QVariantList words(const QString& text, const QString& phrase) const;
};

} // namespace torvane::onboarding::demos
