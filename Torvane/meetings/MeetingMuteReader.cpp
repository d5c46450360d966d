#include "Torvane/meetings/MeetingMuteReader.h"

#include <QRegularExpression>
#include <QString>
#include <algorithm>

namespace torvane::meetings {

using platform::ax::Accessibility;
using platform::ax::ElementList;
using platform::ax::SearchPredicate;
using platform::ax::Value;

namespace {

std::optional<std::string> stringAttribute(const Accessibility& ax, const Element& e,
                                           std::string_view name) {
    auto r = ax.copyAttributeValue(e, name);
    if (!r.isOk()) {
        return std::nullopt;
    }
    if (auto* s = std::get_if<std::string>(&*r.value)) {
        return *s;
    }
    return std::nullopt;
}

// The elements among an attribute's value, each given the reader's time-out.
ElementList elements(const Accessibility& ax, const Element& e, std::string_view name) {
    auto r = ax.copyAttributeValue(e, name);
    ElementList out;
    if (r.isOk()) {
        if (auto* list = std::get_if<ElementList>(&*r.value)) {
            out = *list;
        }
    }
    for (const auto& child : out) {
        ax.setMessagingTimeout(child, MeetingMuteReader::timeout);
    }
    return out;
}

std::string lowered(const std::string& text) {
    return QString::fromStdString(text).toLower().toStdString();
}

bool listed(const std::vector<ProcessID>& pids, ProcessID pid) {
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

} // namespace

std::optional<bool> MeetingMuteReader::muted(std::string_view label) {
    // Compiled once a thread: readers of several threads never share a matcher.
    thread_local const QRegularExpression unmute(
        QStringLiteral("^(unmute(\\s*(\\(|(my )?(audio|mic|microphone))|$)|turn on (the |my "
                       ")?(microphone|mic)\\b)"));
    thread_local const QRegularExpression mute(
        QStringLiteral("^(mute(\\s*(\\(|(my )?(audio|mic|microphone))|$)|turn off (the |my "
                       ")?(microphone|mic)\\b)"));
    const auto first = label.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const auto trimmed = label.substr(first, label.find_last_not_of(" \t") - first + 1);
    const auto text = QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size()));
    if (unmute.match(text).hasMatch()) {
        return true;
    }
    if (mute.match(text).hasMatch()) {
        return false;
    }
    return std::nullopt;
}

std::optional<bool> MeetingMuteReader::muted(const Accessibility& ax, const Element& element) {
    for (const char* attribute : {"AXTitle", "AXDescription"}) {
        if (auto label = stringAttribute(ax, element, attribute)) {
            if (auto answer = muted(lowered(*label))) {
                return answer;
            }
        }
    }
    return std::nullopt;
}

