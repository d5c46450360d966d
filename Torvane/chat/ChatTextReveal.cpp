#include "Torvane/chat/ChatTextReveal.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace torvane::chat {

namespace {

std::vector<QString> clusters(const QString& text) {
    std::vector<QString> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const auto end = finder.position();
        out.push_back(text.mid(start, end - start));
        start = end;
    }
    return out;
}

char32_t first(const QString& cluster) {
    const auto ucs = cluster.toUcs4();
    return ucs.isEmpty() ? 0 : ucs.front();
}

bool isSpace(const QString& c) {
    return QChar::isSpace(first(c));
}
bool isLetterOrNumber(const QString& c) {
    return QChar::isLetterOrNumber(first(c));
}

QString join(const std::vector<QString>& cs, std::size_t from = 0,
             std::size_t to = std::size_t(-1)) {
    QString out;
    to = std::min(to, cs.size());
    for (std::size_t i = from; i < to; ++i) {
        out += cs[i];
    }
    return out;
}

std::optional<std::size_t> find(const std::vector<QString>& cs, const QString& what,
                                std::size_t from = 0) {
    for (std::size_t i = from; i < cs.size(); ++i) {
        if (cs[i] == what) {
            return i;
        }
    }
    return std::nullopt;
}

// The last line with an unfinished link reduced to its words.
void closeLink(std::vector<QString>& line) {
    std::optional<std::size_t> open;
    for (std::size_t i = line.size(); i-- > 0;) {
        if (line[i] == u"[") {
            open = i;
            break;
        }
    }
    if (!open) {
        return;
    }
    const std::size_t cut = (*open > 0 && line[*open - 1] == u"!") ? *open - 1 : *open;
    const std::vector<QString> inner(line.begin() + std::ptrdiff_t(*open + 1), line.end());
    std::vector<QString> keep;
    const auto close = find(inner, QStringLiteral("]"));
    if (!close) {
        keep = inner;
    } else if (*close + 1 == inner.size()) {
        keep.assign(inner.begin(), inner.begin() + std::ptrdiff_t(*close));
    } else if (inner[*close + 1] == u"(" && !find(inner, QStringLiteral(")"), *close + 1)) {
        keep.assign(inner.begin(), inner.begin() + std::ptrdiff_t(*close));
    } else {
        return;
    }
    line.resize(cut);
    line.insert(line.end(), keep.begin(), keep.end());
}

struct Mark {
    QString text;
    std::size_t after = 0; // the position just after the mark
};

// Removes the mark and every mark above it when it is open; opens it when not.
void toggle(std::vector<Mark>& stack, const QString& mark, std::size_t after) {
    for (std::size_t i = stack.size(); i-- > 0;) {
        if (stack[i].text == mark) {
            stack.resize(i);
            return;
        }
    }
    stack.push_back({mark, after});
}

bool holds(const std::vector<Mark>& stack, const QString& mark) {
    return std::ranges::any_of(stack, [&](const Mark& m) { return m.text == mark; });
}

} // namespace

