#pragma once
// The text of a reply while the agent writes it: newly arrived characters are revealed in quick
// steps that catch up with the text, and the Markdown of the last line is completed so that a
// half-written bold run, code span or link never shows its raw marks.
//
// Characters are user-perceived characters (grapheme clusters) throughout.
//
// GUI thread only (the object); the free functions are pure.

#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

namespace torvane::chat {

// The text with the Markdown of its last line completed: an unfinished link keeps only its
// words, open emphasis and code marks are closed before any trailing white space, and marks with
// nothing written after them yet are dropped. Inside an open code fence nothing is changed.
QString closingMarkup(const QString& text);

// The number of grapheme clusters of the text.
int characterCount(const QString& text);
// The first `count` grapheme clusters of the text.
QString characterPrefix(const QString& text, int count);

// One step of the catch-up: a fifth of what is still hidden, at least two characters, never past
// `count`.
int revealStep(int shown, int count);

// The reveal of one message's text. `shown` starts at the whole text when the text is first set
// and follows the text afterwards: a longer text is revealed one step every `tick`, a shorter
// one drops `shown` at once.
class ChatTextReveal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool isWriting READ isWriting WRITE setWriting NOTIFY isWritingChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(int shown READ shown NOTIFY shownChanged)
    // What the text view shows.
    Q_PROPERTY(QString displayed READ displayed NOTIFY displayedChanged)

public:
    static constexpr std::chrono::milliseconds tick{30};

    explicit ChatTextReveal(QObject* parent = nullptr);
    ChatTextReveal(std::shared_ptr<runtime::TimerSource> timers, QObject* parent = nullptr);
    ~ChatTextReveal() override;

    const QString& text() const { return text_; }
    void setText(const QString& text);
    bool isWriting() const { return writing_; }
    void setWriting(bool writing);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    int shown() const { return shown_; }
    const QString& displayed() const { return displayed_; }

signals:
    void textChanged();
    void isWritingChanged();
    void reduceMotionChanged();
    void shownChanged();
    void displayedChanged();

private:
    // Restarts the reveal after a change of what it depends on, and recomputes the display.
    void update();
    void schedule();
    void setShown(int shown);

    std::shared_ptr<runtime::TimerSource> timers_;
    QString text_;
    int count_ = 0;
    bool hasText_ = false;
    bool writing_ = false;
    bool reduceMotion_ = false;
    int shown_ = 0;
    QString displayed_;
    std::optional<runtime::TimerSource::TimerId> timer_;
};

} // namespace torvane::chat
