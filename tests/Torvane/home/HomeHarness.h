#pragma once
// The Home model on the real link to the stand-in host, built on the chat model of the chat
// tests' harness and a suggestion feed and an executions model on the same link, with time moved
// by hand.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/kit/KeyedRowsModel.h"
#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/meetings/MeetingsModel.h"
#include "tests/Torvane/chat/ChatHarness.h"
#include "tests/Torvane/suggestions/JustInTimeWatcherProbe.h"
#include "tests/Torvane/suggestions/SuggestionsProbe.h"

#include <deque>
#include <functional>
#include <memory>

namespace torvane::home::testing {

using namespace torvane::chat::testing;
using HomeRunRequest = suggestions::SuggestionExecutionRequest;

class HomeHarness {
public:
    // `manualMatching`: local matching jobs wait in `matchJobs` until a test runs them.
    explicit HomeHarness(const std::string& scenario = R"({"chat": {"agent": false}})",
                         bool manualMatching = false)
        : chat(scenario) {
        executions = std::make_unique<runs::ExecutionsModel>(*chat.client, chat.analytics);
        feed = std::make_unique<suggestions::SuggestionsModel>(*chat.client, chat.analytics);
        chat.before = [this](const runtime::RuntimeEvent& event) {
            if (feed) {
                feed->apply(event);
            }
        };
        // Meetings without a sound server: only what the host lists.
        meetings::MeetingRecorder::Dependencies recorderDeps;
        recorderDeps.analytics = &chat.analytics;
        recorderDeps.defaults = &chat.defaults;
        recorderDeps.clock = &chat.clock;
        recorderDeps.continuousTimers = chat.continuous;
        recorderDeps.suspendingTimers = chat.continuous;
        recorder = std::make_unique<meetings::MeetingRecorder>(*chat.client, recorderDeps);
        meetingsModel = std::make_unique<meetings::MeetingsModel>(*recorder, *chat.client);
        HomeModel::Dependencies deps{chat.continuous, &chat.clock, {}};
        deps.meetings = meetingsModel.get();
        if (manualMatching) {
            deps.runMatching = [this](std::function<void()> job) {
                matchJobs.push_back(std::move(job));
            };
        }
        model = std::make_unique<HomeModel>(*chat.model, *feed, *executions, chat.analytics, deps);
    }
    ~HomeHarness() {
        chat.before = {};
        model.reset();
        feed.reset();
        meetingsModel.reset();
        recorder.reset();
        executions.reset();
    }

    // The feed's suggestions as a snapshot of the host would bring them, and its run requests.
    void setSuggestions(std::optional<std::vector<contracts::Suggestion>> list) {
        suggestions::SuggestionsProbe::takeList(*feed, std::move(list));
    }
    // The right-now list of the Home's just-in-time watcher.
    void setRightNow(std::vector<contracts::JustInTimeSuggestion> list) {
        suggestions::JustInTimeWatcherProbe::list(model->justInTimeWatcher(), std::move(list));
    }
    void setRunRequests(std::map<std::string, suggestions::SuggestionExecutionRequest> requests) {
        suggestions::SuggestionsProbe::setExecutionRequests(*feed, std::move(requests));
    }

    // The meetings the host lists, as its "meetings.updated" event tells them.
    void listMeetings(const std::vector<contracts::RecordedMeeting>& recorded) {
        contracts::MeetingsSnapshot snapshot{recorded};
        auto json = boost::json::parse(R"({"type":"meetings.updated","snapshot":)" +
                                       runtime::JSONValue::encode(snapshot).text() + "}");
        contracts::CodingPath path;
        meetingsModel->apply(runtime::RuntimeEvent::decode(std::move(json), path));
    }

    // The item of a chat, or a failed test.
    HomeItem itemOf(const std::string& id) {
        auto found = model->item(id);
        EXPECT_TRUE(found) << id;
        return found.value_or(HomeItem{});
    }
    std::vector<std::string> ids(const HomeItemList& items) {
        std::vector<std::string> out;
        for (const auto& i : items) {
            out.push_back(i.id);
        }
        return out;
    }
    std::vector<std::string> ids(const std::vector<const HomeItem*>& items) {
        std::vector<std::string> out;
        for (const auto* i : items) {
            out.push_back(i->id);
        }
        return out;
    }
    // Runs a waiting matching job on a thread of its own and waits for its result to arrive.
    void runMatchJob(std::size_t index) {
        auto job = std::move(matchJobs.at(index));
        std::thread worker(std::move(job));
        worker.join();
        QCoreApplication::sendPostedEvents();
    }

    ChatHarness chat;
    std::unique_ptr<runs::ExecutionsModel> executions;
    std::unique_ptr<suggestions::SuggestionsModel> feed;
    std::unique_ptr<meetings::MeetingRecorder> recorder;
    std::unique_ptr<meetings::MeetingsModel> meetingsModel;
    std::unique_ptr<HomeModel> model;
    std::deque<std::function<void()>> matchJobs;
};

// A scenario whose stand-in host holds `chats` from the start; `extra` adds members after the
// chat section (JSON text starting with a comma).
inline std::string holding(const std::vector<Chat>& chats, const std::string& extra = "") {
    std::string list;
    for (const auto& c : chats) {
        list += (list.empty() ? "" : ",") + runtime::JSONValue::encode(c).text();
    }
    return R"({"chat": {"agent": false, "chats": [)" + list + "]}" + extra + "}";
}

inline ChatSummary chatSummary(std::string id, std::string updatedAt = "2026-03-01T10:00:00Z") {
    auto s = summary(std::move(id), std::move(updatedAt));
    s.shortLabel = "Label of " + s.id;
    return s;
}

// A list of hover icons by action ("more" for the menu), a disabled one marked with "-".
inline std::string iconsOf(const kit::KeyedRowsModel& icons) {
    std::string out;
    for (const auto& icon : icons.rows()) {
        const auto action = icon.value("action").toString().toStdString();
        out += (out.empty() ? "" : " ") + (action.empty() ? "more" : action) +
               (icon.value("enabled").toBool() ? "" : "-");
    }
    return out;
}

} // namespace torvane::home::testing
