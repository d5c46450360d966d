#include "KinestoKit/input/InputSimulation.h"

#include "InputPosting.h"
#include "KinestoKit/input/KeyPressParser.h"
#include "KinestoKit/input/SkyClickDispatcher.h"
#include "KinestoKit/input/SkyKeyboardDispatcher.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "KinestoKit/support/TimingLog.h"
#include "platform/desktop/DesktopBackends.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

namespace kinesto {

using input::MouseEvent;
using input::MouseEventType;
using input::PostError;
using input::Route;

// --- Buttons ---

std::optional<MouseButtonKind> mouseButtonKind(std::string_view text) {
    for (auto b : {MouseButtonKind::left, MouseButtonKind::right, MouseButtonKind::middle}) {
        if (rawValue(b) == text) {
            return b;
        }
    }
    return std::nullopt;
}

std::string_view rawValue(MouseButtonKind button) {
    switch (button) {
    case MouseButtonKind::left:
        return "left";
    case MouseButtonKind::right:
        return "right";
    case MouseButtonKind::middle:
        return "middle";
    }
    return "left";
}

int buttonNumber(MouseButtonKind button) {
    return button == MouseButtonKind::left ? 0 : button == MouseButtonKind::right ? 1 : 2;
}

MouseEventType downEvent(MouseButtonKind button) {
    return button == MouseButtonKind::left    ? MouseEventType::leftMouseDown
           : button == MouseButtonKind::right ? MouseEventType::rightMouseDown
                                              : MouseEventType::otherMouseDown;
}

MouseEventType upEvent(MouseButtonKind button) {
    return button == MouseButtonKind::left    ? MouseEventType::leftMouseUp
           : button == MouseButtonKind::right ? MouseEventType::rightMouseUp
                                              : MouseEventType::otherMouseUp;
}

// --- Services ---

InputPacing InputPacing::fromEnvironment() {
    static const InputPacing pacing = [] {
        InputPacing p;
        p.typeChunkDelay = InputTiming::typeChunkDelay();
        p.pressKeySettle = InputTiming::pressKeySettle();
        p.focusRecordSettle = InputTiming::focusRecordSettle();
        p.skyClickDelayScale = InputTiming::skyClickDelayScale();
        p.keyWindowFallbackSettle = SkyKeyboardDispatcher::keyWindowFallbackSettle();
        p.releaseSettle = SkyKeyboardDispatcher::releaseSettle();
        return p;
    }();
    return pacing;
}

input::InputDesktop& InputServices::input() const {
    if (!desktop) {
        throw ComputerUseError::message(
            "Synthetic input is unavailable: the X11 display refused the input connection.");
    }
    return *desktop;
}

void InputServices::sleep(double seconds) const {
    if (seconds > 0) {
        clock->sleep(seconds);
    }
}

InputServices platformInputServices() {
    const auto& backends = torvane::platform::desktopBackends();
    InputServices services;
    services.desktop = backends.input;
    services.windows = backends.windows;
    services.apps = backends.apps;
    services.accessibility = backends.accessibility;
    return services;
}

std::string InputCapability::unavailableReason() const {
    if (missingFacilities.empty()) {
        return "available";
    }
    std::string text = "missing " + feature + " facilities: ";
    for (std::size_t i = 0; i < missingFacilities.size(); ++i) {
        text += (i ? ", " : "") + missingFacilities[i];
    }
    return text;
}

// --- Posting with every press released ---

[[noreturn]] void throwPostError(const PostError& error, const std::string& createText) {
    if (error.kind == PostError::Kind::create) {
        throw ComputerUseError::message(createText);
    }
    throw ComputerUseError::message("Could not deliver the input: " + error.reason + ".");
}

HeldInput::~HeldInput() {
    // Only a failure leaves anything held: release it, newest first, whatever answers.
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) {
        desktop_.postKey(route_, input::KeyEvent{it->keysym, false, it->modifiers});
    }
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
        desktop_.postMouse(route_, *it);
    }
}

void HeldInput::key(const input::KeyEvent& event, const std::string& createText) {
    if (auto error = desktop_.postKey(route_, event)) {
        throwPostError(*error, createText);
    }
    if (event.down) {
        keys_.push_back(event);
    } else {
        auto it = std::find_if(keys_.rbegin(), keys_.rend(),
                               [&](const auto& k) { return k.keysym == event.keysym; });
        if (it != keys_.rend()) {
            keys_.erase(std::next(it).base());
        }
    }
}

void HeldInput::mouse(const MouseEvent& event, const std::string& createText) {
    if (auto error = desktop_.postMouse(route_, event)) {
        throwPostError(*error, createText);
    }
    auto isDown = [](MouseEventType t) {
        return t == MouseEventType::leftMouseDown || t == MouseEventType::rightMouseDown ||
               t == MouseEventType::otherMouseDown;
    };
    auto upOf = [](MouseEventType t) {
        return t == MouseEventType::leftMouseDown    ? MouseEventType::leftMouseUp
               : t == MouseEventType::rightMouseDown ? MouseEventType::rightMouseUp
                                                     : MouseEventType::otherMouseUp;
    };
    if (isDown(event.type)) {
        auto up = event;
        up.type = upOf(event.type);
        up.eventNumber.reset();
        up.delta.reset();
        buttons_.push_back(up);
    } else if (!buttons_.empty() && event.type != MouseEventType::mouseMoved &&
               event.type != MouseEventType::leftMouseDragged) {
        auto it = std::find_if(buttons_.begin(), buttons_.end(),
                               [&](const MouseEvent& b) { return b.type == event.type; });
        if (it != buttons_.end()) {
            buttons_.erase(it);
        }
    }
}

