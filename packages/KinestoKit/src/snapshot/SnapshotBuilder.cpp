#include "KinestoKit/snapshot/SnapshotBuilder.h"

#include "KinestoKit/discovery/AppDiscovery.h"
#include "KinestoKit/snapshot/ElementText.h"
#include "KinestoKit/snapshot/TreeRenderer.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "KinestoKit/support/TimingLog.h"
#include "platform/apps/SensitiveApps.h"

#include <QUrl>
#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <unordered_set>

namespace kinesto {

bool appHasLazyWebAccessibility(const std::optional<std::string>& bundleURL) {
    if (!bundleURL || bundleURL->empty()) {
        return false;
    }
    std::string path = *bundleURL;
    if (path.starts_with("file:")) {
        // A file address escapes blanks and other characters ("Web%20Browser").
        path = QUrl(QString::fromStdString(path)).toLocalFile().toStdString();
    }
    // An app built on a browser engine ships the engine's own files beside its program:
    // Electron and Chromium their "chrome_*.pak" resources and "chrome-sandbox", CEF its
    // "libcef.so". A shared program folder (/usr/bin) holds a browser's launcher, never these.
    std::error_code ec;
    std::filesystem::directory_iterator it(std::filesystem::path(path), ec);
    if (ec) {
        return false;
    }
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) {
            return false;
        }
        auto name = lowercased(it->path().filename().string());
        if ((name.starts_with("chrome_") && name.ends_with(".pak")) || name == "chrome-sandbox" ||
            name == "libcef.so") {
            return true;
        }
    }
    return false;
}

std::string notOnAccessibilityBusMessage(const std::string& appName) {
    return appName +
           " has a window on screen but is not on the accessibility bus, so it cannot be read "
           "or acted on. Apps join the bus when they start with the desktop's accessibility "
           "switched on (`kinesto doctor` switches it on): restart the app. GTK apps join "
           "unless their environment holds NO_AT_BRIDGE=1 or GTK_A11Y=none; Qt apps join as "
           "well when their environment holds QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.";
}

