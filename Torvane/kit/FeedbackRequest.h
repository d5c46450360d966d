#pragma once
// One feedback report to make: why feedback was opened, the text the user saw, the chat and run
// concerned, content the user may choose to include, and the place in the code that asked. Every
// way into feedback builds one and hands it to the one store (FeedbackRequests).
//
// An attachment is bounded when it is made: its text keeps at most its last 20,000 characters
// (grapheme clusters), its JSON at most 500,000 bytes, cut down by halving its longest lists.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace torvane::sharing {

struct FeedbackRequest {
    enum class Trigger { toolbar, menu, message, error, slow };

    struct Attachment {
        enum class Kind { chat, message };

        static constexpr std::size_t textLimit = 20000;
        static constexpr std::size_t jsonLimit = 500000;

        // Applies both limits.
        Attachment(Kind kind, std::string text, std::optional<std::string> json = std::nullopt);

        // JSON of at most `limit` bytes: the data itself when it fits (unread); else, for an
        // object, the object with its "messages", "entries" and "engagements" lists halved (the
        // older half dropped) and "truncated": true, pass after pass until it fits. None when the
        // data is no JSON object or cannot be brought under the limit.
        static std::optional<std::string> fitted(std::string_view data,
                                                 std::size_t limit = jsonLimit);
        // The text kept of `text`: at most its last `limit` characters, after "…" when cut.
        static std::string boundedText(const std::string& text, std::size_t limit = textLimit);

        Kind kind;
        std::string text;
        std::optional<std::string> json;

        friend bool operator==(const Attachment&, const Attachment&) = default;
    };

    // A new id; `fileID` ("Module/File.qml") and `line` name the caller.
    FeedbackRequest(Trigger trigger, std::optional<std::string> shown = std::nullopt,
                    std::optional<std::string> chatID = std::nullopt,
                    std::optional<std::string> attemptID = std::nullopt,
                    std::optional<Attachment> attachment = std::nullopt,
                    std::string_view fileID = {}, int line = 0);

    // The caller's file after its module part, ":" and the line ("File.qml:12").
    static std::string sourceOf(std::string_view fileID, int line);
    // An error or a wait that lasted too long, rather than an opinion.
    bool isAboutProblem() const { return trigger == Trigger::error || trigger == Trigger::slow; }

    std::string id;
    Trigger trigger;
    std::optional<std::string> shown;
    std::optional<std::string> chatID;
    std::optional<std::string> attemptID;
    std::optional<Attachment> attachment;
    std::string source;

    friend bool operator==(const FeedbackRequest&, const FeedbackRequest&) = default;
};

// The triggers' and kinds' words, both ways; none for an unknown word.
std::string_view triggerValue(FeedbackRequest::Trigger trigger);
std::optional<FeedbackRequest::Trigger> triggerFrom(std::string_view value);
std::string_view kindValue(FeedbackRequest::Attachment::Kind kind);
std::optional<FeedbackRequest::Attachment::Kind> kindFrom(std::string_view value);

} // namespace torvane::sharing
