#include "Torvane/kit/FeedbackRequest.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <QUuid>
#include <array>
#include <boost/json.hpp>
#include <utility>

namespace torvane::sharing {

namespace {

using Trigger = FeedbackRequest::Trigger;
using Kind = FeedbackRequest::Attachment::Kind;

constexpr std::array<std::pair<Trigger, std::string_view>, 5> triggers{{
    {Trigger::toolbar, "toolbar"},
    {Trigger::menu, "menu"},
    {Trigger::message, "message"},
    {Trigger::error, "error"},
    {Trigger::slow, "slow"},
}};

constexpr std::array<std::pair<Kind, std::string_view>, 2> kinds{{
    {Kind::chat, "chat"},
    {Kind::message, "message"},
}};

// The lists a chat or message record grows without bound, cut in this order.
constexpr std::array<std::string_view, 3> growingLists{"messages", "entries", "engagements"};

} // namespace

std::string_view triggerValue(Trigger trigger) {
    for (const auto& [t, word] : triggers) {
        if (t == trigger) {
            return word;
        }
    }
    return {};
}

std::optional<Trigger> triggerFrom(std::string_view value) {
    for (const auto& [t, word] : triggers) {
        if (word == value) {
            return t;
        }
    }
    return std::nullopt;
}

std::string_view kindValue(Kind kind) {
    for (const auto& [k, word] : kinds) {
        if (k == kind) {
            return word;
        }
    }
    return {};
}

std::optional<Kind> kindFrom(std::string_view value) {
    for (const auto& [k, word] : kinds) {
        if (word == value) {
            return k;
        }
    }
    return std::nullopt;
}

FeedbackRequest::Attachment::Attachment(Kind kind, std::string text,
                                        std::optional<std::string> json)
    : kind(kind)
    , text(boundedText(text))
    , json(json ? fitted(*json) : std::nullopt) {}

std::string FeedbackRequest::Attachment::boundedText(const std::string& text, std::size_t limit) {
    // Every grapheme cluster takes at least one byte: text no longer than the limit in bytes is
    // within it in characters as well.
    if (text.size() <= limit) {
        return text;
    }
    const QString q = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, q);
    finder.toEnd();
    std::size_t count = 0;
    qsizetype start = q.size();
    while (count < limit && finder.toPreviousBoundary() >= 0) {
        start = finder.position();
        ++count;
        if (start == 0) {
            break;
        }
    }
    if (start == 0) {
        return text;
    }
    return (QStringLiteral("\u2026") + q.mid(start)).toStdString();
}

std::optional<std::string> FeedbackRequest::Attachment::fitted(std::string_view data,
                                                               std::size_t limit) {
    if (data.size() <= limit) {
        return std::string(data);
    }
    boost::json::monotonic_resource memory;
    boost::system::error_code failed;
    boost::json::value parsed = boost::json::parse(data, failed, &memory);
    if (failed || !parsed.is_object()) {
        return std::nullopt;
    }
    auto& object = parsed.as_object();
    for (;;) {
        bool cut = false;
        for (const auto key : growingLists) {
            auto* list = object.if_contains(key);
            if (!list || !list->is_array() || list->as_array().size() < 2) {
                continue;
            }
            auto& array = list->as_array();
            // The newer half stays: ⌊n/2⌋ elements, from the end.
            const auto drop = array.size() - array.size() / 2;
            array.erase(array.begin(), array.begin() + static_cast<std::ptrdiff_t>(drop));
            cut = true;
        }
        object["truncated"] = true;
        if (!cut) {
            return std::nullopt;
        }
        std::string out = boost::json::serialize(parsed);
        if (out.size() <= limit) {
            return out;
        }
    }
}

std::string FeedbackRequest::sourceOf(std::string_view fileID, int line) {
    // At most one split at "/", empty pieces dropped; the last piece stays, else the whole.
    std::string_view file = fileID;
    if (const auto slash = fileID.find('/'); slash != std::string_view::npos) {
        const auto head = fileID.substr(0, slash);
        const auto tail = fileID.substr(slash + 1);
        file = !tail.empty() ? tail : head;
    }
    return std::string(file) + ":" + std::to_string(line);
}

FeedbackRequest::FeedbackRequest(Trigger trigger, std::optional<std::string> shown,
                                 std::optional<std::string> chatID,
                                 std::optional<std::string> attemptID,
                                 std::optional<Attachment> attachment, std::string_view fileID,
                                 int line)
    : id(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString())
    , trigger(trigger)
    , shown(std::move(shown))
    , chatID(std::move(chatID))
    , attemptID(std::move(attemptID))
    , attachment(std::move(attachment))
    , source(sourceOf(fileID, line)) {}

} // namespace torvane::sharing
