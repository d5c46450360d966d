#include "Torvane/onboarding/showme/TourNote.h"

#include "Torvane/insitu/reading/InSituCharacters.h"
#include "Torvane/messages/MarkdownText.h"
#include "Torvane/messages/MessageDocument.h"
#include "Torvane/onboarding/showme/DocsLook.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace torvane::onboarding::showme {

namespace {

QString utf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The named font at a size in points (one point a pixel at zoom 1), or the system font of
// that size when the family is missing (fontconfig serves "Arial" as its metric twin).
QFont named(const QString& family, int size, bool bold) {
    QFont font(family);
    font.setPixelSize(size);
    font.setBold(bold);
    const QString served = QFontInfo(font).family();
    if (served.compare(family, Qt::CaseInsensitive) != 0 &&
        served.compare(QStringLiteral("Liberation Sans"), Qt::CaseInsensitive) != 0) {
        QFont system;
        system.setPixelSize(size);
        system.setBold(bold);
        return system;
    }
    return font;
}

// The renderer counts in typographic points.
messages::FontFace faceOf(const QFont& font) {
    return messages::FontFace{font.family(),
                              font.pixelSize() / messages::MessageDocument::pixelsPerPoint(),
                              font.bold(), font.italic(), false};
}

std::vector<int> boundariesOf(const QString& text) {
    std::vector<int> out{0};
    for (const auto end : insitu::characters::boundaries(text)) {
        out.push_back(static_cast<int>(end));
    }
    return out;
}

TourNote::Text build() {
    TourNote::Text t;
    t.source = {
        QStringLiteral("Hi from Torvane \U0001F44B"),
        QString(),
        QStringLiteral("Torvane can use your computer like you. As time goes on, Torvane learns "
                       "more, so you can start giving Torvane *very* vague tasks! It learns from "
                       "how you do things, so it'll do it how you like doing it."),
        QString(),
        QStringLiteral("So you can ask it to do things like:"),
    };
    for (const auto example : TourNote::examples) {
        t.source.push_back(QStringLiteral("\u201C") + utf8(example) + QStringLiteral("\u201D"));
    }
    t.source.push_back(QString());
    t.source.push_back(QStringLiteral(
        "You can also select ANY text on a screen and hand it off to Torvane too. Your boss is "
        "about to leave you a comment on the side. **Try selecting it when it comes in!**"));

    const auto body = faceOf(TourNote::font());
    const auto title = faceOf(TourNote::titleFont());
    const int count = static_cast<int>(t.source.size());
    for (int i = 0; i < count; ++i) {
        const auto& line = t.source[std::size_t(i)];
        // The app's one renderer; an empty line is no paragraph at all.
        messages::StyledText styled =
            line.isEmpty() ? messages::StyledText()
                           : messages::MarkdownText::parse(line, i == 0 ? title : body);
        t.boundaries.push_back(boundariesOf(styled.text()));
        t.lines.push_back(std::move(styled));
        if (line.startsWith(QStringLiteral("Torvane can use your computer"))) {
            t.readingPauses.insert(i);
        }
        if (line.startsWith(QChar(0x201C))) {
            t.exampleLines.insert(i);
        }
    }
    t.halfwayLine = t.exampleLines.empty() ? count - 1 : *t.exampleLines.rbegin();
    const QString handOffLine =
        QStringLiteral("You can also select ANY text on a screen and hand it off to Torvane too.");
    t.commentLine = count - 1;
    for (int i = 0; i < count; ++i) {
        if (t.source[std::size_t(i)].startsWith(handOffLine)) {
            t.commentLine = i;
            break;
        }
    }
    int total = 0;
    for (int i = 0; i < count; ++i) {
        total += static_cast<int>(t.boundaries[std::size_t(i)].size()) - 1;
        if (i == t.halfwayLine) {
            t.halfway = total + t.halfwayLine;
        }
    }
    t.length = total + std::max(0, count - 1);

    t.targetLine = QStringLiteral("What did you get done this week?");
    t.targetBoundaries = boundariesOf(t.targetLine);
    const int characters = static_cast<int>(t.targetBoundaries.size()) - 1;
    const QStringList words = t.targetLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    t.firstWordEnd = words.isEmpty() ? 0 : insitu::characters::count(words.front());
    t.lastWordStart =
        words.isEmpty() ? characters : characters - insitu::characters::count(words.back());
    t.edges = TourNote::edgesOf(t.targetLine, TourNote::font());
    const QFontMetricsF metrics(TourNote::font());
    t.lineSpacing = TourNote::lineHeight - metrics.lineSpacing();
    return t;
}

} // namespace