namespace SnapshotBuilder {

namespace {

bool isTrue(const Element& e, std::string_view name) {
    auto v = boolValue(e, name);
    return v && *v;
}

bool isUsableWindowElement(const std::optional<Element>& e) {
    if (!e) {
        return false;
    }
    auto role = stringValue(*e, "AXRole");
    return role && *role == "AXWindow" && !isTrue(*e, "AXMinimized");
}

ElementList windowsOf(const Element& app) {
    return copyArray(app, "AXWindows").value_or(ElementList{});
}

std::optional<Element> firstWindow(const Element& app) {
    for (auto& w : windowsOf(app)) {
        auto role = stringValue(w, "AXRole");
        if (role && *role == "AXWindow" && !isTrue(w, "AXMinimized")) {
            return w;
        }
    }
    return std::nullopt;
}

std::optional<Element> minimizedWindow(const Element& app) {
    std::optional<Element> first;
    for (auto& w : windowsOf(app)) {
        auto role = stringValue(w, "AXRole");
        if (!role || *role != "AXWindow" || !isTrue(w, "AXMinimized")) {
            continue;
        }
        if (isTrue(w, "AXMain")) {
            return w;
        }
        if (!first) {
            first = w;
        }
    }
    return first;
}

bool hasMinimizedWindow(const Element& app) {
    for (auto& w : windowsOf(app)) {
        if (isTrue(w, "AXMinimized")) {
            return true;
        }
    }
    return false;
}

std::optional<Element> preferredFocusedWindow(const Element& appElement, ax::ProcessID appPID,
                                              const std::optional<Element>& focusedApplication,
                                              const Element& systemWide) {
    auto focusedWindow = [](const Element& e) -> std::optional<Element> {
        auto w = copyElement(e, "AXFocusedWindow");
        return isUsableWindowElement(w) ? w : std::nullopt;
    };
    if (focusedApplication && pid(*focusedApplication) == appPID) {
        if (auto w = focusedWindow(systemWide)) {
            return w;
        }
        if (auto w = focusedWindow(*focusedApplication)) {
            return w;
        }
        if (auto w = firstWindow(*focusedApplication)) {
            return w;
        }
    }
    if (auto w = focusedWindow(appElement)) {
        return w;
    }
    return firstWindow(appElement);
}

bool hasWindowAbove(ax::ProcessID target, ax::ProcessID userPID, const win::WindowServer& windows) {
    auto list = windows.windowList(win::onScreenOnly | win::excludeDesktopElements, 0);
    if (!list) {
        return false;
    }
    for (auto& w : *list) {
        if (w.layer != 0) {
            continue;
        }
        if (w.ownerPID == target) {
            return true;
        }
        if (w.ownerPID == userPID) {
            return false;
        }
    }
    return false;
}

void raiseUserWindow(ax::ProcessID userPID, const Element& window, const SnapshotServices& s) {
    if (s.apps->frontmostPID() != userPID) {
        return;
    }
    auto focused = copyElement(s.accessibility->applicationElement(userPID), "AXFocusedWindow");
    if (focused && *focused == window && window.backend()) {
        window.backend()->performAction(window, "AXRaise");
    }
}

bool recoverVisibleWindow(const RunningAppDescriptor& app, const Element& appElement,
                          const SnapshotServices& s) {
    if (!s.apps || hasMinimizedWindow(appElement)) {
        return false;
    }
    std::optional<ax::ProcessID> userPID;
    std::optional<Element> userWindow;
    if (auto front = s.apps->frontmostPID(); front && *front != app.pid) {
        s.apps->protectFocus(app.pid, *front);
        userPID = *front;
        userWindow = copyElement(s.accessibility->applicationElement(*front), "AXFocusedWindow");
    }
    bool unhidden = s.apps->unhide(app.pid);
    bool opened = app.bundleIdentifier && s.apps->openInBackground(*app.bundleIdentifier);
    if (!unhidden && !opened) {
        return false;
    }
    auto& clock = s.clock();
    double start = clock.now();
    while (clock.now() - start < windowVisibilityRecoveryDelay) {
        if (userWindow && s.windows && hasWindowAbove(app.pid, *userPID, *s.windows)) {
            raiseUserWindow(*userPID, *userWindow, s);
        }
        clock.sleep(0.03);
    }
    return true;
}

std::optional<WindowCapture> resolveCapture(ax::ProcessID pid, const Element& window,
                                            const std::optional<std::string>& title,
                                            const SnapshotServices& s) {
    auto& clock = s.clock();
    double start = clock.now();
    std::optional<std::uint32_t> exact;
    if (window.backend()) {
        exact = window.backend()->windowNumber(window);
        if (exact && *exact == 0) {
            exact.reset();
        }
    }
    auto services = s.capture();
    auto capture = WindowCapture::resolve(pid, exact, services);
    if (!capture) {
        capture = WindowCapture::resolveByTitle(pid, title, win::onScreenOnly, services);
    }
    if (!capture) {
        capture = WindowCapture::resolveByTitle(pid, title, win::allWindows, services);
    }
    TimingLog::log("snapshot.window_capture", start, clock);
    return capture;
}

// The app shows a window on screen, but no element of it is on the accessibility bus: the
// app never joined the bus.
bool showsWindowOffTheBus(const RunningAppDescriptor& app, const Element& appElement,
                          const SnapshotServices& s) {
    if (!s.windows || !appElement.backend()) {
        return false;
    }
    auto role = appElement.backend()->copyAttributeValue(appElement, "AXRole");
    if (role.error != ax::AXError::invalidElement) {
        return false;
    }
    auto list = s.windows->windowList(win::onScreenOnly | win::excludeDesktopElements, 0);
    return list && std::any_of(list->begin(), list->end(), [&](const win::WindowInfo& w) {
               return w.ownerPID == app.pid && w.layer.value_or(0) == 0;
           });
}

std::optional<Element> announcedFocus(const RunningAppDescriptor& app, const SnapshotServices& s) {
    auto announced = s.focus ? s.focus->current() : std::nullopt;
    if (!announced || announced->pid != app.pid || !announced->element.backend()) {
        return std::nullopt;
    }
    const auto& e = announced->element;
    auto focused = boolValue(e, "AXFocused");
    auto focusable = e.backend()->isAttributeSettable(e, "AXFocused");
    if (!focused || !*focused || !focusable.isOk() || !*focusable.value) {
        return std::nullopt;
    }
    return e;
}

// An app behind another app's window holds no keyboard focus, and Qt then marks none of its
// elements FOCUSED. What takes its keys once its window is active again is the element it
// announced last in that window (not in a menu's popup, say) that can still take the focus.
std::optional<Element> backgroundFocus(const RunningAppDescriptor& app, const SnapshotServices& s,
                                       const std::optional<Element>& focusedApp,
                                       const Element& window) {
    if (!s.focus || (focusedApp && pid(*focusedApp) == app.pid)) {
        return std::nullopt;
    }
    for (const auto& e : s.focus->recentFocusOf(app.pid)) {
        if (!e.backend() || copyElement(e, "AXWindow") != window) {
            continue;
        }
        auto focusable = e.backend()->isAttributeSettable(e, "AXFocused");
        if (focusable.isOk() && *focusable.value) {
            return e;
        }
    }
    return std::nullopt;
}

struct Walk {
    AXReadCache cache;
    TreeRenderer renderer;
    Walk(const RenderContext& ctx)
        : cache(renderedAttributes())
        , renderer(ctx, cache) {}
};

// How many elements a tree read takes in for a walk: the walk numbers at most the node
// budget, and visits a few more that it does not number (wrappers it leaves out, texts it
// summarises). The read goes as deep as the walk may: left-out wrappers do not count
// towards the depth limit, so it gives none.
int treeReadBudget(const AccessibilityTreeLimits& limits) {
    return limits.maxNodeCount + limits.maxNodeCount / 4;
}

using FocusFinder = std::function<std::optional<Element>(const AXReadCache&)>;

// Renders a window whose tree was read into the walk's cache. `findFocus`, when given, names
// the focused element first, from what was read.
void renderWindow(Walk& walk, const Element& window, const RenderContext& ctx,
                  const FocusFinder& findFocus) {
    walk.renderer.context = ctx;
    if (findFocus) {
        walk.renderer.context.focusedElement = findFocus(walk.cache);
    }
    walk.renderer.render(window);
}

// Reads the window's tree and renders it.
std::unique_ptr<Walk> walkWindow(const Element& window, const RenderContext& ctx,
                                 torvane::platform::Clock& clock,
                                 const FocusFinder& findFocus = {}) {
    auto walk = std::make_unique<Walk>(ctx);
    double start = clock.now();
    walk->cache.prefetchTree(window, treeReadBudget(ctx.treeLimits), 0);
    renderWindow(*walk, window, ctx, findFocus);
    TimingLog::log("snapshot.tree_walk", start, clock);
    return walk;
}

// The tree of the window the app's previous snapshot showed, read on a thread of its own while
// the snapshot finds out which window the app shows now, captures it and looks for its focus:
// after an action the app mostly shows the same window, and its read (nearly all of a
// snapshot's time) then starts with the snapshot instead of after those steps. Another window
// stops the read, which ends with the requests it has in flight.
class WalkAhead {
public:
    WalkAhead(const Element& window, const AccessibilityTreeLimits& limits)
        : window_(window)
        , walk_(std::make_unique<Walk>(
              RenderContext{std::nullopt, std::nullopt, SnapshotTextLimit::defaults(), limits})) {
        thread_ = std::thread([this, budget = treeReadBudget(limits)] {
            try {
                walk_->cache.prefetchTree(window_, budget, 0, &stop_);
            } catch (...) {
                // What could not be read ahead is read as the walk renders it.
            }
        });
    }
    ~WalkAhead() { stop(); }
    WalkAhead(const WalkAhead&) = delete;
    WalkAhead& operator=(const WalkAhead&) = delete;