std::optional<Element> MeetingMuteReader::find(const Accessibility& ax, const Element& element,
                                               std::int64_t& budget) {
    if (--budget < 1) {
        return std::nullopt;
    }
    const auto role = stringAttribute(ax, element, "AXRole");
    if (role == "AXWebArea") {
        return std::nullopt;
    }
    if ((role == "AXButton" || role == "AXCheckBox") && muted(ax, element)) {
        return element;
    }
    for (const auto& child : elements(ax, element, "AXChildren")) {
        if (auto hit = find(ax, child, budget)) {
            return hit;
        }
        if (budget < 1) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<Element> MeetingMuteReader::menuItem(const Accessibility& ax,
                                                   const Element& application) {
    auto bar = ax.copyAttributeValue(application, "AXMenuBar");
    const Element* menuBar = bar.isOk() ? std::get_if<Element>(&*bar.value) : nullptr;
    if (!menuBar) {
        return std::nullopt;
    }
    ax.setMessagingTimeout(*menuBar, timeout);
    std::int64_t budget = menuBudget;
    for (const auto& item : elements(ax, *menuBar, "AXChildren")) {
        for (const auto& menu : elements(ax, item, "AXChildren")) {
            for (const auto& entry : elements(ax, menu, "AXChildren")) {
                if (--budget < 1) {
                    return std::nullopt;
                }
                if (muted(ax, entry)) {
                    return entry;
                }
            }
        }
    }
    return std::nullopt;
}

std::vector<Element> MeetingMuteReader::webAreas(const Accessibility& ax, const Element& root) {
    std::vector<Element> found;
    std::vector<Element> level{root};
    int examined = 0;
    while (!level.empty()) {
        std::vector<Element> next;
        for (const auto& element : level) {
            // The bound holds inside a level too: one wide level of a slow app would otherwise
            // be read whole, holding the reading (and the microphone with it) for minutes.
            if (examined >= webAreaBound) {
                return found;
            }
            ++examined;
            if (stringAttribute(ax, element, "AXRole") == "AXWebArea") {
                found.push_back(element);
                continue;
            }
            auto children = elements(ax, element, "AXChildren");
            next.insert(next.end(), children.begin(), children.end());
        }
        level = std::move(next);
    }
    return found;
}

bool MeetingMuteReader::namesMic(const Accessibility& ax, const Element& element) {
    for (const char* attribute : {"AXTitle", "AXDescription"}) {
        if (auto label = stringAttribute(ax, element, attribute);
            label && lowered(*label).find("mic") != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::optional<Element> MeetingMuteReader::search(const Accessibility& ax, const Element& window) {
    for (const auto& area : webAreas(ax, window)) {
        for (const char* text : {"microphone", "mic"}) {
            SearchPredicate predicate{"AXButtonSearchKey", text, "AXDirectionNext", searchResults,
                                      false};
            auto result = ax.copyParameterizedAttributeValue(area, "AXUIElementsForSearchPredicate",
                                                             Value(predicate));
            const auto* list = result.isOk() ? std::get_if<ElementList>(&*result.value) : nullptr;
            if (!list) {
                break; // the next web area
            }
            for (const auto& element : *list) {
                ax.setMessagingTimeout(element, timeout);
                if (muted(ax, element) && namesMic(ax, element)) {
                    return element;
                }
            }
        }
    }
    return std::nullopt;
}

std::shared_ptr<MeetingMuteReader> MeetingMuteReader::make(Dependencies dependencies) {
    return std::shared_ptr<MeetingMuteReader>(new MeetingMuteReader(std::move(dependencies)));
}

MeetingMuteReader::MeetingMuteReader(Dependencies dependencies)
    : deps_(std::move(dependencies)) {}

std::vector<std::pair<ProcessID, Element>>
MeetingMuteReader::windows(const std::vector<ProcessID>& pids) const {
    std::vector<std::pair<ProcessID, Element>> out;
    const auto& ax = *deps_.accessibility;
    for (const auto pid : pids) {
        const auto app = ax.applicationElement(pid);
        ax.setMessagingTimeout(app, timeout);
        for (const auto& window : elements(ax, app, "AXWindows")) {
            out.emplace_back(pid, window);
        }
    }
    return out;
}

bool MeetingMuteReader::record(const Element& control, const Element& window, ProcessID pid,
                               bool muted, bool page) {
    button_ = std::make_pair(pid, control);
    window_ = Window{pid, window, page};
    missedAt_.reset();
    last_ = muted;
    return muted;
}

std::optional<bool> MeetingMuteReader::found(const Element& window, ProcessID pid) {
    const auto& ax = *deps_.accessibility;
    if (auto control = search(ax, window)) {
        if (auto m = muted(ax, *control)) {
            return record(*control, window, pid, *m, true);
        }
    }
    std::int64_t budget = deepBudget;
    if (auto control = find(ax, window, budget)) {
        if (auto m = muted(ax, *control)) {
            return record(*control, window, pid, *m, false);
        }
    }
    return std::nullopt;
}

bool MeetingMuteReader::recentMiss() const {
    return missedAt_ && deps_.clock->uptime() - *missedAt_ < backOff;
}

std::optional<bool> MeetingMuteReader::readNow(const std::vector<ProcessID>& pids) {
    if (!deps_.accessibility || !deps_.accessibility->isProcessTrusted()) {
        return std::nullopt;
    }
    const auto& ax = *deps_.accessibility;
    if (button_ && listed(pids, button_->first)) {
        if (auto m = muted(ax, button_->second)) {
            last_ = m;
            return m;
        }
    }
    // A control of a web page stays known while it gives no answer (the page may come back);
    // a native one is looked for again.
    if (!window_ || !window_->page) {
        button_.reset();
    }
    if (menuItem_ && listed(pids, menuItem_->first)) {
        if (auto m = muted(ax, menuItem_->second)) {
            last_ = m;
            return m;
        }
    }
    menuItem_.reset();
    const bool missed = recentMiss();
    if (window_ && listed(pids, window_->pid)) {
        if (missed && window_->page) {
            return last_;
        }
        const auto known = *window_;
        if (auto m = found(known.element, known.pid)) {
            return m;
        }
        for (const auto& [pid, window] : windows(pids)) {
            std::int64_t budget = quickBudget;
            if (auto control = find(ax, window, budget)) {
                if (auto m = muted(ax, *control)) {
                    return record(*control, window, pid, *m, false);
                }
            }
        }
    }
    if (!missed) {
        for (const auto pid : pids) {
            const auto app = ax.applicationElement(pid);
            ax.setMessagingTimeout(app, timeout);
            if (auto item = menuItem(ax, app)) {
                if (auto m = muted(ax, *item)) {
                    menuItem_ = std::make_pair(pid, *item);
                    missedAt_.reset();
                    last_ = m;
                    return m;
                }
            }
        }
        // Apps on the accessibility bus expose their trees already; there is nothing to wake.
        woken_.insert(pids.begin(), pids.end());
        for (const auto& [pid, window] : windows(pids)) {
            if (auto m = found(window, pid)) {
                return m;
            }
        }
        missedAt_ = deps_.clock->uptime();
    }
    return last_;
}

QCoro::Task<std::optional<bool>> MeetingMuteReader::isMuted(std::vector<ProcessID> pids) {
    auto self = shared_from_this();
    runtime::OffThread<std::optional<bool>> read(
        [self](std::function<void()> work) { self->queue_.submit(std::move(work)); }, deps_.home,
        [self, pids = std::move(pids)] { return self->readNow(pids); });
    co_return co_await read;
}

QCoro::Task<std::optional<bool>>
MeetingMuteReader::isMuted(std::function<std::vector<ProcessID>()> find) {
    auto self = shared_from_this();
    runtime::OffThread<std::optional<bool>> read(
        [self](std::function<void()> work) { self->queue_.submit(std::move(work)); }, deps_.home,
        [self, find = std::move(find)] { return self->readNow(find()); });
    co_return co_await read;
}

} // namespace torvane::meetings
