#include "Torvane/messages/StyledText.h"

#include <algorithm>
#include <cstring>

namespace torvane::messages {

namespace {

bool isParagraphEnd(QChar c) {
    return c == QLatin1Char('\n') || c == QChar::ParagraphSeparator;
}

} // namespace

void StyledText::Piece::mergeRuns() {
    std::vector<TextRun> merged;
    merged.reserve(runs.size());
    for (auto& run : runs) {
        if (!merged.empty() && merged.back().attributes == run.attributes) {
            merged.back().length += run.length;
        } else {
            merged.push_back(std::move(run));
        }
    }
    runs = std::move(merged);
}

StyledText::StyledText(QString text, TextAttributes attributes) {
    append(text, attributes);
}

const QString& StyledText::text() const {
    return frozen_.empty() ? last_.text : whole().text;
}

const std::vector<TextRun>& StyledText::runs() const {
    return frozen_.empty() ? last_.runs : whole().runs;
}

const StyledText::Whole& StyledText::whole() const {
    if (!whole_) {
        auto out = std::make_shared<Whole>();
        out->text.reserve(length_);
        for (std::size_t p = 0; p < pieceCount(); ++p) {
            out->text += piece(p).text;
        }
        forEachRun(0, length_, [&](int start, int end, const TextAttributes& attributes) {
            out->runs.push_back({start, end - start, attributes});
        });
        whole_ = std::move(out);
    }
    return *whole_;
}

std::size_t StyledText::footprint() const {
    std::size_t pieces = 0;
    std::size_t runs = 0;
    for (std::size_t p = 0; p < pieceCount(); ++p) {
        pieces += std::size_t(piece(p).text.size());
        runs += piece(p).runs.size();
    }
    const std::size_t wholeRuns = whole_ ? whole_->runs.size() : runs;
    return (pieces + std::size_t(length_)) * sizeof(QChar) + (runs + wholeRuns) * sizeof(TextRun);
}

void StyledText::append(const QString& text, const TextAttributes& attributes) {
    if (text.isEmpty()) {
        return;
    }
    whole_.reset();
    const int start = length_;
    const int size = int(text.size());
    last_.text += text;
    length_ += size;
    if (!last_.runs.empty() && last_.runs.back().attributes == attributes) {
        last_.runs.back().length += size;
    } else {
        last_.runs.push_back({start, size, attributes});
    }
    if (last_.text.size() >= pieceLength) {
        frozen_.push_back(std::make_shared<const Piece>(std::move(last_)));
        last_ = Piece{length_, {}, {}};
    }
}

void StyledText::append(const StyledText& other) {
    if (&other == this) {
        const StyledText copy = other;
        append(copy);
        return;
    }
    other.forEachRun(0, other.length(), [&](int start, int end, const TextAttributes& attributes) {
        append(other.textMid(start, end - start), attributes);
    });
}

std::size_t StyledText::pieceAt(int index) const {
    if (index >= last_.start) {
        return frozen_.size();
    }
    const auto it = std::upper_bound(
        frozen_.begin(), frozen_.end(), index,
        [](int i, const std::shared_ptr<const Piece>& piece) { return i < piece->start; });
    return it == frozen_.begin() ? 0 : std::size_t(it - frozen_.begin() - 1);
}

QStringView StyledText::segment(int index) const {
    const Piece& at = piece(pieceAt(index));
    return QStringView(at.text).mid(index - at.start);
}

std::size_t StyledText::runIndexAt(int index) const {
    const auto& all = runs();
    const auto it = std::upper_bound(all.begin(), all.end(), index,
                                     [](int i, const TextRun& run) { return i < run.start; });
    return it == all.begin() ? 0 : std::size_t(it - all.begin() - 1);
}

const TextAttributes* StyledText::attributesAt(int index) const {
    if (length_ == 0) {
        return nullptr;
    }
    index = std::clamp(index, 0, length_ - 1);
    const Piece& at = piece(pieceAt(index));
    const auto it = std::upper_bound(at.runs.begin(), at.runs.end(), index,
                                     [](int i, const TextRun& run) { return i < run.start; });
    return &(it == at.runs.begin() ? *it : *(it - 1)).attributes;
}

QString StyledText::textMid(int start, int length) const {
    start = std::clamp(start, 0, length_);
    const int end = std::clamp(start + std::max(length, 0), start, length_);
    QString out;
    for (int at = start; at < end;) {
        const QStringView part = segment(at).left(end - at);
        if (part.isEmpty()) {
            break;
        }
        if (out.isEmpty() && part.size() == end - start) {
            return part.toString();
        }
        out += part;
        at += int(part.size());
    }
    return out;
}

StyledText StyledText::mid(int start, int length) const {
    StyledText out;
    start = std::clamp(start, 0, length_);
    const int end = std::clamp(start + std::max(length, 0), start, length_);
    forEachRun(start, end, [&](int from, int to, const TextAttributes& attributes) {
        out.append(textMid(from, to - from), attributes);
    });
    return out;
}

StyledText StyledText::left(int length) const {
    length = std::clamp(length, 0, length_);
    if (length == length_) {
        return *this;
    }
    StyledText out;
    std::size_t p = 0;
    for (; p < frozen_.size() && frozen_[p]->end() <= length; ++p) {
        out.frozen_.push_back(frozen_[p]);
    }
    const Piece& cut = piece(p);
    out.last_.start = cut.start;
    out.last_.text = cut.text.left(length - cut.start);
    for (const auto& run : cut.runs) {
        if (run.start >= length) {
            break;
        }
        out.last_.runs.push_back(run);
        out.last_.runs.back().length = std::min(run.length, length - run.start);
    }
    out.length_ = length;
    return out;
}

void StyledText::replaceLastCharacter(QChar c) {
    if (length_ == 0) {
        return;
    }
    if (last_.text.isEmpty()) {
        // The last character is in a frozen piece, which other versions may share.
        last_ = *frozen_.back();
        frozen_.pop_back();
    }
    last_.text[last_.text.size() - 1] = c;
    whole_.reset();
}

std::vector<TextParagraph> StyledText::paragraphs(int from) const {
    std::vector<TextParagraph> out;
    int start = std::clamp(from, 0, length_);
    for (int at = start; at < length_;) {
        const QStringView part = segment(at);
        for (qsizetype i = 0; i < part.size(); ++i) {
            if (isParagraphEnd(part[i])) {
                const int end = at + int(i);
                out.push_back({start, end - start, true});
                start = end + 1;
            }
        }
        at += int(part.size());
    }
    out.push_back({start, length_ - start, false});
    return out;
}

int StyledText::paragraphStart(int index) const {
    int at = std::min(index, length_);
    while (at > 0) {
        const Piece& p = piece(pieceAt(at - 1));
        for (int i = at - 1; i >= p.start; --i) {
            if (isParagraphEnd(p.text[i - p.start])) {
                return i + 1;
            }
        }
        at = p.start;
    }
    return 0;
}

std::size_t StyledText::sharedPieces(const StyledText& a, const StyledText& b) {
    std::size_t i = 0;
    while (i < a.frozen_.size() && i < b.frozen_.size() && a.frozen_[i] == b.frozen_[i]) {
        ++i;
    }
    return i;
}

// [from, to) of both is equal, characters and attributes.
bool StyledText::sameRange(const StyledText& a, const StyledText& b, int from, int to) {
    for (int at = from; at < to;) {
        const QStringView x = a.segment(at);
        const QStringView y = b.segment(at);
        const qsizetype n = std::min({x.size(), y.size(), qsizetype(to - at)});
        if (n == 0 || std::memcmp(x.data(), y.data(), std::size_t(n) * sizeof(QChar)) != 0) {
            return false;
        }
        at += int(n);
    }
    // Walk both run lists over the range: every boundary inside it must agree, and so must the
    // attributes on each side (runs split where a piece ends are compared part by part).
    struct Walk {
        const StyledText& text;
        std::size_t piece;
        std::size_t run;

        Walk(const StyledText& t, int at)
            : text(t)
            , piece(t.pieceAt(at)) {
            const auto& runs = t.piece(piece).runs;
            const auto it = std::upper_bound(runs.begin(), runs.end(), at,
                                             [](int i, const TextRun& r) { return i < r.start; });
            run = it == runs.begin() ? 0 : std::size_t(it - runs.begin() - 1);
        }
        const TextRun& current() const { return text.piece(piece).runs[run]; }
        void next() {
            if (++run == text.piece(piece).runs.size()) {
                ++piece;
                run = 0;
            }
        }
    };
    Walk x(a, from);
    Walk y(b, from);
    for (int at = from; at < to;) {
        const TextRun& u = x.current();
        const TextRun& v = y.current();
        if (&u.attributes != &v.attributes && !(u.attributes == v.attributes)) {
            return false;
        }
        const int uEnd = u.start + u.length;
        const int vEnd = v.start + v.length;
        at = std::min(uEnd, vEnd);
        if (uEnd == at) {
            x.next();
        }
        if (vEnd == at) {
            y.next();
        }
    }
    return true;
}

bool operator==(const StyledText& a, const StyledText& b) {
    if (a.length_ != b.length_) {
        return false;
    }
    const std::size_t shared = StyledText::sharedPieces(a, b);
    return StyledText::sameRange(a, b, a.piece(shared).start, a.length_);
}

bool StyledText::samePrefix(const StyledText& a, const StyledText& b, int end) {
    if (end < 0 || end > a.length() || end > b.length()) {
        return false;
    }
    const std::size_t shared = sharedPieces(a, b);
    return sameRange(a, b, std::min(a.piece(shared).start, end), end);
}

int StyledText::commonPrefix(const StyledText& a, const StyledText& b) {
    const int shorter = std::min(a.length_, b.length_);
    int at = std::min(a.piece(sharedPieces(a, b)).start, shorter);
    // A block at a time, as two versions of a growing text share all but their end.
    while (at < shorter) {
        const QStringView x = a.segment(at);
        const QStringView y = b.segment(at);
        const qsizetype n = std::min({x.size(), y.size(), qsizetype(shorter - at)});
        if (std::memcmp(x.data(), y.data(), std::size_t(n) * sizeof(QChar)) == 0) {
            at += int(n);
            continue;
        }
        qsizetype i = 0;
        while (x[i] == y[i]) {
            ++i;
        }
        return at + int(i);
    }
    return shorter;
}

} // namespace torvane::messages