const TourNote::Text& TourNote::text() {
    static const Text t = build();
    return t;
}

QFont TourNote::font() {
    static const QFont f = named(QStringLiteral("Arial"), 14, false);
    return f;
}

QFont TourNote::titleFont() {
    static const QFont f = named(QStringLiteral("Arial"), 24, false);
    return f;
}

QFont TourNote::nameFont() {
    static const QFont f = named(QStringLiteral("Arial"), 14, true);
    return f;
}

std::vector<double> TourNote::edgesOf(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    std::vector<double> out;
    for (const int end : boundariesOf(text)) {
        out.push_back(end == 0 ? 0.0 : metrics.horizontalAdvance(text.left(end)));
    }
    return out;
}

double TourNote::delayAfter(const QString& character, const std::function<double()>& uniform) {
    // From about 8.9 to about 19.8 ms, longer after spaces and punctuation, with an occasional
    // hesitation about one character in fifty.
    double d = 0.0133 * std::exp(-0.4 + 0.8 * uniform());
    if (character == QStringLiteral(" ")) {
        d += 0.006;
    } else if (character.size() == 1 && QStringLiteral(",;:").contains(character)) {
        d += 0.026;
    } else if (character.size() == 1 && QStringLiteral(".!?").contains(character)) {
        d += 0.045;
    }
    if (uniform() < 0.02) {
        d += 0.038;
    }
    return d;
}

bool TourNote::caretOn(double elapsed) {
    if (elapsed < 0.5) {
        return true;
    }
    return static_cast<long long>(std::floor((elapsed - 0.5) / 0.53)) % 2 == 1;
}

TourNote::TourNote(Dependencies deps, QObject* parent)
    : QObject(parent)
    , deps_(std::move(deps)) {
    if (!deps_.random) {
        auto engine = std::make_shared<std::mt19937>(std::random_device{}());
        deps_.random = [engine] {
            return std::uniform_real_distribution<double>(0.0, 1.0)(*engine);
        };
    }
    for (auto signal : {&TourNote::sizeChanged, &TourNote::commentsOpenChanged}) {
        connect(this, signal, this, &TourNote::layoutChanged);
    }
    for (auto signal :
         {&TourNote::layoutChanged, &TourNote::selectionChanged, &TourNote::targetTopChanged,
          &TourNote::typedChanged, &TourNote::openedChanged, &TourNote::lineFramesChanged}) {
        connect(this, signal, this, &TourNote::placeFace);
    }
    placeFace();
}

TourNote::~TourNote() = default;

double TourNote::uniform() {
    return deps_.random();
}

double TourNote::clockNow() const {
    return std::chrono::duration<double>(deps_.timers->clock()).count();
}

// ---- setters: each tells only a real change ----

#define TOURNOTE_SET(member, value, signal)                                                        \
    if ((member) == (value)) {                                                                     \
        return;                                                                                    \
    }                                                                                              \
    (member) = (value);                                                                            \
    emit signal();

void TourNote::setSize(QSizeF size) {
    TOURNOTE_SET(size_, size, sizeChanged)
}
void TourNote::setCommentsOpen(bool open) {
    TOURNOTE_SET(commentsOpen_, open, commentsOpenChanged)
}
void TourNote::setCommentIn(bool in) {
    TOURNOTE_SET(commentIn_, in, commentInChanged)
}
void TourNote::setTyped(int typed) {
    TOURNOTE_SET(typed_, typed, typedChanged)
}
void TourNote::setIsTyping(bool typing) {
    TOURNOTE_SET(isTyping_, typing, isTypingChanged)
}
void TourNote::setLastKeyAt(double at) {
    TOURNOTE_SET(lastKeyAt_, at, lastKeyAtChanged)
}
void TourNote::setTouched(bool touched) {
    TOURNOTE_SET(touched_, touched, touchedChanged)
}
void TourNote::setAwaitsContinue(bool awaits) {
    TOURNOTE_SET(awaitsContinue_, awaits, awaitsContinueChanged)
}
void TourNote::setSelection(std::optional<std::pair<int, int>> selection) {
    TOURNOTE_SET(selection_, selection, selectionChanged)
}
void TourNote::setSelectableSince(std::optional<double> since) {
    TOURNOTE_SET(selectableSince_, since, selectableSinceChanged)
}
void TourNote::setCommentTop(double top) {
    TOURNOTE_SET(commentTop_, top, commentTopChanged)
}
void TourNote::setTargetTop(double top) {
    TOURNOTE_SET(targetTop_, top, targetTopChanged)
}
void TourNote::setFaceShown(bool shown) {
    TOURNOTE_SET(faceShown_, shown, faceShownChanged)
}
void TourNote::setFacePressed(bool pressed) {
    TOURNOTE_SET(facePressed_, pressed, facePressedChanged)
}
void TourNote::setFaceLean(double lean) {
    TOURNOTE_SET(faceLean_, lean, faceLeanChanged)
}
void TourNote::setOpened(bool opened) {
    TOURNOTE_SET(opened_, opened, openedChanged)
}