    // The read, once complete, when it was of `window`; none (and the read stopped) otherwise.
    std::unique_ptr<Walk> take(const Element& window) {
        if (!(window == window_)) {
            stop();
            return nullptr;
        }
        if (thread_.joinable()) {
            thread_.join();
        }
        return std::move(walk_);
    }

private:
    void stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    Element window_;
    std::unique_ptr<Walk> walk_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Whether the previous snapshot's window may be read before this snapshot has chosen its
// window: the same run of the app, a window on screen, and no website the user excluded,
// whose pages are never read before the check that keeps them out.
bool mayWalkAhead(const RunningAppDescriptor& app, const AppSnapshot* previous) {
    return previous && previous->mode == SnapshotMode::accessibility && previous->windowElement &&
           !previous->windowMinimized && previous->app.pid == app.pid &&
           previous->app.runningApplication.launchDate == app.runningApplication.launchDate &&
           !torvane::platform::apps::excludesWebsites();
}

} // namespace

// The element with the keyboard focus in a window, from what a tree read of the window
// already holds, by the rule the accessibility backend follows when asked: the deepest
// element that is focused and can take the focus, else the deepest focused one. Nothing when
// nothing in the window is focused; absent when the read did not cover the whole window, so
// that only the backend can tell.
std::optional<std::optional<Element>> focusInRead(const Element& window, const AXReadCache& cache) {
    struct Item {
        Element element;
        int depth;
        bool insideFocus;
    };
    std::deque<Item> frontier{{window, 0, false}};
    std::unordered_set<Element, ax::ElementHash> seen;
    std::optional<Element> best;
    std::optional<Element> anyFocused;
    int bestDepth = -1;
    int anyDepth = -1;
    bool narrowed = false;
    while (!frontier.empty()) {
        auto [element, depth, inside] = frontier.front();
        frontier.pop_front();
        if (!seen.insert(element).second) {
            continue;
        }
        auto focusedValue = cache.kept(element, "AXFocused");
        auto childrenValue = cache.kept(element, "AXChildren");
        if (!focusedValue || !childrenValue) {
            return std::nullopt;
        }
        auto* flag = *focusedValue ? std::get_if<bool>(&**focusedValue) : nullptr;
        bool focused = flag && *flag;
        bool focusable = false;
        if (focused) {
            auto settable = cache.keptSettable(element, "AXFocused");
            if (!settable) {
                return std::nullopt;
            }
            focusable = *settable;
        }
        if (focused && depth > anyDepth) {
            anyFocused = element;
            anyDepth = depth;
        }
        if (focused && focusable && depth > bestDepth) {
            best = element;
            bestDepth = depth;
            // A deeper focus can only lie inside this one.
            frontier.clear();
            narrowed = true;
        }
        bool within = (focused && focusable) || inside;
        if (narrowed && !within) {
            continue;
        }
        auto* children = *childrenValue ? std::get_if<ElementList>(&**childrenValue) : nullptr;
        if (children) {
            for (auto& child : *children) {
                frontier.push_back({child, depth + 1, within});
            }
        }
    }
    return best ? best : anyFocused;
}

// The menu bar near the top of a window (within three levels of it, where toolkits on the
// accessibility bus keep it, first in breadth-first order), from what a tree read of the window
// already holds. None when the read shows that the window holds no menu bar there; absent when
// the read does not tell.
std::optional<std::optional<Element>> menuBarInRead(const Element& window,
                                                    const AXReadCache& cache) {
    std::deque<std::pair<Element, int>> frontier{{window, 0}};
    std::unordered_set<Element, ax::ElementHash> seen;
    while (!frontier.empty()) {
        auto [element, depth] = frontier.front();
        frontier.pop_front();
        if (!seen.insert(element).second) {
            continue;
        }
        auto role = cache.kept(element, "AXRole");
        auto children = cache.kept(element, "AXChildren");
        if (!role || !children) {
            return std::nullopt;
        }
        if (auto* text = ax::asString(*role); text && *text == "AXMenuBar") {
            return std::optional<Element>(element);
        }
        auto* list = *children ? std::get_if<ElementList>(&**children) : nullptr;
        if (list && depth < 3) {
            for (auto& child : *list) {
                frontier.emplace_back(child, depth + 1);
            }
        }
    }
    return std::optional<Element>();
}

namespace {

// Visits the outermost web areas of a window, nearest first, within a bounded walk; stops when
// `visit` returns true and says whether it did.
template <typename Visit>
bool anyWebArea(const Element& window, Visit visit) {
    std::deque<std::pair<Element, int>> queue{{window, 0}};
    int visited = 0;
    while (!queue.empty() && visited < 400) {
        auto [element, depth] = queue.front();
        queue.pop_front();
        ++visited;
        auto role = stringValue(element, "AXRole");
        if (role && trimmed(*role) == axWebAreaRole) {
            if (visit(element)) {
                return true;
            }
            continue;
        }
        if (depth <= 11) {
            for (auto& child : copyArray(element, "AXChildren").value_or(ElementList{})) {
                queue.emplace_back(child, depth + 1);
            }
        }
    }
    return false;
}

// Whether the window shows a page on a website the user excluded. Only the pages' addresses
// are read, so nothing of the page itself is read, pictured or handed on.
bool showsExcludedWebsite(const Element& window) {
    if (!torvane::platform::apps::excludesWebsites()) {
        return false;
    }
    return anyWebArea(window, [](const Element& area) {
        auto value = attributeValue(area, "AXURL");
        const std::string* address = ax::asString(value);
        if (auto* url = value ? std::get_if<ax::Url>(&*value) : nullptr) {
            address = &url->absoluteString;
        }
        return address && torvane::platform::apps::isExcluded(std::nullopt, *address);
    });
}

} // namespace

void refreshWebContent(const Element& window) {
    anyWebArea(window, [](const Element& area) {
        if (area.backend()) {
            area.backend()->performAction(area, "AXScrollToVisible");
        }
        return false;
    });
}

AppSnapshot build(const RunningAppDescriptor& app, const SnapshotServices& s,
                  const SnapshotTextLimit& textLimit, const AccessibilityTreeLimits& treeLimits,
                  std::optional<SnapshotRecoveryPolicy> requestedPolicy,
                  const AppSnapshot* previous, int nextElementID) {
    auto policy = requestedPolicy.value_or(snapshotRecoveryPolicy(std::nullopt));
    auto& clock = s.clock();

    // 1. The fixture app publishes its state instead.
    if (app.name == FixtureBridge::appName) {
        if (auto state = FixtureBridge::readState(s.fixtureDirectory, clock)) {
            return buildFixtureSnapshot(app, *state, textLimit, treeLimits, previous,
                                        nextElementID);
        }
    }
    // 2. Permission: the permission record, else the process's own trust.
    if (!s.accessibility) {
        throw ComputerUseError::permissionDenied(std::string(accessibilityPermissionMessage));
    }
    auto recorded = s.apps ? s.apps->accessibilityAuthorization() : std::nullopt;
    if (!(recorded && *recorded) && !s.accessibility->isProcessTrusted()) {
        throw ComputerUseError::permissionDenied(std::string(accessibilityPermissionMessage));
    }
    std::optional<WalkAhead> ahead;
    if (mayWalkAhead(app, previous)) {
        ahead.emplace(*previous->windowElement, treeLimits);
    }
    // 3. The app element, in full accessibility.
    auto appElement = s.accessibility->applicationElement(app.pid);
    bool lazyWeb = enableBestEffortAccessibilityModes(appElement) ||
                   appHasLazyWebAccessibility(app.runningApplication.bundleURL);
    // 4. The window.
    auto systemWide = s.accessibility->systemWideElement();
    auto focusedApp = copyElement(systemWide, "AXFocusedApplication");
    auto window = preferredFocusedWindow(appElement, app.pid, focusedApp, systemWide);
    if (!window && policy == SnapshotRecoveryPolicy::recoverWindow &&
        recoverVisibleWindow(app, appElement, s)) {
        focusedApp = copyElement(systemWide, "AXFocusedApplication");
        window = preferredFocusedWindow(appElement, app.pid, focusedApp, systemWide);
    }
    bool minimized = false;
    if (!window) {
        window = minimizedWindow(appElement);
        minimized = window.has_value();
    }
    if (!window) {
        if (showsWindowOffTheBus(app, appElement, s)) {
            throw ComputerUseError::stateUnavailable(notOnAccessibilityBusMessage(app.name));
        }
        throw ComputerUseError::stateUnavailable(noWindowFoundMessage(policy));
    }
    // 5, 6. Title and the window-server window.
    auto title = stringValue(*window, "AXTitle");
    auto capture = resolveCapture(app.pid, *window, title, s);
    // 7. Recovery when the window server does not show it.
    if (!capture) {
        auto refuse = [&] {
            bool longText = policy == SnapshotRecoveryPolicy::readOnly && !minimized;
            throw ComputerUseError::stateUnavailable(
                noWindowFoundMessage(longText ? SnapshotRecoveryPolicy::readOnly
                                              : SnapshotRecoveryPolicy::recoverWindow));
        };
        if (policy == SnapshotRecoveryPolicy::readOnly ||
            !recoverVisibleWindow(app, appElement, s)) {
            refuse();
        }
        focusedApp = copyElement(systemWide, "AXFocusedApplication");
        auto recovered = preferredFocusedWindow(appElement, app.pid, focusedApp, systemWide);
        if (!recovered) {
            refuse();
        }
        window = recovered;
        minimized = false;
        title = stringValue(*window, "AXTitle");
        capture = resolveCapture(app.pid, *window, title, s);
        if (!capture) {
            refuse();
        }
    }
    // The user's excluded websites are kept out as their apps are, before anything is read.
    if (showsExcludedWebsite(*window)) {
        throw AppSafetyPolicy::permissionDenied(app.bundleIdentifier.value_or(app.name));
    }
    // 8. Screenshot with sheets, encoded while the tree is read.
    auto sheets = WindowCapture::sheets(*window, app.pid, s.capture());
    auto png = std::async(std::launch::async, [image = *capture, sheets = std::move(sheets)] {
        return image.pngDataIfAvailable(sheets);
    });
    // 9. Focused element and selection: the one the app last announced, as accessibility
    // clients follow the focus, while it still has it (or, for an app in the background, while
    // it can still take it); else the one found in the app.
    auto focused = announcedFocus(app, s);
    if (!focused) {
        focused = backgroundFocus(app, s, focusedApp, *window);
    }
    // Else the app is asked, which on the accessibility bus walks the app's active window for
    // its focused element: when that window is the one walked below, its tree read answers
    // the same without a second walk.
    const bool searchFocus = !focused;
    bool windowActive = false;
    if (searchFocus && !minimized) {
        windowActive = isTrue(*window, "AXMain");
    }
    auto findFocus = [&](const AXReadCache& read) {
        if (windowActive) {
            if (auto inRead = focusInRead(*window, read)) {
                return *inRead;
            }
        }
        return preferredFocusedElement(appElement, app.pid, focusedApp, systemWide);
    };
    // 10. A minimized browser-like window refreshes its web content first.
    if (minimized && lazyWeb) {
        refreshWebContent(*window);
    }
    // 11. The walk.
    RenderContext ctx{capture->bounds, focused, textLimit, treeLimits};
    FocusFinder focusFinder = searchFocus ? FocusFinder(findFocus) : nullptr;
    std::unique_ptr<Walk> walk;
    if (ahead && !minimized) {
        double start = clock.now();
        if ((walk = ahead->take(*window))) {
            renderWindow(*walk, *window, ctx, focusFinder);
            TimingLog::log("snapshot.tree_walk", start, clock);
        }
    }
    ahead.reset();
    if (!walk) {
        walk = walkWindow(*window, ctx, clock, focusFinder);
    }
    if (searchFocus) {
        focused = walk->renderer.context.focusedElement;
        ctx.focusedElement = focused;
    }
    std::optional<std::string> selected;
    if (focused) {
        selected = copySelectedText(*focused, textLimit);
    }
    // 12. Notes, and the wait for web content still loading. Only a window that holds a web
    // area (a document-web element) waits, and only while that area is busy or empty; a
    // browser engine builds it for the accessibility bus after it was asked, so it is read
    // again until it is loaded.
    std::optional<std::string> note;
    if (minimized) {
        note = std::string(minimizedWindowNote);
    } else if (walk->renderer.webAreaLoading) {
        bool visible = s.windows && s.windows->keepVisible(capture->windowID, capture->bounds);
        if (visible) {
            for (int attempt = 0; attempt < webAreaRewalkAttempts; ++attempt) {
                clock.sleep(webAreaRewalkInterval);
                walk = walkWindow(*window, ctx, clock);
                if (!walk->renderer.webAreaLoading) {
                    break;
                }
            }
        } else {
            note = std::string(coveredWebContentNote);
        }
    }
    // 13. The menu bar as a second root.
    // A menu bar inside the window (as toolkits on the accessibility bus keep it) was walked.
    auto walked = [&](const Element& e) {
        return std::any_of(
            walk->renderer.nodes.begin(), walk->renderer.nodes.end(),
            [&](const AccessibilityTreeNode& n) { return n.record && n.record->element == e; });
    };
    // The app is asked only when the walk's read of the window does not show one: asking reads
    // the window again, element by element.
    auto menuBar = menuBarInRead(*window, walk->cache).value_or(std::nullopt);
    if (!menuBar) {
        menuBar = copyElement(appElement, "AXMenuBar");
    }
    if (menuBar && *menuBar != *window && !walked(*menuBar)) {
        walk->cache.prefetchTree(*menuBar, treeReadBudget(treeLimits), 0);
        walk->renderer.render(*menuBar);
    }
    // 14, 15. Stable ids against the previous snapshot of the same window and process.
    const AccessibilityTree* previousTree = nullptr;
    if (previous && previous->tree && previous->app.pid == app.pid &&
        previous->app.runningApplication.launchDate == app.runningApplication.launchDate &&
        previous->targetWindowID && *previous->targetWindowID == capture->windowID) {
        previousTree = previous->tree.get();
    }
    AccessibilityTree tree(walk->renderer.nodes, previousTree, nextElementID,
                           walk->renderer.truncated);

    AppSnapshot snapshot;
    snapshot.app = app;
    snapshot.windowTitle = title;
    snapshot.windowBounds = capture->bounds;
    snapshot.targetWindowID = capture->windowID;
    snapshot.targetWindowLayer = capture->layer;
    snapshot.screenshotPNGData = png.get();
    snapshot.mode = SnapshotMode::accessibility;
    snapshot.treeLines = tree.lines();
    snapshot.focusedSummary = tree.focusedSummary();
    snapshot.focusedElement = focused;
    snapshot.selectedText = selected;
    snapshot.windowElement = window;
    snapshot.elements = tree.records();
    snapshot.textLimit = textLimit;
    snapshot.treeLimits = treeLimits;
    snapshot.occlusionNote = note;
    snapshot.windowMinimized = minimized;
    snapshot.tree = std::make_shared<const AccessibilityTree>(std::move(tree));
    snapshot.parents =
        std::make_shared<const std::unordered_map<Element, Element, ax::ElementHash>>(
            walk->cache.parentsFromChildren());
    return snapshot;
}

AppSnapshot buildFixtureSnapshot(const RunningAppDescriptor& app, const FixtureAppState& state,
                                 const SnapshotTextLimit& textLimit,
                                 const AccessibilityTreeLimits& treeLimits,
                                 const AppSnapshot* previous, int nextElementID) {
    auto elements = state.elements;
    std::stable_sort(elements.begin(), elements.end(),
                     [](auto& a, auto& b) { return a.index < b.index; });
    for (std::size_t i = 1; i < elements.size(); ++i) {
        if (elements[i].index == elements[i - 1].index) {
            throw FixtureBridgeError("fixture state: the elements \"" + elements[i - 1].identifier +
                                     "\" and \"" + elements[i].identifier + "\" share the index " +
                                     std::to_string(elements[i].index));
        }
    }
    std::vector<AccessibilityTreeNode> nodes;
    std::optional<int> rootIndex;
    for (auto& e : elements) {
        ax::Rect frame{e.frame.x, e.frame.y, e.frame.width, e.frame.height};
        auto local = validAccessibilityFrame(frame);
        auto frameText = local ? renderedLocalFrame(*local) : std::nullopt;
        bool focused = state.focusedIdentifier && *state.focusedIdentifier == e.identifier;
        std::string text = e.role;
        if (e.title) {
            text += " " + *e.title;
        }
        if (focused) {
            text += " (focused)";
        }
        text += " ID: " + e.identifier;
        if (e.value) {
            text += " Value: " + *e.value;
        }
        if (!e.actions.empty()) {
            text += " Secondary Actions: ";
            for (std::size_t i = 0; i < e.actions.size(); ++i) {
                text += (i ? ", " : "") + e.actions[i];
            }
        }
        if (frameText) {
            text += " Frame: " + *frameText;
        }
        AccessibilityTreeNode node;
        node.record =
            std::make_shared<ElementRecord>(e.index, e.identifier, std::nullopt, local, e.role,
                                            e.actions, e.actions, false, std::nullopt);
        node.parentID = rootIndex;
        node.depth = rootIndex ? 1 : 0;
        node.text = text;
        node.state.role = e.role;
        node.state.identifier = e.identifier;
        node.state.title = e.title;
        node.state.value = e.value;
        node.state.actions = e.actions;
        node.state.frame = frameText;
        node.state.focused = focused;
        if (!rootIndex) {
            rootIndex = e.index;
        }
        nodes.push_back(std::move(node));
    }
    const AccessibilityTree* previousTree = nullptr;
    if (previous && previous->tree && previous->app.pid == app.pid && previous->windowTitle &&
        *previous->windowTitle == state.windowTitle) {
        previousTree = previous->tree.get();
    }
    AccessibilityTree tree(nodes, previousTree, nextElementID, false);
    AppSnapshot snapshot;
    snapshot.app = app;
    snapshot.windowTitle = state.windowTitle;
    snapshot.windowBounds = ax::Rect{state.windowBounds.x, state.windowBounds.y,
                                     state.windowBounds.width, state.windowBounds.height};
    snapshot.mode = SnapshotMode::fixture;
    snapshot.treeLines = tree.lines();
    snapshot.focusedSummary = tree.focusedSummary();
    snapshot.elements = tree.records();
    snapshot.selectedText = state.selectedText;
    snapshot.textLimit = textLimit;
    snapshot.treeLimits = treeLimits;
    snapshot.tree = std::make_shared<const AccessibilityTree>(std::move(tree));
    return snapshot;
}

} // namespace SnapshotBuilder

} // namespace kinesto
