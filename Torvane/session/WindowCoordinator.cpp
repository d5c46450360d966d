#include "Torvane/session/WindowCoordinator.h"

#include "Torvane/runtime/RuntimeCalls.h"

#include <QPropertyAnimation>
#include <QScreen>
#include <algorithm>
#include <qcoro/qcorosignal.h>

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

QCoro::Task<void> WindowCoordinator::fadeOutAndClose(QWindow* window, double seconds) {
    QPointer<QWindow> target(window);
    if (!target) {
        co_return;
    }
    // Kept until the await has resumed: the awaited signal's sender must outlive its emission.
    QPointer<QPropertyAnimation> fade = new QPropertyAnimation(target, "opacity", target);
    fade->setDuration(static_cast<int>(seconds * 1000));
    fade->setStartValue(target->opacity());
    fade->setEndValue(0.0);
    fade->start();
    co_await qCoro(fade.data(), &QPropertyAnimation::finished);
    delete fade.data();
    if (!target) {
        co_return;
    }
    target->close();
    target->setOpacity(1.0);
}

} // namespace torvane::session