QString closingMarkup(const QString& text) {
    if (text.count(QStringLiteral("```")) % 2 == 1) {
        return text;
    }
    const auto newline = text.lastIndexOf(u'\n');
    const QString head = newline < 0 ? QString() : text.left(newline + 1);
    auto line = clusters(newline < 0 ? text : text.mid(newline + 1));
    const auto originalLength = line.size();

    closeLink(line);

    const QString tick = QStringLiteral("`");
    const QString star = QStringLiteral("*");
    const QString stars = QStringLiteral("**");
    std::vector<Mark> stack;
    std::size_t i = 0;
    while (i < line.size()) {
        const auto& c = line[i];
        if (c == tick) {
            toggle(stack, tick, i + 1);
            ++i;
            continue;
        }
        if ((!stack.empty() && stack.back().text == tick) || c != star) {
            ++i;
            continue;
        }
        if (i + 1 < line.size() && line[i + 1] == star) {
            toggle(stack, stars, i + 2);
            i += 2;
            continue;
        }
        if (holds(stack, star)) {
            if (i > 0 && !isSpace(line[i - 1])) {
                toggle(stack, star, i + 1);
            }
        } else if (i + 1 == line.size()) {
            line.pop_back();
            continue;
        } else if (isSpace(line[i + 1])) {
            // a list bullet or a lone asterisk
        } else if (i == 0 || !isLetterOrNumber(line[i - 1])) {
            stack.push_back({star, i + 1});
        }
        ++i;
    }

    while (!stack.empty() && stack.back().after == line.size()) {
        const auto length = std::size_t(stack.back().text.size());
        line.resize(line.size() - std::min(length, line.size()));
        stack.pop_back();
    }
    if (stack.empty() && line.size() == originalLength) {
        return text;
    }
    QString closers;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        closers += it->text;
    }
    std::size_t at = 0;
    for (std::size_t k = line.size(); k-- > 0;) {
        if (!isSpace(line[k])) {
            at = k + 1;
            break;
        }
    }
    return head + join(line, 0, at) + closers + join(line, at);
}

int characterCount(const QString& text) {
    int n = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1) {
        ++n;
    }
    return n;
}

QString characterPrefix(const QString& text, int count) {
    if (count <= 0) {
        return {};
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() != -1) {
        if (++n == count) {
            return text.left(finder.position());
        }
    }
    return text;
}

int revealStep(int shown, int count) {
    const int step = std::max((count - shown) / 5, 2);
    return std::min(shown + step, count);
}

ChatTextReveal::ChatTextReveal(QObject* parent)
    : ChatTextReveal(std::make_shared<runtime::SystemTimerSource>(), parent) {}

ChatTextReveal::ChatTextReveal(std::shared_ptr<runtime::TimerSource> timers, QObject* parent)
    : QObject(parent)
    , timers_(std::move(timers)) {}

ChatTextReveal::~ChatTextReveal() {
    if (timer_) {
        timers_->cancel(*timer_);
    }
}

void ChatTextReveal::setText(const QString& text) {
    if (hasText_ && text == text_) {
        return;
    }
    text_ = text;
    count_ = characterCount(text);
    if (!hasText_) {
        // A text shown for the first time shows whole.
        hasText_ = true;
        shown_ = count_;
    } else if (count_ < shown_) {
        setShown(count_);
    }
    emit textChanged();
    update();
}

void ChatTextReveal::setWriting(bool writing) {
    if (writing == writing_) {
        return;
    }
    writing_ = writing;
    emit isWritingChanged();
    update();
}

void ChatTextReveal::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) {
        return;
    }
    reduceMotion_ = reduce;
    emit reduceMotionChanged();
    update();
}

void ChatTextReveal::setShown(int shown) {
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    emit shownChanged();
}

void ChatTextReveal::update() {
    const bool catchingUp = writing_ && !reduceMotion_ && shown_ < count_;
    QString next;
    if (!writing_) {
        next = text_;
    } else if (catchingUp) {
        next = closingMarkup(characterPrefix(text_, shown_));
    } else {
        next = closingMarkup(text_);
    }
    if (catchingUp) {
        schedule();
    } else {
        if (timer_) {
            timers_->cancel(*timer_);
            timer_.reset();
        }
        // Outside the catch-up the whole text is shown.
        setShown(count_);
    }
    if (next != displayed_) {
        displayed_ = next;
        emit displayedChanged();
    }
}

void ChatTextReveal::schedule() {
    if (timer_) {
        return;
    }
    timer_ = timers_->start(tick, [this] {
        timer_.reset();
        setShown(revealStep(shown_, count_));
        update();
    });
}

} // namespace torvane::chat

#include "moc_ChatTextReveal.cpp" // NOLINT(bugprone-suspicious-include)
