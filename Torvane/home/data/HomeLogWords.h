#pragma once
// What one dated line of an item's log reports (`HomeEcho`), the line itself (`HomeRevisit`), and
// the words and short previews the log shows for it, with the flattening of free text to one
// abridged paragraph.

#include "Torvane/contracts/ChatRecords.h"
#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/home/data/HomeItem.h"

#include <optional>
#include <string>
#include <variant>

namespace torvane::home {

struct HomeEcho {
    struct Ran {};
    struct Replied {};
    struct Stopped {};
    struct Dismissed {};
    struct Finished {};
    struct Failed {
        std::optional<std::string> error;
    };
    struct Revised {};
    struct Answered {};
    struct SentToPhone {};
    struct Asks {
        std::string question;
    };
    struct NeedsAccess {
        contracts::OperationPoint access{};
    };
    using Case = std::variant<Ran, Replied, Stopped, Dismissed, Finished, Failed, Revised, Answered,
                              SentToPhone, Asks, NeedsAccess>;
    Case value;

    // The case's name: "ran", "failed", "sentToPhone", …
    std::string kind() const;
    // A line about something the user did.
    bool isYours() const;
    // A line that can show the user's own words.
    bool carriesWords() const;
    // The line's words, with the user's `said` text where the line can show it.
    std::string words(const std::optional<std::string>& said) const;
    // The one-line summary under a log row's title; none for lines that have nothing to add.
    std::optional<std::string> preview(const std::optional<std::string>& said) const;

    // At most 160 characters of the text's one paragraph, its Markdown syntax and runs of
    // white space gone, then "…". Cached for the life of the process.
    static std::string abridged(const std::string& text);
    // Markdown-ish text as one line: quote, heading, bullet and numbering marks off each line,
    // empty lines dropped, the rest joined by spaces.
    static std::string oneParagraph(const std::string& text);

    friend bool operator==(const HomeEcho& a, const HomeEcho& b);
};

struct HomeRevisit {
    Instant date{};
    HomeEcho echo;
    std::optional<std::string> text;

    // The closing line of a run entry: stopped, failed or finished at its completion time.
    static std::optional<HomeRevisit> ending(const contracts::RevisionEntry& entry);

    friend bool operator==(const HomeRevisit&, const HomeRevisit&) = default;
};

} // namespace torvane::home
