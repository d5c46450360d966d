#include "Torvane/insitu/mark/InSituPage.h"

#include "Torvane/capture/PrivacyCapture.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/reading/InSituQueue.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/runtime/TimerWait.h"
#include "Torvane/suggestions/JustInTimeModel.h"
#include "platform/apps/SensitiveApps.h"
#include "platform/windows/DisplayScreens.h"

#include <algorithm>
#include <cmath>

namespace torvane::insitu {

namespace ax = platform::ax;
using contracts::BrowserPageMarkCall;
using contracts::BrowserPageMarkParameters;

namespace {

contracts::JustInTimeBox box(const ax::Rect& r) {
    return {.height = r.height, .width = r.width, .x = r.x, .y = r.y};
}
ax::Rect rect(const contracts::JustInTimeBox& b) {
    return {b.x, b.y, b.width, b.height};
}

// One request sent in a task of its own; neither its answer nor its failure matters to anyone.
identity::AppTask<void> sendAlone(QPointer<InSituPage> page, runtime::RuntimeClient* runtime,
                                  BrowserPageMarkParameters request) {
    if (!page) {
        co_return;
    }
    try {
        auto sending = runtime::RuntimeCalls::browserPageMark(*runtime, request);
        co_await sending;
    } catch (...) {
        // A page that could not take it shows what it showed.
    }
}

// Tells the page a lent note's state once the short wait for an opened card is over, as it is
// then (not as it was when the task began).
identity::AppTask<void> lendLater(QPointer<InSituPage> page,
                                  std::shared_ptr<runtime::TimerSource> timers, std::string id,
                                  bool on, std::function<void(const std::string&)> tell) {
    if (on && timers) {
        runtime::TimerWait wait(timers, std::chrono::duration_cast<runtime::TimerSource::Duration>(
                                            InSituPage::lendDelay));
        try {
            co_await wait;
        } catch (...) {
            // An ended wait counts as waited.
        }
    }
    if (page) {
        tell(id);
    }
}

} // namespace

InSituPage::InSituPage(runtime::RuntimeClient& runtime, InSituOverlay& overlay,
                       suggestions::JustInTimeModel& justInTime, Dependencies dependencies,
                       QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , overlay_(overlay)
    , justInTime_(justInTime)
    , deps_(std::move(dependencies)) {
    QPointer<InSituPage> self(this);
    overlay_.onPageNote = [self](const ID& id, bool open) {
        if (self) {
            self->lend(id, open);
        }
    };
    overlay_.onPagePointerTaken = [self](const ID& id) {
        if (self && self->tabId_) {
            auto request = self->call(BrowserPageMarkCall::taken, *self->tabId_);
            request.id = id;
            self->send(std::move(request));
        }
    };
}

InSituPage::~InSituPage() = default;

bool InSituPage::isChrome(const std::optional<std::string>& bundleIdentifier) {
    return bundleIdentifier && *bundleIdentifier == chromeBundleIdentifier;
}

// ---- geometry ------------------------------------------------------------------------------

std::optional<ax::Rect> InSituPage::frame() const {
    if (const auto& target = overlay_.target()) {
        return target->frame;
    }
    if (window_) {
        return window_->frame;
    }
    return std::nullopt;
}

double InSituPage::scale() const {
    const auto f = frame();
    return f && viewport_.width > 0 ? f->width / viewport_.width : 1.0;
}

ax::Rect InSituPage::onScreen(const contracts::BrowserPageRect& r) const {
    const auto f = frame();
    if (!f) {
        return {};
    }
    return rect(contracts::pageRectOnScreen(r, box(*f), viewport_));
}

contracts::BrowserPageRect InSituPage::inPage(const ax::Rect& r) const {
    const auto f = frame();
    if (!f) {
        return {};
    }
    return contracts::screenRectOnPage(box(r), box(*f), viewport_);
}

// ---- reading -------------------------------------------------------------------------------

QCoro::Task<InSituPage::Text> InSituPage::text(InSituWindow window) {
    QPointer<InSituPage> self(this);
    std::optional<contracts::BrowserPageText> answer;
    try {
        auto asking = runtime::RuntimeCalls::browserPageText(runtime_);
        answer = co_await asking;
    } catch (...) {
        // No answer in time, or none at all: the window is read over the bus.
        co_return Text{};
    }
    if (!self || !answer || answer->unreadable) {
        co_return Text{};
    }
    // A page on a website the user excluded is neither read nor marked; with excluded websites,
    // a page that names no address cannot be told apart from one, so it is not used either.
    const bool websites = platform::apps::excludesWebsites();
    if (platform::apps::isExcluded(std::string_view(chromeBundleIdentifier),
                                   answer->url ? std::optional<std::string_view>(*answer->url)
                                               : std::nullopt)) {
        co_return Text{std::nullopt, true};
    }
    if (websites && !answer->url) {
        co_return Text{};
    }
    if (answer->title && !answer->title->empty()) {
        std::string title;
        if (deps_.title) {
            auto reading = deps_.title(window);
            title = co_await reading;
        } else if (deps_.desktop.text) {
            auto queue = deps_.desktop.text;
            auto reading =
                queue->run<std::string>([queue, window](const ax::Accessibility* connection) {
                    if (!connection) {
                        return std::string();
                    }
                    return capture::stringAttribute(queue->adopt(window.element), "AXTitle")
                        .value_or(std::string());
                });
            title = co_await reading;
        }
        if (!self || !title.starts_with(*answer->title)) {
            co_return Text{};
        }
    }
    co_return Text{std::move(answer), false};
}

QCoro::Task<InSituPage::Read> InSituPage::read(InSituWindow window) {
    QPointer<InSituPage> self(this);
    auto first = text(window);
    auto got = co_await first;
    for (int i = 0; i < drawingRetries && self && !got.excluded; ++i) {
        if (!(got.text && got.text->canvas == contracts::BrowserPageCanvas::drawing)) {
            break;
        }
        if (deps_.timers) {
            runtime::TimerWait wait(
                deps_.timers,
                std::chrono::duration_cast<runtime::TimerSource::Duration>(drawingPause));
            try {
                co_await wait;
            } catch (...) {
                // An ended wait counts as waited.
            }
        }
        if (!self) {
            break;
        }
        auto again = text(window);
        got = co_await again;
    }
    if (!self || got.excluded) {
        co_return Read{std::nullopt, got.excluded};
    }
    const auto& page = got.text;
    if (!page || !page->tabId || !page->viewport || !page->items || page->viewport->width <= 0) {
        co_return Read{};
    }
    if (!tabId_ || *tabId_ != *page->tabId) {
        clear();
    }
    tabId_ = *page->tabId;
    window_ = window;
    viewport_ = *page->viewport;
    Reading reading;
    reading.elements.reserve(page->items->size());
    for (const auto& item : *page->items) {
        InSituElement piece;
        piece.text = item.text;
        piece.rect = onScreen(item.box);
        piece.region = item.region;
        piece.group = item.group;
        reading.elements.push_back(std::move(piece));
    }
    reading.unreadCanvas = page->canvas == contracts::BrowserPageCanvas::unread;
    reading.url = page->url;
    reading.groups = page->groups.value_or(std::vector<contracts::JustInTimeGroup>{});
    co_return Read{std::move(reading), false};
}

// ---- marks ---------------------------------------------------------------------------------

BrowserPageMarkParameters InSituPage::call(BrowserPageMarkCall kind, std::int64_t tab) const {
    BrowserPageMarkParameters p;
    p.call = kind;
    p.tabId = tab;
    return p;
}

void InSituPage::send(BrowserPageMarkParameters request) {
    sendAlone(QPointer<InSituPage>(this), &runtime_, std::move(request));
}

QCoro::Task<bool> InSituPage::mark(contracts::JustInTimeSuggestion suggestion, Rect at) {
    if (!tabId_) {
        co_return false;
    }
    auto request = call(BrowserPageMarkCall::set, *tabId_);
    request.id = suggestion.id;
    request.quote = suggestion.annotation.quote;
    request.near = inPage(at);
    request.look = contracts::BrowserPageLook::ink;
    request.note = contracts::BrowserPageNote{"logoNote", suggestion.shortLabel};
    request.points = scale();
    marks_[suggestion.id] = request;
    if (!justInTime_.asked()) {
        // Sent by the next showsChanged during an Ask.
        co_return true;
    }
    try {
        auto marking = runtime::RuntimeCalls::browserPageMark(runtime_, request);
        const auto answer = co_await marking;
        co_return answer && answer->done;
    } catch (...) {
        // Not answered in time, or refused: not drawn.
        co_return false;
    }
}

void InSituPage::keep(const std::set<ID>& ids) {
    std::erase_if(lent_, [&](const auto& entry) { return !ids.count(entry.first); });
    std::erase_if(marks_, [&](const auto& entry) { return !ids.count(entry.first); });
    if (tabId_) {
        auto request = call(BrowserPageMarkCall::keep, *tabId_);
        request.ids = std::vector<std::string>(ids.begin(), ids.end());
        send(std::move(request));
    }
}

void InSituPage::clear() {
    if (tabId_) {
        send(call(BrowserPageMarkCall::clear, *tabId_));
    }
    tabId_.reset();
    window_.reset();
    lent_.clear();
    marks_.clear();
}

void InSituPage::showsChanged() {
    if (!tabId_) {
        return;
    }
    if (justInTime_.asked()) {
        for (const auto& [id, request] : marks_) {
            send(request);
        }
        return;
    }
    auto request = call(BrowserPageMarkCall::keep, *tabId_);
    request.ids = std::vector<std::string>{};
    send(std::move(request));
}

void InSituPage::lend(const ID& id, bool on) {
    lent_[id] = on;
    QPointer<InSituPage> self(this);
    lendLater(self, deps_.timers, id, on, [self](const std::string& lentId) {
        if (!self || !self->tabId_) {
            return;
        }
        const auto at = self->lent_.find(lentId);
        if (at == self->lent_.end()) {
            return;
        }
        auto request = self->call(BrowserPageMarkCall::lend, *self->tabId_);
        request.id = lentId;
        request.on = at->second;
        self->send(std::move(request));
    });
}

// ---- the page's events ---------------------------------------------------------------------

void InSituPage::apply(const contracts::BrowserPageEvent& event) {
    if (!tabId_ || *tabId_ != event.tabId) {
        return;
    }
    // The page's numbers are outside input: a note that is not a rectangle on a screen is not
    // taken for one.
    if (const auto& n = event.note) {
        const auto fits = [](double v) { return std::isfinite(v) && std::abs(v) <= maxPagePixels; };
        if (n->width < 0 || n->height < 0 || !fits(n->x) || !fits(n->y) || !fits(n->width) ||
            !fits(n->height) || !fits(event.viewport.width) || !fits(event.viewport.height)) {
            justInTime_.event("a page event was dropped: its note is not a rectangle on a page");
            return;
        }
    }
    const auto f = frame();
    if (!f || event.viewport.width <= 0 || !justInTime_.inPage().count(event.id)) {
        return;
    }
    const auto suggestions = justInTime_.suggestions();
    const auto found = std::find_if(suggestions.begin(), suggestions.end(),
                                    [&](const auto& s) { return s.id == event.id; });
    if (found == suggestions.end()) {
        return;
    }
    std::optional<QRectF> note;
    if (event.note) {
        // On the screen in the display server's pixels, as the window's frame; the overlay
        // draws in points.
        const auto r = contracts::pageRectOnScreen(*event.note, box(*f), event.viewport);
        note = platform::windows::pointsFromPixels(QRectF(r.x, r.y, r.width, r.height));
    }
    if (event.kind == contracts::BrowserPageEventKind::hover) {
        if (!note) {
            return;
        }
        std::optional<InSituPagePointer> on;
        if (event.on) {
            on = *event.on == contracts::BrowserPagePointer::mark ? InSituPagePointer::mark
                                                                  : InSituPagePointer::note;
        }
        overlay_.pageHover(*found, *note, on);
        return;
    }
    if (note && event.shown.value_or(false)) {
        overlay_.pageNoteMoved(event.id, note);
    } else {
        overlay_.pageNoteMoved(event.id, std::nullopt);
    }
}

} // namespace torvane::insitu