#undef TOURNOTE_SET

void TourNote::setSelectable(bool selectable) {
    if (selectable == selectable_) {
        return;
    }
    selectable_ = selectable;
    emit selectableChanged();
    setSelectableSince(selectable ? std::optional<double>(clockNow()) : std::nullopt);
}

void TourNote::setLineFrame(int index, QRectF frame) {
    const auto found = lineFrames_.find(index);
    if (found == lineFrames_.end() || found->second != frame) {
        lineFrames_[index] = frame;
        emit lineFramesChanged();
    }
    if (index == text().commentLine) {
        setCommentTop(frame.top());
    }
}

double TourNote::halfwayBottom() const {
    const auto found = lineFrames_.find(text().halfwayLine);
    return found == lineFrames_.end() ? 0 : found->second.bottom();
}

// ---- derived ----

double TourNote::pageWidth() const {
    return std::min(size_.width() - 2 * sideRoom - commentGap - commentWidth, maxPageWidth);
}

double TourNote::pageX() const {
    return (size_.width() - pageWidth() - (commentsOpen_ ? commentWidth + commentGap : 0)) * 0.5;
}

std::vector<double> TourNote::stops() const {
    std::vector<double> out;
    const double x = targetX();
    for (const double edge : text().edges) {
        out.push_back(edge + x);
    }
    return out;
}

QVariantList TourNote::stopList() const {
    QVariantList out;
    for (const double s : stops()) {
        out.push_back(s);
    }
    return out;
}

int TourNote::currentLine() const {
    const auto& t = text();
    int r = typed_;
    int current = 0;
    for (int i = 0; i < static_cast<int>(t.lines.size()) && r > 0; ++i) {
        const int count = static_cast<int>(t.boundaries[std::size_t(i)].size()) - 1;
        if (count > 0) {
            current = i;
        }
        r = std::max(0, r - count - 1);
    }
    return current;
}

std::vector<QString> TourNote::shown() const {
    const auto& t = text();
    std::vector<QString> out;
    int r = typed_;
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
        const int count = static_cast<int>(t.boundaries[i].size()) - 1;
        const int n = std::min(count, r);
        out.push_back(t.lines[i].text().left(t.boundaries[i][std::size_t(n)]));
        r = std::max(0, r - count - 1);
    }
    return out;
}

QVariant TourNote::shownLine(int index, bool caret) const {
    const auto& t = text();
    if (index < 0 || index >= static_cast<int>(t.lines.size())) {
        return {};
    }
    int r = typed_;
    for (int i = 0; i < index; ++i) {
        r = std::max(0, r - (static_cast<int>(t.boundaries[std::size_t(i)].size()) - 1) - 1);
    }
    const auto& bounds = t.boundaries[std::size_t(index)];
    const int n = std::min(static_cast<int>(bounds.size()) - 1, r);
    messages::StyledText out = t.lines[std::size_t(index)].left(bounds[std::size_t(n)]);
    messages::TextAttributes attributes;
    attributes.font = faceOf(index == 0 ? titleFont() : font());
    // The caret keeps its width while clear, so the line never shifts.
    attributes.foreground.custom = caret ? DocsLook::text() : QColor(Qt::transparent);
    out.append(QStringLiteral("|"), attributes);
    return QVariant::fromValue(out);
}

QVariant TourNote::targetStyled() const {
    messages::TextAttributes attributes;
    attributes.font = faceOf(font());
    return QVariant::fromValue(messages::StyledText(text().targetLine, attributes));
}

bool TourNote::caretShows(int index, double now) const {
    return isTyping_ && index == currentLine() && caretOn(now - lastKeyAt_);
}

QPointF TourNote::faceAfter(int index) const {
    const auto s = stops();
    const auto i = std::clamp<std::size_t>(std::size_t(std::max(index, 0)), 0, s.size() - 1);
    return {s[i] + 24, targetTop_ + 9.5};
}

