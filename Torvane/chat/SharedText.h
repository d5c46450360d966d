#pragma once
// A text a thread row shows that is most often a part of the row's message (its words, id or
// time): it points into the chat record's message, which it keeps, rather than holding a copy of
// its own, so a long thread's rows do not hold its words a second time. A text of the row's own
// is held once, too. Texts compare by what they say.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace torvane::chat {

class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text)
        : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text)
        : SharedText(std::string(text)) {}
    // A part of `owner`, which stays as long as the text is held.
    template <class Owner>
    SharedText(std::shared_ptr<const Owner> owner, const std::string& part)
        : text_(std::move(owner), &part) {}

    const std::string& str() const { return text_ ? *text_ : none(); }
    operator const std::string&() const { return str(); }
    bool empty() const { return str().empty(); }
    // Kept by the same holder: both parts of one message, or the same text of a row's own.
    bool sameOwner(const SharedText& other) const {
        return !text_.owner_before(other.text_) && !other.text_.owner_before(text_);
    }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.text_ == b.text_ || a.str() == b.str();
    }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text) {
        return out << text.str();
    }

private:
    friend class OptionalText;

    static const std::string& none() {
        static const std::string empty;
        return empty;
    }

    std::shared_ptr<const std::string> text_;
};

// A text a row may lack (an id, a turn's bound) in the size of one text rather than of
// `std::optional`'s 24 bytes, as a long thread's rows hold several: no text is the null handle,
// and a present text without storage of its own (an empty one) holds one shared empty string.
class OptionalText {
public:
    OptionalText() = default;
    OptionalText(std::nullopt_t) {}
    OptionalText(SharedText text)
        : text_(present(std::move(text))) {}
    OptionalText(std::string text)
        : OptionalText(SharedText(std::move(text))) {}
    OptionalText(const char* text)
        : OptionalText(SharedText(text)) {}
    OptionalText(std::optional<std::string> text) {
        if (text) {
            text_ = present(SharedText(std::move(*text)));
        }
    }

    bool has_value() const { return bool(text_.text_); }
    explicit operator bool() const { return has_value(); }
    const SharedText& operator*() const { return text_; }
    const SharedText* operator->() const { return &text_; }
    std::string value_or(const std::string& fallback) const {
        return has_value() ? text_.str() : fallback;
    }
    // A copy of the text as a std::optional, for a reader that keeps one.
    operator std::optional<std::string>() const {
        return has_value() ? std::optional<std::string>(text_.str()) : std::nullopt;
    }
    void reset() { text_ = SharedText(); }
    template <class... Args>
    const SharedText& emplace(Args&&... args) {
        text_ = present(SharedText(std::forward<Args>(args)...));
        return text_;
    }

    friend bool operator==(const OptionalText& a, const OptionalText& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || a.text_ == b.text_);
    }
    friend bool operator==(const OptionalText& a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const OptionalText& a, const SharedText& b) {
        return a.has_value() && a.text_ == b;
    }
    friend bool operator==(const OptionalText& a, const std::string& b) {
        return a.has_value() && a.text_ == b;
    }
    friend bool operator==(const OptionalText& a, const char* b) {
        return a.has_value() && a.text_ == b;
    }
    friend std::ostream& operator<<(std::ostream& out, const OptionalText& text) {
        return text ? out << text.text_ : out << "(none)";
    }

private:
    static SharedText present(SharedText text) {
        if (!text.text_) {
            static const auto empty = std::make_shared<const std::string>();
            text.text_ = empty;
        }
        return text;
    }

    SharedText text_;
};

} // namespace torvane::chat
