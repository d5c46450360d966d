#include "Torvane/onboarding/demos/DemoMarkedText.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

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

void DemoMarkedText::setDocument(QQuickTextDocument* document) {
    if (document == document_) {
        return;
    }
    document_ = document;
    emit changed();
    apply();
}

void DemoMarkedText::setPhrase(const QString& phrase) {
    if (phrase == phrase_) {
        return;
    }
    phrase_ = phrase;
    emit changed();
    apply();
}

void DemoMarkedText::setAmount(double amount) {
    amount = std::clamp(amount, 0.0, 1.0);
    if (amount == amount_) {
        return;
    }
    amount_ = amount;
    emit changed();
    apply();
}

void DemoMarkedText::setTextColor(const QColor& color) {
    if (color == textColor_) {
        return;
    }
    textColor_ = color;
    emit changed();
    apply();
}

void DemoMarkedText::setMarkColor(const QColor& color) {
    if (color == markColor_) {
        return;
    }
    markColor_ = color;
    emit changed();
    apply();
}

void DemoMarkedText::apply() {
    QTextDocument* doc = document_ ? document_->textDocument() : nullptr;
    if (!doc) {
        return;
    }
    const QString text = doc->toPlainText();
    const auto range = demoMarkRange(text, phrase_);
    // Everything back to the text's own colour first, so a moved or dropped mark leaves nothing.
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setForeground(textColor_);
    plain.clearBackground();
    all.setCharFormat(plain);

    const int start = range && amount_ > 0 ? static_cast<int>(range->first) : -1;
    if (start >= 0) {
        const double a = amount_;
        QColor fore = textColor_;
        fore.setRgbF(
            static_cast<float>(textColor_.redF() + (markColor_.redF() - textColor_.redF()) * a),
            static_cast<float>(textColor_.greenF() +
                               (markColor_.greenF() - textColor_.greenF()) * a),
            static_cast<float>(textColor_.blueF() + (markColor_.blueF() - textColor_.blueF()) * a),
            static_cast<float>(textColor_.alphaF() +
                               (markColor_.alphaF() - textColor_.alphaF()) * a));
        QColor back = markColor_;
        back.setAlphaF(static_cast<float>(backgroundOpacity * a));
        QTextCursor mark(doc);
        mark.setPosition(start);
        mark.setPosition(start + static_cast<int>(range->second), QTextCursor::KeepAnchor);
        QTextCharFormat marked;
        marked.setForeground(fore);
        marked.setBackground(back);
        mark.mergeCharFormat(marked);
    }
    if (start != markStart_) {
        markStart_ = start;
    }
    emit applied();
}

} // namespace torvane::onboarding::demos
