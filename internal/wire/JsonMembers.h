#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Members of JSON text found by walking its tokens, so that a program can change one member of
// a message and pass every other byte on as it came. Decoding and encoding again would route
// every number through a double (9007199254740993 would arrive as 9007199254740992, and
// 12345678901234567890 as 12345678901234567168) and sort the keys.
namespace torvane::wire {

// Where a value lies in the text: the offset of its first byte and the offset after its last.
struct JsonSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    // The value's first byte: '"', '{', '[', or the first byte of a number or a literal.
    char lead = 0;
    // The value's bytes, when the walk was asked to keep them and they fit.
    std::string text;
    bool kept = false;
};

// A walk over JSON text that may arrive in pieces. It follows strings, escapes and nesting and
// notes the values directly inside the outermost container: with a key, the values of the
// outermost object's members of that key (decoded, so "\u0069d" is "id"), and the outermost
// value must be an object; without one, every member's or element's value.
//
// It checks the structure (brackets, commas, colons, string escapes, at most 1024 levels) but
// not the spelling of numbers and literals nor the bytes inside strings: a caller that needs a
// valid document decodes it as well. A value is noted once it has ended, so a number cut off
// by the end of the text is not.
class JsonTopLevelWalk {
public:
    // `keepBytes`: how many bytes of each noted value to keep as text (for text fed in pieces);
    // `lastOnly`: note only the latest value, so that a long text of repeated members takes
    // no more memory than one.
    explicit JsonTopLevelWalk(std::optional<std::string> key, std::size_t keepBytes = 0,
                              bool lastOnly = false);

    // Feeds the next piece; after a failure the rest is ignored.
    void feed(std::string_view piece);
    // Ends the text; true when it was one whole JSON object (or array, without a key) with
    // nothing but white space after it.
    bool finish();

    bool failed() const { return failed_; }
    const std::vector<JsonSpan>& values() const { return values_; }
    // The offset of the outermost closing bracket, and how many members or elements it closed.
    std::size_t closeOffset() const { return close_; }
    std::size_t childCount() const { return children_; }

private:
    enum class State {
        Start,
        Value,
        ValueOrClose,
        Key,
        KeyOrClose,
        Colon,
        CommaOrClose,
        String,
        Escape,
        Unicode,
        Bare,
        End,
    };
    void step(char c);
    void fail() { failed_ = true; }
    void beginValue(char c);
    void endValue(std::size_t end);
    void open(char bracket);
    void close(char bracket);
    bool decodingKey() const;
    void keyByte(char c);
    void keyCodeUnit(unsigned unit);
    void flushSurrogate();
    void appendKey(std::string_view bytes);

    std::optional<std::string> key_;
    std::size_t keep_;
    bool lastOnly_;
    State state_ = State::Start;
    std::vector<char> stack_;
    bool failed_ = false;
    bool inKey_ = false;
    std::size_t offset_ = 0;
    // The key being read at the top level, decoded as far as it could still match.
    std::string keyText_;
    bool keyFits_ = true;
    unsigned unicode_ = 0;
    int hexDigits_ = 0;
    unsigned highSurrogate_ = 0;
    // The value being followed: noted when it ends at the top level.
    bool watching_ = false;
    bool wanted_ = false;
    JsonSpan current_;
    std::vector<JsonSpan> values_;
    std::size_t close_ = 0;
    std::size_t children_ = 0;
};

// The spans of the values of every member named `key` of the JSON object `objectText`, in text
// order (a parser keeps the last of duplicates). Throws Error when the text is not a JSON object.
std::vector<JsonSpan> jsonMemberSpans(std::string_view objectText, std::string_view key);

// The text of the value of the last member named `key`, if there is one.
std::optional<std::string_view> jsonMemberText(std::string_view objectText, std::string_view key);

// The texts of the elements of the JSON array `arrayText`. Throws Error when it is not an array.
std::vector<std::string_view> jsonElementTexts(std::string_view arrayText);

// `objectText` with the value of every member named `key` replaced by `valueText`, or with
// the member added last when there is none; every other byte stays as it was. `valueText`
// must be one JSON value. Throws Error when the text is not a JSON object.
std::string withJsonMember(std::string_view objectText, std::string_view key,
                           std::string_view valueText);

// The JSON text without the white space between its tokens (the text inside strings stays).
std::string compactJsonText(std::string_view text);

} // namespace torvane::wire
