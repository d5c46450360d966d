#include "internal/wire/JsonMembers.h"

#include "internal/wire/Error.h"
#include "internal/wire/Json.h"

namespace torvane::wire {

namespace {

constexpr std::size_t kMaxDepth = 1024;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes a number or a literal is spelled with.
bool isBare(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' ||
           c == '-' || c == '.';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

JsonTopLevelWalk walked(std::string_view text, std::optional<std::string> key) {
    JsonTopLevelWalk walk(std::move(key));
    walk.feed(text);
    if (!walk.finish()) {
        throw Error("invalid JSON text: its members cannot be found");
    }
    return walk;
}

} // namespace

JsonTopLevelWalk::JsonTopLevelWalk(std::optional<std::string> key, std::size_t keepBytes,
                                   bool lastOnly)
    : key_(std::move(key))
    , keep_(keepBytes)
    , lastOnly_(lastOnly) {}

void JsonTopLevelWalk::feed(std::string_view piece) {
    std::size_t i = 0;
    while (i < piece.size() && !failed_) {
        if (state_ == State::String && (!inKey_ || stack_.size() != 1)) {
            // The inside of a string runs to its next quote or backslash; only the keys of the
            // outermost object are decoded.
            std::size_t j = i;
            while (j < piece.size() && piece[j] != '"' && piece[j] != '\\') {
                ++j;
            }
            if (j > i) {
                if (watching_ && wanted_ && keep_ > 0) {
                    const std::size_t room =
                        current_.text.size() < keep_ ? keep_ - current_.text.size() : 0;
                    current_.text.append(piece.substr(i, std::min(room, j - i)));
                    current_.kept = current_.kept && j - i <= room;
                }
                offset_ += j - i;
                i = j;
                continue;
            }
        }
        step(piece[i]);
        ++offset_;
        ++i;
    }
}

bool JsonTopLevelWalk::finish() {
    return !failed_ && state_ == State::End;
}

void JsonTopLevelWalk::step(char c) {
    if (watching_ && wanted_ && keep_ > 0 && !(state_ == State::Bare && !isBare(c))) {
        if (current_.text.size() < keep_) {
            current_.text += c;
        } else {
            current_.kept = false;
        }
    }
    switch (state_) {
    case State::Start:
        if (isSpace(c)) {
            return;
        }
        if (c == '{' || (c == '[' && !key_)) {
            open(c);
            state_ = c == '{' ? State::KeyOrClose : State::ValueOrClose;
            return;
        }
        return fail();
    case State::Value:
    case State::ValueOrClose:
        if (isSpace(c)) {
            return;
        }
        if (c == ']' && state_ == State::ValueOrClose) {
            return close(c);
        }
        if (c == '{' || c == '[') {
            beginValue(c);
            open(c);
            state_ = c == '{' ? State::KeyOrClose : State::ValueOrClose;
            return;
        }
        if (c == '"') {
            beginValue(c);
            inKey_ = false;
            state_ = State::String;
            return;
        }
        if (isBare(c)) {
            beginValue(c);
            state_ = State::Bare;
            return;
        }
        return fail();
    case State::Key:
    case State::KeyOrClose:
        if (isSpace(c)) {
            return;
        }
        if (c == '}' && state_ == State::KeyOrClose) {
            return close(c);
        }
        if (c == '"') {
            inKey_ = true;
            keyText_.clear();
            keyFits_ = true;
            highSurrogate_ = 0;
            state_ = State::String;
            return;
        }
        return fail();
    case State::Colon:
        if (isSpace(c)) {
            return;
        }
        if (c == ':') {
            state_ = State::Value;
            return;
        }
        return fail();
    case State::CommaOrClose:
        if (isSpace(c)) {
            return;
        }
        if (c == ',') {
            state_ = stack_.back() == '{' ? State::Key : State::Value;
            return;
        }
        if (c == '}' || c == ']') {
            return close(c);
        }
        return fail();
    case State::String:
        if (c == '\\') {
            state_ = State::Escape;
            return;
        }
        if (c != '"') {
            return keyByte(c);
        }
        if (inKey_) {
            if (decodingKey()) {
                flushSurrogate();
            }
            inKey_ = false;
            state_ = State::Colon;
            return;
        }
        state_ = State::CommaOrClose;
        if (stack_.size() == 1) {
            endValue(offset_ + 1);
        }
        return;
    case State::Escape:
        state_ = State::String;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            return keyByte(c);
        case 'b':
            return keyByte('\b');
        case 'f':
            return keyByte('\f');
        case 'n':
            return keyByte('\n');
        case 'r':
            return keyByte('\r');
        case 't':
            return keyByte('\t');
        case 'u':
            unicode_ = 0;
            hexDigits_ = 0;
            state_ = State::Unicode;
            return;
        default:
            return fail();
        }
    case State::Unicode: {
        const int digit = hexValue(c);
        if (digit < 0) {
            return fail();
        }
        unicode_ = unicode_ * 16 + static_cast<unsigned>(digit);
        if (++hexDigits_ == 4) {
            state_ = State::String;
            keyCodeUnit(unicode_);
        }
        return;
    }
    case State::Bare:
        if (isBare(c)) {
            return;
        }
        state_ = State::CommaOrClose;
        if (stack_.size() == 1) {
            endValue(offset_);
        }
        // The byte after a number or literal is the next token's.
        return step(c);
    case State::End:
        if (!isSpace(c)) {
            fail();
        }
        return;
    }
}

void JsonTopLevelWalk::beginValue(char c) {
    if (stack_.size() != 1) {
        return;
    }
    ++children_;
    watching_ = true;
    wanted_ = !key_ || (keyFits_ && keyText_ == *key_);
    current_ = JsonSpan{offset_, offset_, c, {}, true};
    if (wanted_ && keep_ > 0) {
        current_.text += c;
    }
}

void JsonTopLevelWalk::endValue(std::size_t end) {
    if (wanted_) {
        current_.end = end;
        if (keep_ == 0) {
            current_.kept = false;
        }
        if (lastOnly_) {
            values_.clear();
        }
        values_.push_back(std::move(current_));
    }
    current_ = {};
    watching_ = false;
    wanted_ = false;
}

void JsonTopLevelWalk::open(char bracket) {
    if (stack_.size() >= kMaxDepth) {
        return fail();
    }
    stack_.push_back(bracket);
}

void JsonTopLevelWalk::close(char bracket) {
    if (stack_.empty() || stack_.back() != (bracket == '}' ? '{' : '[')) {
        return fail();
    }
    stack_.pop_back();
    if (stack_.empty()) {
        close_ = offset_;
        state_ = State::End;
        return;
    }
    state_ = State::CommaOrClose;
    if (stack_.size() == 1) {
        endValue(offset_ + 1);
    }
}

bool JsonTopLevelWalk::decodingKey() const {
    return inKey_ && stack_.size() == 1 && key_;
}

void JsonTopLevelWalk::keyByte(char c) {
    if (!decodingKey()) {
        return;
    }
    flushSurrogate();
    appendKey(std::string_view(&c, 1));
}

// A code unit a key spelt as an escape; surrogates are paired into one code point.
void JsonTopLevelWalk::keyCodeUnit(unsigned unit) {
    if (!decodingKey()) {
        return;
    }
    std::string decoded;
    if (highSurrogate_ != 0 && unit >= 0xDC00 && unit <= 0xDFFF) {
        appendUtf8(decoded, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
        highSurrogate_ = 0;
    } else {
        flushSurrogate();
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            highSurrogate_ = unit;
            return;
        }
        appendUtf8(decoded, unit);
    }
    appendKey(decoded);
}

// A high surrogate without its pair stands for itself (and matches no key a program asks for).
void JsonTopLevelWalk::flushSurrogate() {
    if (highSurrogate_ != 0) {
        std::string decoded;
        appendUtf8(decoded, highSurrogate_);
        highSurrogate_ = 0;
        appendKey(decoded);
    }
}

void JsonTopLevelWalk::appendKey(std::string_view bytes) {
    if (keyText_.size() + bytes.size() <= key_->size()) {
        keyText_ += bytes;
    } else {
        keyFits_ = false;
    }
}

std::vector<JsonSpan> jsonMemberSpans(std::string_view objectText, std::string_view key) {
    return walked(objectText, std::string(key)).values();
}

std::optional<std::string_view> jsonMemberText(std::string_view objectText, std::string_view key) {
    const auto spans = jsonMemberSpans(objectText, key);
    if (spans.empty()) {
        return std::nullopt;
    }
    return objectText.substr(spans.back().begin, spans.back().end - spans.back().begin);
}

std::vector<std::string_view> jsonElementTexts(std::string_view arrayText) {
    const auto start = arrayText.find_first_not_of(" \t\n\r");
    if (start == std::string_view::npos || arrayText[start] != '[') {
        throw Error("invalid JSON text: not an array");
    }
    const auto walk = walked(arrayText, std::nullopt);
    std::vector<std::string_view> out;
    for (const auto& span : walk.values()) {
        out.push_back(arrayText.substr(span.begin, span.end - span.begin));
    }
    return out;
}

std::string withJsonMember(std::string_view objectText, std::string_view key,
                           std::string_view valueText) {
    const auto walk = walked(objectText, std::string(key));
    std::string out;
    out.reserve(objectText.size() + key.size() + valueText.size() + 4);
    if (walk.values().empty()) {
        out.append(objectText.substr(0, walk.closeOffset()));
        out += walk.childCount() > 0 ? "," : "";
        out += quoteJsonString(key);
        out += ':';
        out.append(valueText);
        out.append(objectText.substr(walk.closeOffset()));
        return out;
    }
    std::size_t from = 0;
    for (const auto& span : walk.values()) {
        out.append(objectText.substr(from, span.begin - from));
        out.append(valueText);
        from = span.end;
    }
    out.append(objectText.substr(from));
    return out;
}

std::string compactJsonText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            out += c;
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (!isSpace(c)) {
            out += c;
            inString = c == '"';
        }
    }
    return out;
}

} // namespace torvane::wire
