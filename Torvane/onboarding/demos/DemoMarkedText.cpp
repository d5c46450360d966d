#include "Torvane/onboarding/demos/DemoMarkedText.h"

#include <QVariantMap>

namespace torvane::onboarding::demos {

std::optional<std::pair<qsizetype, qsizetype>> demoMarkRange(const QString& text,
                                                             const QString& phrase) {
    if (phrase.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype at = text.indexOf(phrase, 0, Qt::CaseSensitive);
    if (at < 0) {
        return std::nullopt;
    }
    return std::pair{at, phrase.size()};
}

std::vector<DemoMarkedWord> demoMarkedWords(const QString& text, const QString& phrase) {
    const auto range = demoMarkRange(text, phrase);
    const qsizetype markStart = range ? range->first : -1;
    const qsizetype markEnd = range ? range->first + range->second : -1;
    std::vector<DemoMarkedWord> words;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char(' '), start);
        if (end < 0) {
            end = text.size();
        }
        DemoMarkedWord word;
        word.text = text.mid(start, end - start);
        // A word is marked when it overlaps the phrase; the mark spans the space after it when
        // the phrase goes on past it.
        word.marked = range && start < markEnd && end > markStart;
        word.joinsNext = word.marked && end < markEnd;
        word.last = end >= text.size();
        if (!word.text.isEmpty() || !word.last) {
            words.push_back(word);
        }
        start = end + 1;
    }
    if (!words.empty()) {
        words.back().last = true;
        words.back().joinsNext = false;
    }
    return words;
}

QVariantList DemoMarkedText::words(const QString& text, const QString& phrase) const {
    QVariantList list;
    for (const DemoMarkedWord& w : demoMarkedWords(text, phrase)) {
        list << QVariantMap{{QStringLiteral("text"), w.text},
                            {QStringLiteral("marked"), w.marked},
                            {QStringLiteral("joinsNext"), w.joinsNext},
                            {QStringLiteral("last"), w.last}};
    }
    return list;
}

} // namespace torvane::onboarding::demos

#include "moc_DemoMarkedText.cpp" // NOLINT(bugprone-suspicious-include)
