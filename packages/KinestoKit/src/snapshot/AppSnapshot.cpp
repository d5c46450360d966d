#include "KinestoKit/snapshot/AppSnapshot.h"

#include "KinestoKit/snapshot/ElementText.h"
#include "KinestoKit/support/ComputerUseError.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kinesto {

namespace {

std::mutex activityMutex;
std::function<std::optional<DesktopActivity>()>& activityProvider() {
    static std::function<std::optional<DesktopActivity>()> provider;
    return provider;
}

} // namespace

void setDesktopActivityProvider(std::function<std::optional<DesktopActivity>()> provider) {
    std::lock_guard lock(activityMutex);
    activityProvider() = std::move(provider);
}

std::optional<DesktopActivity> currentDesktopActivity() {
    std::function<std::optional<DesktopActivity>()> provider;
    {
        std::lock_guard lock(activityMutex);
        provider = activityProvider();
    }
    return provider ? provider() : std::nullopt;
}

std::string AppSnapshot::appKey() const {
    return lowercased(app.bundleIdentifier.value_or(app.name));
}

bool AppSnapshot::hasSameTarget(const AppSnapshot& other) const {
    if (appKey() != other.appKey() || app.pid != other.app.pid) {
        return false;
    }
    if (app.runningApplication.launchDate != other.app.runningApplication.launchDate) {
        return false;
    }
    if (targetWindowID != other.targetWindowID || mode != other.mode) {
        return false;
    }
    if (mode == SnapshotMode::fixture && windowTitle != other.windowTitle) {
        return false;
    }
    return true;
}

AppSnapshot AppSnapshot::withoutScreenshot() const {
    AppSnapshot copy = *this;
    copy.screenshotPNGData.reset();
    return copy;
}

std::string AppSnapshot::renderedText() const {
    return renderedText(SnapshotTextStyle::fullState, {});
}

std::string
AppSnapshot::renderedText(SnapshotTextStyle,
                          const std::optional<std::vector<std::string>>& replacingTreeLines) const {
    std::string out =
        "App=" + app.bundleIdentifier.value_or(app.name) + " (pid " + std::to_string(app.pid) + ")";
    out += "\nWindow: " + quoted(displayWindowTitle(windowTitle, app.name)) + ", App: " + app.name +
           ".";
    if (auto activity = currentDesktopActivity();
        activity && activity->frontmostPID && *activity->frontmostPID == app.pid) {
        auto seconds =
            static_cast<long long>(std::floor(std::max(0.0, activity->secondsSinceLastInput)));
        out += "\n" + app.name +
               " is in front; the last keyboard or mouse input, yours included, was " +
               std::to_string(seconds) + " s ago.";
    }
    for (auto& line : replacingTreeLines ? *replacingTreeLines : treeLines) {
        out += "\n";
        out += line;
    }
    if (selectedText && !selectedText->empty()) {
        out += "\n\nSelected text: [" + *selectedText + "]";
    } else if (focusedSummary) {
        out += "\n\nThe focused UI element is " + *focusedSummary + ".";
    }
    return out;
}

std::string noWindowFoundMessage(SnapshotRecoveryPolicy policy) {
    std::string base(computerUseNoWindowFoundMessage);
    if (policy == SnapshotRecoveryPolicy::recoverWindow) {
        return base;
    }
    return base + ". " + std::string(windowRecoveryHint);
}

SnapshotRecoveryPolicy snapshotRecoveryPolicy(std::optional<bool> allowWindowRecovery,
                                              const Environment& environment) {
    if (allowWindowRecovery) {
        return *allowWindowRecovery ? SnapshotRecoveryPolicy::recoverWindow
                                    : SnapshotRecoveryPolicy::readOnly;
    }
    auto it = environment.find("KINESTO_ALLOW_WINDOW_RECOVERY");
    if (it == environment.end()) {
        return SnapshotRecoveryPolicy::readOnly;
    }
    auto word = lowercased(trimmed(it->second));
    if (word == "1" || word == "true" || word == "yes" || word == "on") {
        return SnapshotRecoveryPolicy::recoverWindow;
    }
    return SnapshotRecoveryPolicy::readOnly;
}

std::string displayWindowTitle(const std::optional<std::string>& title, std::string_view appName) {
    if (!title || title->empty()) {
        return std::string(appName);
    }
    if (title->starts_with(std::string(appName) + " \u2013")) {
        return std::string(appName);
    }
    return *title;
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    out.append(text);
    out.push_back('"');
    return out;
}

std::optional<std::string> copySelectedText(const Element& element,
                                            const SnapshotTextLimit& limit) {
    auto selected = stringValue(element, "AXSelectedText");
    if (!selected) {
        return std::nullopt;
    }
    auto text = sanitizeText(*selected, limit);
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

namespace {

bool fitsInt(double v) {
    if (!std::isfinite(v)) {
        return false;
    }
    double t = std::trunc(v);
    return t >= -9223372036854775808.0 && t < 9223372036854775808.0;
}

} // namespace

std::optional<ax::Rect> validAccessibilityFrame(const ax::Rect& r) {
    if (fitsInt(r.x) && fitsInt(r.y) && fitsInt(r.width) && fitsInt(r.height)) {
        return r;
    }
    return std::nullopt;
}

std::optional<std::string> renderedLocalFrame(const ax::Rect& r) {
    if (!validAccessibilityFrame(r)) {
        return std::nullopt;
    }
    auto n = [](double v) { return std::to_string(static_cast<long long>(std::trunc(v))); };
    return "x=" + n(r.x) + ", y=" + n(r.y) + ", w=" + n(r.width) + ", h=" + n(r.height);
}

bool enableBestEffortAccessibilityModes(const Element& appElement) {
    if (!appElement.backend()) {
        return false;
    }
    auto first = appElement.backend()->setAttributeValue(appElement, "AXManualAccessibility", true);
    appElement.backend()->setAttributeValue(appElement, "AXEnhancedUserInterface", true);
    return first == ax::AXError::success;
}

namespace SnapshotBuilder {

std::optional<Element> preferredFocusedElement(const Element& appElement, ax::ProcessID appPID,
                                               const std::optional<Element>& focusedApplication,
                                               const std::optional<Element>& systemWide) {
    std::vector<Element> sources;
    if (focusedApplication && pid(*focusedApplication) == appPID) {
        if (systemWide) {
            sources.push_back(*systemWide);
        }
        sources.push_back(*focusedApplication);
    }
    // The focused application is normally the app element itself: asking it again cannot
    // answer otherwise, and on the accessibility bus each asking walks the app's whole window.
    if (std::find(sources.begin(), sources.end(), appElement) == sources.end()) {
        sources.push_back(appElement);
    }
    for (auto& source : sources) {
        if (auto e = copyElement(source, "AXFocusedUIElement")) {
            return e;
        }
    }
    return std::nullopt;
}

std::optional<Element> usableWindowElement(const std::optional<Element>& element) {
    if (!element) {
        return std::nullopt;
    }
    auto role = stringValue(*element, "AXRole");
    if (!role || *role != "AXWindow") {
        return std::nullopt;
    }
    auto minimized = boolValue(*element, "AXMinimized");
    if (minimized && *minimized) {
        return std::nullopt;
    }
    return element;
}

} // namespace SnapshotBuilder

} // namespace kinesto
