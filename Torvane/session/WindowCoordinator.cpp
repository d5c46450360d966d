#include "Torvane/session/WindowCoordinator.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/runtime/RuntimeCalls.h"

#include <QPointer>
#include <QScreen>
#include <algorithm>

namespace torvane::session {

bool WindowCoordinator::opensInWindow(const contracts::Execution& run) {
    using contracts::ResultKindEnum;
    return run.canOpen && run.result &&
           (run.result->kind == ResultKindEnum::artifact ||
            run.result->kind == ResultKindEnum::text);
}

QWindow* WindowCoordinator::window(const std::string& chatID) const {
    const auto it = windows_.find(chatID);
    return it == windows_.end() ? nullptr : it->second.window.data();
}

runs::ArtifactModel* WindowCoordinator::model(const std::string& chatID) const {
    const auto it = windows_.find(chatID);
    return it == windows_.end() ? nullptr : it->second.model.data();
}

void WindowCoordinator::end(Entry& entry) {
    if (!entry.window) {
        return;
    }
    entry.window->close();
    if (entry.owned) {
        // Its model goes with it.
        entry.window->deleteLater();
    }
}

void WindowCoordinator::keep(const std::string& chatID, QWindow* window) {
    auto& slot = windows_[chatID];
    if (slot.window && slot.window != window) {
        end(slot);
    }
    slot = Entry{window, nullptr, false};
}

void WindowCoordinator::closeUserWindows() {
    auto windows = std::exchange(windows_, {});
    for (auto& [chat, entry] : windows) {
        end(entry);
    }
}

namespace {

using suggestions::JustInTimeAction;
using suggestions::JustInTimeModel;

constexpr const char* runFailed = "The run couldn't start.";

// The accept, then the thread or the run, for as long as the models are there.
identity::AppTask<void> accepting(std::shared_ptr<bool> alive, std::function<void()> openHome,
                                  QPointer<home::HomeModel> home, QPointer<JustInTimeModel> model,
                                  QPointer<overlays::DockHop> hop,
                                  contracts::JustInTimeSuggestion suggestion,
                                  JustInTimeAction action) {
    auto accepted = model->accept(suggestion);
    const auto record = co_await accepted;
    // The card's hop, begun under the suggestion's id, flies into the chat the acceptance made,
    // or fades when none came.
    if (hop) {
        if (model && record) {
            hop->hop(suggestion.id, record->id);
        } else {
            hop->fade(suggestion.id);
        }
    }
    if (!model || !record) {
        co_return;
    }
    if (std::holds_alternative<JustInTimeAction::OpenThread>(action.kind)) {
        model->remove(suggestion.id);
        if (*alive && openHome) {
            openHome();
        }
        if (!home) {
            co_return;
        }
        auto waiting = home->waitForItem(record->id);
        const auto item = co_await waiting;
        if (home && item) {
            home->navigate(*item);
        }
        co_return;
    }
    if (!home) {
        co_return;
    }
    const auto instructions = std::get<JustInTimeAction::Run>(action.kind).instructions;
    model->setAcceptingID(suggestion.id);
    auto& feed = home->suggestions();
    QPointer<suggestions::SuggestionsModel> feedAlive(&feed);
    bool known = feed.operationPointAccess().contains(
        std::string(contracts::jsonString(record->operationPoint)));
    if (!known) {
        auto checked = feed.prepareAccess(record->operationPoint);
        known = co_await checked;
        if (!model) {
            co_return;
        }
        if (!feedAlive) {
            model->setAcceptingID(std::nullopt);
            co_return;
        }
        if (!known) {
            model->setAcceptError(feed.errorMessage().value_or(runFailed));
        }
    }
    if (known) {
        auto performed = feed.perform(*record, instructions);
        const bool started = co_await performed;
        if (!model) {
            co_return;
        }
        if (!feedAlive) {
            model->setAcceptingID(std::nullopt);
            co_return;
        }
        if (!started) {
            model->setAcceptError(feed.errorMessage().value_or(runFailed));
        } else if (const auto access = feed.accessMessage(*record)) {
            // Started, but the run still needs access: the suggestion stays marked.
            model->setAcceptError(*access);
        } else {
            model->remove(suggestion.id);
        }
    }
    model->setAcceptingID(std::nullopt);
}

} // namespace

void WindowCoordinator::act(const contracts::JustInTimeSuggestion& suggestion,
                            const JustInTimeAction& action, JustInTimeModel& model) {
    if (std::holds_alternative<JustInTimeAction::Minimize>(action.kind)) {
        model.remove(suggestion.id);
        return;
    }
    QPointer<JustInTimeModel> m(&model);
    if (std::holds_alternative<JustInTimeAction::Close>(action.kind)) {
        std::optional<std::string> text;
        if (const auto draft = model.drafts().find(suggestion.id); draft != model.drafts().end()) {
            const auto trimmed = QString::fromStdString(draft->second).trimmed();
            if (!trimmed.isEmpty()) {
                text = trimmed.toStdString();
            }
        }
        model.remove(suggestion.id);
        services_.analytics->task([m, suggestion, text]() -> identity::AppTask<void> {
            if (m) {
                auto closing = m->close(suggestion, text);
                co_await closing;
            }
        });
        return;
    }
    QPointer<home::HomeModel> home(services_.home);
    services_.analytics->task(
        [alive = alive_, openHome = onOpenHome, home, m, hop = dockHop_, suggestion, action] {
            return accepting(alive, openHome, home, m, hop, suggestion, action);
        });
}

void WindowCoordinator::apply(const runtime::RuntimeEvent& event) {
    // A copy of the models: a model's reaction must not see the map change under it.
    std::vector<QPointer<runs::ArtifactModel>> models;
    for (const auto& [chat, entry] : windows_) {
        if (entry.model) {
            models.push_back(entry.model);
        }
    }
    for (const auto& model : models) {
        if (model) {
            model->apply(event);
        }
    }
}

QCoro::Task<void> WindowCoordinator::openExecutionResult(contracts::Execution run) {
    if (!opensInWindow(run)) {
        if (services_.executions) {
            auto opened = services_.executions->openResult(std::move(run));
            co_await opened;
        }
        co_return;
    }
    if (!services_.runtime || !services_.analytics) {
        co_return;
    }
    const std::string chatID = run.chatId;
    auto it = windows_.find(chatID);
    if (it != windows_.end() && it->second.window && it->second.window->isVisible()) {
        it->second.window->raise();
        it->second.window->requestActivate();
    } else {
        if (it != windows_.end()) {
            end(it->second);
            windows_.erase(it);
        }
        if (!makeArtifactWindow) {
            co_return;
        }
        auto* model = new runs::ArtifactModel(*services_.runtime, *services_.analytics, run);
        model->onOpenChat = [open = onOpenChat, home = QPointer<home::HomeModel>(services_.home),
                             chatID] {
            if (!home) {
                return;
            }
            const auto& items = home->items();
            const auto item =
                std::find_if(items.begin(), items.end(),
                             [&](const home::HomeItem& i) { return i.chatID == chatID; });
            if (item == items.end()) {
                return;
            }
            home->navigate(*item);
            if (open) {
                open(chatID);
            }
        };
        QWindow* window = makeArtifactWindow(*model);
        if (!window) {
            delete model;
            co_return;
        }
        model->setParent(window);
        window->resize(WindowSizes::artifact);
        if (const auto* screen = window->screen()) {
            const QRect area = screen->availableGeometry();
            window->setPosition(area.center() - QPoint(WindowSizes::artifact.width() / 2,
                                                       WindowSizes::artifact.height() / 2));
        }
        window->show();
        window->raise();
        window->requestActivate();
        windows_[chatID] = Entry{window, model, true};
    }
    try {
        auto told = runtime::RuntimeCalls::executionsOpenResult(
            *services_.runtime, contracts::ChatIDParameters{chatID});
        co_await told;
    } catch (...) {
        // Traced by the link; the window stays open.
    }
}

} // namespace torvane::session
