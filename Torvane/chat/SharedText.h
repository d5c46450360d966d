#pragma once
// A text a thread row shows that is most often a part of the row's message (its words, id or
// time): it points into the chat record's message, which it keeps, rather than holding a copy of
// its own, so a long thread's rows do not hold its words a second time. A text of the row's own
// is held once, too. Texts compare by what they say.

#include <memory>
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
    static const std::string& none() {
        static const std::string empty;
        return empty;
    }

    std::shared_ptr<const std::string> text_;
};

} // namespace torvane::chat