namespace InputSimulation {

namespace {

std::string mouseCreateText(MouseEventType type) {
    return "Failed to create mouse event " + std::to_string(int(type)) + ".";
}

void requireRoute(const InputServices& s, Route::Kind kind, const char* text) {
    if (!s.input().canPost(kind)) {
        throw ComputerUseError::message(text);
    }
}

void click(const Route& route, Point point, MouseButtonKind button, int clickCount,
           const InputServices& s) {
    HeldInput held(s.input(), route);
    for (int pass = 0; pass < std::max(clickCount, 1); ++pass) {
        for (auto type : {MouseEventType::mouseMoved, downEvent(button), upEvent(button)}) {
            MouseEvent e;
            e.type = type;
            e.point = point;
            e.button = buttonNumber(button);
            e.clickState = clickCount;
            held.mouse(e, mouseCreateText(type));
            s.sleep(mouseEventPause);
        }
    }
}

void scroll(const Route& route, Point point, std::string_view direction, double pages,
            const InputServices& s) {
    auto lines = scrollWheelDelta(pages);
    input::ScrollEvent e;
    e.point = point;
    e.vertical = direction == "up" ? lines : direction == "down" ? -lines : 0;
    e.horizontal = direction == "left" ? lines : direction == "right" ? -lines : 0;
    if (auto error = s.input().postScroll(route, e)) {
        throwPostError(*error, "Failed to create scroll event.");
    }
    s.sleep(scrollPause);
}

Point along(Point from, Point to, double fraction) {
    return Point{from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction};
}

} // namespace

void clickTargeted(Point point, MouseButtonKind button, int clickCount, ax::ProcessID pid,
                   const InputServices& services) {
    requireRoute(services, Route::Kind::process, "Failed to create app-post event source.");
    click(Route::toProcess(pid), point, button, clickCount, services);
}

void clickGlobally(Point point, MouseButtonKind button, int clickCount,
                   const InputServices& services) {
    requireRoute(services, Route::Kind::global, "Failed to create HID event source.");
    click(Route::toGlobal(), point, button, clickCount, services);
}

void clickWithSkyLight(Point point, Point windowPoint, Rect windowBounds, std::uint32_t windowID,
                       int clickCount, ax::ProcessID pid, const InputServices& services) {
    SkyClickDispatcher::click(SkyClickTarget{point, windowPoint, windowBounds, windowID, pid},
                              clickCount, services);
}

std::int32_t scrollWheelDelta(double pages) {
    double lines = std::round(pages * 12);
    lines = std::clamp(lines, 1.0, double(INT32_MAX));
    return std::int32_t(lines);
}

void scrollTargeted(Point point, std::string_view direction, double pages, ax::ProcessID pid,
                    const InputServices& services) {
    scroll(Route::toProcess(pid), point, direction, pages, services);
}

void scrollGlobally(Point point, std::string_view direction, double pages,
                    const InputServices& services) {
    scroll(Route::toGlobal(), point, direction, pages, services);
}

int dragStepCount(Point from, Point to) {
    double distance = std::hypot(to.x - from.x, to.y - from.y);
    return std::clamp(int(std::ceil(distance * 0.25)), 10, 60);
}

void dragTargeted(Point from, Point to, ax::ProcessID pid, const InputServices& services) {
    requireRoute(services, Route::Kind::process, "Failed to create targeted event source.");
    HeldInput held(services.input(), Route::toProcess(pid));
    auto post = [&](MouseEventType type, Point p) {
        MouseEvent e;
        e.type = type;
        e.point = p;
        e.clickState = 1;
        held.mouse(e, mouseCreateText(type));
        services.sleep(mouseEventPause);
    };
    post(MouseEventType::mouseMoved, from);
    post(MouseEventType::leftMouseDown, from);
    for (int i = 1; i <= 10; ++i) {
        post(MouseEventType::leftMouseDragged, along(from, to, double(i) / 10));
    }
    post(MouseEventType::leftMouseUp, to);
}

void dragGlobally(Point from, Point to, const InputServices& services) {
    HeldInput held(services.input(), Route::toGlobal());
    auto post = [&](MouseEventType type, Point p, std::optional<Point> delta) {
        MouseEvent e;
        e.type = type;
        e.point = p;
        e.clickState = 1;
        e.delta = delta;
        held.mouse(e, mouseCreateText(type));
        services.sleep(mouseEventPause);
    };
    post(MouseEventType::mouseMoved, from, std::nullopt);
    post(MouseEventType::leftMouseDown, from, std::nullopt);
    services.sleep(0.05);
    const int steps = dragStepCount(from, to);
    Point previous = from;
    for (int i = 1; i <= steps; ++i) {
        Point p = along(from, to, double(i) / steps);
        post(MouseEventType::leftMouseDragged, p,
             Point{std::round(p.x - previous.x), std::round(p.y - previous.y)});
        previous = p;
    }
    post(MouseEventType::leftMouseUp, to, std::nullopt);
}

std::vector<std::u16string> keyboardUnicodeChunks(std::string_view text, int maxUTF16Units) {
    const auto max = std::size_t(std::max(maxUTF16Units, 1));
    auto q = QString::fromUtf8(text.data(), qsizetype(text.size()));
    std::vector<std::u16string> chunks;
    std::u16string current;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, q);
    qsizetype start = 0;
    for (auto end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        auto character = q.mid(start, end - start).toStdU16String();
        start = end;
        if (!current.empty() && current.size() + character.size() > max) {
            chunks.push_back(std::move(current));
            current.clear();
        }
        current += character;
    }
    if (!current.empty()) {
        chunks.push_back(std::move(current));
    }
    return chunks;
}

