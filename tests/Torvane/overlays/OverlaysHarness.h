#pragma once
// The pointer overlay's model on the Home model of the Home tests' harness, on the real link to
// the stand-in host: the suggestion feed and the runs model take the host's events before the
// chats, as the session has them, and the session's hooks of the runs and chat models reach the
// overlay. The automatic dismissal waits on time moved by hand; the reminder's count lives in
// the harness's own preferences.

#include "Torvane/overlays/cards/OverlayTypography.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"
#include "tests/Torvane/home/HomeHarness.h"

#include <boost/json.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace torvane::overlays::testing {

using namespace torvane::home::testing;
using contracts::Execution;
using contracts::ExecutionStatus;
using contracts::OverlayDismissMethod;
using contracts::Suggestion;
using contracts::SuggestionClose;
using contracts::SuggestionKind;
using contracts::SuggestionPhase;

// An offer of the Home's feed under `updatedAt`.
inline Suggestion offer(std::string id, std::string updatedAt = "2026-03-01T10:00:00Z",
                        std::optional<SuggestionClose> close = SuggestionClose::reject) {
    Suggestion s;
    s.createdAt = "2026-03-01T09:00:00Z";
    s.id = std::move(id);
    s.title = "Book the room";
    s.message = "Book the room for Thursday.";
    s.shortLabel = "Book room";
    s.operationPoint = contracts::OperationPoint::googleCalendar;
    s.state.canRun = true;
    s.state.close = close;
    s.state.kind = SuggestionKind::offer;
    s.state.phase = SuggestionPhase::shown;
    s.updatedAt = std::move(updatedAt);
    return s;
}

inline Execution run(std::string id, std::string chatID, ExecutionStatus status) {
    Execution e;
    e.id = std::move(id);
    e.chatId = std::move(chatID);
    e.createdAt = "2026-03-01T10:00:00Z";
    e.status = status;
    e.shortLabel = "Flights";
    e.suggestionTitle = "Find flights";
    e.updatedAt = "2026-03-01T10:01:00Z";
    if (status == ExecutionStatus::succeeded || status == ExecutionStatus::failed) {
        e.completedAt = "2026-03-01T10:01:00Z";
    }
    return e;
}

inline contracts::OperationPointAccessSnapshot access(contracts::OperationPoint point, bool granted,
                                                      bool required) {
    contracts::OperationPointAccessSnapshot a;
    a.granted = granted;
    a.operationPoint = point;
    a.operationPointAccessSnapshotRequired = required;
    return a;
}

class OverlaysHarness : public HomeHarness {
public:
    explicit OverlaysHarness(const std::string& scenario = R"({"chat": {"agent": false}})",
                             bool trusted = true)
        : HomeHarness(scenario)
        , trusted(trusted) {
        chat.before = [this](const runtime::RuntimeEvent& event) {
            if (feed) {
                feed->apply(event);
            }
            if (executions) {
                executions->apply(event);
            }
        };
        cursor = std::make_unique<CursorInteractionModel>(
            *model,
            CursorInteractionModel::Dependencies{&chat.clock, dismissals, &chat.defaults,
                                                 [this] { return this->trusted; }, &typography});
        executions->onAttention = [this](const Execution& e) { cursor->showExecution(e); };
        chat.model->onInput = [this](const std::string& chatID,
                                     const contracts::ExecutionInputRequest& request) {
            cursor->showInput(chatID, request);
        };
        chat.model->onThreadsChanged = [this] { cursor->refreshInput(); };
    }
    ~OverlaysHarness() {
        executions->onAttention = {};
        chat.model->onInput = {};
        chat.model->onThreadsChanged = {};
        cursor.reset();
    }

    // The runs model's snapshot, pushed through the host.
    void runsOf(std::vector<Execution> runs) {
        contracts::ExecutionsSnapshot snapshot;
        snapshot.executions = std::move(runs);
        chat.HostHarness::push(R"({"type":"executions.updated","snapshot":)" +
                               runtime::JSONValue::encode(snapshot).text() + "}");
    }
    // The feed's suggestions, as a snapshot of the host would bring them.
    void feedOf(std::vector<Suggestion> list) { setSuggestions(std::move(list)); }
    // The access of an operation point is known (granted or not), or under way.
    void know(contracts::OperationPoint point, bool granted = true, bool required = false) {
        auto all = feed->operationPointAccess();
        all[std::string(contracts::jsonString(point))] = access(point, granted, required);
        suggestions::SuggestionsProbe::setAccess(*feed, std::move(all));
    }
    void checking(contracts::OperationPoint point) {
        suggestions::SuggestionsProbe::setChecking(*feed,
                                                   {std::string(contracts::jsonString(point))});
    }
    // Moves the dismissal's clock on by `seconds`.
    void wait(double seconds) {
        dismissals->advance(std::chrono::duration_cast<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds)));
        QCoreApplication::processEvents();
    }
    // Seconds until the automatic dismissal; none when none is due.
    std::optional<double> dismissalIn() const {
        const auto next = dismissals->untilNext();
        if (!next) {
            return std::nullopt;
        }
        return std::chrono::duration<double>(*next).count();
    }
    // The showings ended so far, with their properties.
    std::vector<identity::Properties> ended() const { return chat.recorded("overlay_ended"); }
    std::string lastOutcome() const {
        const auto all = ended();
        return all.empty() ? std::string() : std::string(all.back().at("outcome").as_string());
    }
    // The interface events that reached the host, as JSON text.
    std::vector<std::string> interfaceEvents() {
        std::vector<std::string> out;
        for (const auto& p : chat.parameters("analytics.track")) {
            out.push_back(boost::json::serialize(p));
        }
        return out;
    }

    bool trusted;
    std::shared_ptr<runtime::ManualTimerSource> dismissals =
        std::make_shared<runtime::ManualTimerSource>();
    OverlayTypography typography{nullptr};
    std::unique_ptr<CursorInteractionModel> cursor;
};

} // namespace torvane::overlays::testing