QPointF TourNote::face() const {
    return faceAfter(selection_ ? selection_->second : clickRange().second);
}

QPointF TourNote::facePoint() const {
    const int line = currentLine();
    const auto found = lineFrames_.find(line);
    if (!opened_ || found == lineFrames_.end()) {
        return {size_.width() / 2, size_.height() / 2};
    }
    const QRectF& frame = found->second;
    const double y = line == 0 ? frame.bottom() - frame.height() / 2 : frame.bottom() - 9.5;
    return {pageX() + margin - 26, y};
}

void TourNote::placeFace() {
    const auto f = face();
    if (f != face_) {
        face_ = f;
        emit faceChanged();
    }
    const auto p = facePoint();
    if (p != facePoint_) {
        facePoint_ = p;
        emit facePointChanged();
    }
}

int TourNote::indexAt(double x) const {
    const auto s = stops();
    if (s.size() < 2) {
        return 0;
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (std::abs(s[i] - x) < std::abs(s[best] - x)) {
            best = i;
        }
    }
    return static_cast<int>(best);
}

// ---- operations ----

void TourNote::reset() {
    setTyped(0);
    setIsTyping(false);
    setSelectable(false);
    setTouched(false);
    setSelection(std::nullopt);
    setAwaitsContinue(false);
    setCommentsOpen(false);
    setCommentIn(false);
    setFaceShown(false);
    setFacePressed(false);
    setFaceLean(0);
    setOpened(false);
    dragStart_.reset();
}

QCoro::Task<bool> TourNote::type(int target, demos::DemoRun& run) {
    const auto& t = text();
    setIsTyping(true);
    int p = 0;
    const int lines = static_cast<int>(t.lines.size());
    try {
        for (int k = 0; k < lines; ++k) {
            const auto& bounds = t.boundaries[std::size_t(k)];
            const QString& line = t.lines[std::size_t(k)].text();
            const int count = static_cast<int>(bounds.size()) - 1;
            // The line's pauses are drawn just before its first character.
            std::vector<double> pauses;
            pauses.reserve(std::size_t(count) + 1);
            for (int c = 0; c < count; ++c) {
                const QString character = line.mid(
                    bounds[std::size_t(c)], bounds[std::size_t(c) + 1] - bounds[std::size_t(c)]);
                pauses.push_back(delayAfter(character, deps_.random));
            }
            if (k != lines - 1) {
                if (t.readingPauses.contains(k)) {
                    pauses.push_back(1.5);
                } else if (t.exampleLines.contains(k)) {
                    pauses.push_back(examplePause);
                } else if (count == 0) {
                    pauses.push_back(0.021);
                } else {
                    pauses.push_back(0.053 + (0.091 - 0.053) * uniform());
                }
            }
            for (const double d : pauses) {
                ++p;
                if (p <= typed_) {
                    continue;
                }
                if (p > target) {
                    setIsTyping(false);
                    co_return true;
                }
                run.check();
                setTyped(p);
                setLastKeyAt(clockNow());
                co_await run.pause(d);
            }
        }
    } catch (const demos::DemoCancelled&) {
        setIsTyping(false);
        co_return false;
    }
    setIsTyping(false);
    co_return !run.stopped();
}

void TourNote::drag(double from, double to) {
    if (!selectable_) {
        return;
    }
    setTouched(true);
    if (!dragStart_) {
        dragStart_ = indexAt(from);
    }
    const int start = *dragStart_;
    const int end = indexAt(to);
    setSelection(start == end
                     ? std::nullopt
                     : std::optional(std::pair{std::min(start, end), std::max(start, end)}));
    // Every update takes an earlier offer back.
    if (onDeselected) {
        onDeselected();
    }
}

void TourNote::letGo() {
    dragStart_.reset();
    if (!selectable_) {
        return;
    }
    const auto& t = text();
    if (selection_ && selection_->first < t.firstWordEnd && selection_->second > t.lastWordStart) {
        const auto range = clickRange();
        setSelection(range);
        if (onSelected) {
            const int from = t.targetBoundaries[std::size_t(range.first)];
            const int to = t.targetBoundaries[std::size_t(range.second)];
            onSelected(t.targetLine.mid(from, to - from), range.second);
        }
        return;
    }
    setSelection(std::nullopt);
    setTouched(false);
    setSelectableSince(clockNow());
}

void TourNote::pressContinue() {
    if (onContinue) {
        onContinue();
    }
}

} // namespace torvane::onboarding::showme

#include "moc_TourNote.cpp" // NOLINT(bugprone-suspicious-include)
