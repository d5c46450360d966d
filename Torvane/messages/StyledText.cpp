#include "Torvane/messages/StyledText.h"

#include <algorithm>

namespace torvane::messages {

namespace {

bool isParagraphEnd(QChar c) {
    return c == QLatin1Char('\n') || c == QChar::ParagraphSeparator;
}

} // namespace

StyledText::StyledText(QString text, TextAttributes attributes) {
    append(text, attributes);
}

void StyledText::append(const QString& text, const TextAttributes& attributes) {
    if (text.isEmpty()) {
        return;
    }
    const int start = length();
    text_ += text;
    if (!runs_.empty() && runs_.back().attributes == attributes) {
        runs_.back().length += int(text.size());
        return;
    }
    runs_.push_back({start, int(text.size()), attributes});
}

void StyledText::append(const StyledText& other) {
    for (const auto& run : other.runs_) {
        append(other.text_.mid(run.start, run.length), run.attributes);
    }
}

std::size_t StyledText::runIndexAt(int index) const {
    const auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                                     [](int i, const TextRun& run) { return i < run.start; });
    return it == runs_.begin() ? 0 : std::size_t(it - runs_.begin() - 1);
}

const TextAttributes* StyledText::attributesAt(int index) const {
    if (runs_.empty()) {
        return nullptr;
    }
    return &runs_[runIndexAt(std::clamp(index, 0, length() - 1))].attributes;
}

StyledText StyledText::mid(int start, int length) const {
    StyledText out;
    start = std::clamp(start, 0, this->length());
    const int end = std::clamp(start + std::max(length, 0), start, this->length());
    if (start == end) {
        return out;
    }
    for (std::size_t i = runIndexAt(start); i < runs_.size() && runs_[i].start < end; ++i) {
        const auto& run = runs_[i];
        const int from = std::max(run.start, start);
        const int to = std::min(run.start + run.length, end);
        out.append(text_.mid(from, to - from), run.attributes);
    }
    return out;
}

StyledText StyledText::left(int length) const {
    StyledText out;
    length = std::clamp(length, 0, this->length());
    if (length == 0) {
        return out;
    }
    out.text_ = text_.left(length);
    const std::size_t last = runIndexAt(length - 1);
    out.runs_.assign(runs_.begin(), runs_.begin() + std::ptrdiff_t(last) + 1);
    out.runs_.back().length = length - out.runs_.back().start;
    return out;
}

void StyledText::replaceLastCharacter(QChar c) {
    if (!text_.isEmpty()) {
        text_[text_.size() - 1] = c;
    }
}

void StyledText::mergeRuns() {
    std::vector<TextRun> merged;
    merged.reserve(runs_.size());
    for (auto& run : runs_) {
        if (!merged.empty() && merged.back().attributes == run.attributes) {
            merged.back().length += run.length;
        } else {
            merged.push_back(std::move(run));
        }
    }
    runs_ = std::move(merged);
}

std::vector<TextParagraph> StyledText::paragraphs(int from) const {
    std::vector<TextParagraph> out;
    int start = std::clamp(from, 0, length());
    for (int i = start; i < length(); ++i) {
        if (isParagraphEnd(text_[i])) {
            out.push_back({start, i - start, true});
            start = i + 1;
        }
    }
    out.push_back({start, length() - start, false});
    return out;
}

int StyledText::paragraphStart(int index) const {
    for (int i = std::min(index, length()) - 1; i >= 0; --i) {
        if (isParagraphEnd(text_[i])) {
            return i + 1;
        }
    }
    return 0;
}

bool operator==(const StyledText& a, const StyledText& b) {
    if (a.text_ != b.text_ || a.runs_.size() != b.runs_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.runs_.size(); ++i) {
        if (a.runs_[i].start != b.runs_[i].start || a.runs_[i].length != b.runs_[i].length ||
            !(a.runs_[i].attributes == b.runs_[i].attributes)) {
            return false;
        }
    }
    return true;
}

bool StyledText::samePrefix(const StyledText& a, const StyledText& b, int end) {
    if (end > a.length() || end > b.length() ||
        QStringView(a.text_).left(end) != QStringView(b.text_).left(end)) {
        return false;
    }
    // Walk both run lists over [0, end): every boundary inside it must agree, and so must the
    // attributes on each side.
    std::size_t i = 0;
    std::size_t j = 0;
    int at = 0;
    while (at < end) {
        if (i >= a.runs_.size() || j >= b.runs_.size() ||
            !(a.runs_[i].attributes == b.runs_[j].attributes)) {
            return false;
        }
        const int aEnd = a.runs_[i].start + a.runs_[i].length;
        const int bEnd = b.runs_[j].start + b.runs_[j].length;
        at = std::min(aEnd, bEnd);
        if (aEnd == at) {
            ++i;
        }
        if (bEnd == at) {
            ++j;
        }
    }
    return true;
}

} // namespace torvane::messages