void typeTextAlong(const Route& route, std::string_view text, const InputServices& services) {
    auto& desktop = services.input();
    struct GiveBack {
        input::InputDesktop& d;
        ~GiveBack() { d.restoreKeyboard(); }
    } giveBack{desktop};
    for (auto& chunk : keyboardUnicodeChunks(text, maxKeyboardUnicodeChunkLength)) {
        if (auto error = desktop.postText(route, chunk)) {
            throwPostError(*error, "Failed to create keyboard event.");
        }
        services.sleep(services.pacing.typeChunkDelay);
    }
}

void typeText(std::string_view text, ax::ProcessID pid, const InputServices& services) {
    typeTextAlong(Route::toProcess(pid), text, services);
}

void typeTextWithSkyLight(std::string_view text, std::uint32_t windowID, ax::ProcessID pid,
                          const InputServices& services) {
    SkyKeyboardDispatcher::typeText(SkyKeyboardTarget{windowID, pid}, text, services);
}

void pressKeyAlong(const Route& route, std::string_view keys, const InputServices& services) {
    auto parsed = KeyPressParser::parse(keys);
    auto& desktop = services.input();
    HeldInput held(desktop, route);
    std::uint32_t flags = 0;
    for (auto& m : parsed.modifiers) {
        flags |= m.flag;
        held.key({m.keyCode, true, flags}, "Failed to create modifier key down event.");
    }
    held.key({parsed.keyCode, true, flags}, "Failed to create key event.");
    held.key({parsed.keyCode, false, flags}, "Failed to create key event.");
    for (auto it = parsed.modifiers.rbegin(); it != parsed.modifiers.rend(); ++it) {
        held.key({it->keyCode, false, flags}, "Failed to create modifier key up event.");
        flags &= ~it->flag;
    }
    services.sleep(services.pacing.pressKeySettle);
}

void pressKey(std::string_view keys, ax::ProcessID pid, const InputServices& services) {
    pressKeyAlong(Route::toProcess(pid), keys, services);
}

void pressKeyWithSkyLight(std::string_view keys, std::uint32_t windowID, ax::ProcessID pid,
                          const InputServices& services) {
    SkyKeyboardDispatcher::pressKey(SkyKeyboardTarget{windowID, pid}, keys, services);
}

void prepareAppForGlobalPointerInput(const RunningAppDescriptor& app,
                                     const InputServices& services) {
    if (raiseAppWindowViaAccessibility(app.pid, services)) {
        services.sleep(0.12);
        return;
    }
    services.input().activateApp(app.pid);
    services.sleep(0.25);
}

} // namespace InputSimulation

bool raiseAppWindowViaAccessibility(ax::ProcessID pid, const InputServices& services) {
    const auto* a = services.accessibility;
    if (!a) {
        return false;
    }
    auto appElement = a->applicationElement(pid);
    std::optional<ax::Element> window;
    auto focused = a->copyAttributeValue(appElement, "AXFocusedWindow");
    if (auto* e = focused.value ? std::get_if<ax::Element>(&*focused.value) : nullptr) {
        window = *e;
    } else {
        auto windows = a->copyAttributeValue(appElement, "AXWindows");
        if (auto* list = ax::asElementList(windows.value); list && !list->empty()) {
            window = list->front();
        }
    }
    if (!window) {
        return false;
    }
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    auto actions = a->copyActionNames(*window);
    if (actions.value) {
        for (auto& name : *actions.value) {
            if (lower(name) == "axraise" &&
                a->performAction(*window, name) == ax::AXError::success) {
                return true;
            }
        }
    }
    for (auto attribute : {"AXMain", "AXFocused"}) {
        auto settable = a->isAttributeSettable(*window, attribute);
        if (settable.value.value_or(false) &&
            a->setAttributeValue(*window, attribute, true) == ax::AXError::success) {
            return true;
        }
    }
    return false;
}

} // namespace kinesto
