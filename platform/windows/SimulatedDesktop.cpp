#include "platform/windows/SimulatedDesktop.h"

#include <QColor>
#include <boost/json.hpp>
#include <charconv>
#include <thread>

namespace json = boost::json;

namespace torvane::platform::windows {

namespace {

[[noreturn]] void fail(const std::string& text) {
    throw DesktopFixtureError(text);
}

double number(const json::value& v, const char* what) {
    if (v.is_int64()) {
        return double(v.as_int64());
    }
    if (v.is_uint64()) {
        return double(v.as_uint64());
    }
    if (v.is_double()) {
        return v.as_double();
    }
    fail(std::string(what) + " must be a number");
}

bool boolean(const json::value& v, const char* what) {
    if (!v.is_bool()) {
        fail(std::string(what) + " must be a Boolean");
    }
    return v.as_bool();
}

QImage makeImage(const json::object& o) {
    auto* w = o.if_contains("width");
    auto* h = o.if_contains("height");
    if (!w || !h) {
        fail("image: \"width\" and \"height\" are required");
    }
    int width = int(number(*w, "image width"));
    int height = int(number(*h, "image height"));
    if (width < 0 || height < 0 || width > 20000 || height > 20000) {
        fail("image: size out of range");
    }
    QImage image(width, height, QImage::Format_ARGB32);
    QColor color("#808080");
    if (auto* c = o.if_contains("color"); c && c->is_string()) {
        color = QColor(QString::fromUtf8(c->as_string().data(), qsizetype(c->as_string().size())));
        if (!color.isValid()) {
            fail("image: invalid color");
        }
    }
    image.fill(color);
    if (auto* n = o.if_contains("noise"); n && boolean(*n, "noise")) {
        // A fixed pseudo-random pattern that compresses badly, for size-bound tests.
        std::uint32_t state = 0x12345678u;
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                state = state * 1664525u + 1013904223u;
                line[x] = 0xFF000000u | (state >> 8);
            }
        }
    }
    return image;
}

} // namespace

void SimulatedDesktop::load(const json::value& value) {
    if (!value.is_object()) {
        fail("desktop must be an object");
    }
    auto& o = value.as_object();
    std::vector<Window> windows;
    if (auto* list = o.if_contains("windows")) {
        if (!list->is_array()) {
            fail("desktop: \"windows\" must be a list");
        }
        for (auto& entry : list->as_array()) {
            if (!entry.is_object()) {
                fail("window must be an object");
            }
            auto& wo = entry.as_object();
            Window w;
            if (auto* n = wo.if_contains("number")) {
                w.info.number = std::uint32_t(number(*n, "number"));
            }
            if (auto* p = wo.if_contains("pid")) {
                w.info.ownerPID = ProcessID(number(*p, "pid"));
            }
            if (auto* l = wo.if_contains("layer")) {
                w.info.layer = int(number(*l, "layer"));
            }
            if (auto* b = wo.if_contains("bounds")) {
                if (!b->is_array() || b->as_array().size() != 4) {
                    fail("window: \"bounds\" must be a list of 4 numbers");
                }
                auto& a = b->as_array();
                w.info.bounds = Rect{number(a[0], "bounds"), number(a[1], "bounds"),
                                     number(a[2], "bounds"), number(a[3], "bounds")};
            }
            if (auto* f = wo.if_contains("frame")) {
                if (!f->is_array() || f->as_array().size() != 4) {
                    fail("window: \"frame\" must be a list of 4 numbers");
                }
                auto& a = f->as_array();
                w.info.frame = Rect{number(a[0], "frame"), number(a[1], "frame"),
                                    number(a[2], "frame"), number(a[3], "frame")};
            }
            if (auto* a = wo.if_contains("alpha")) {
                w.info.alpha = number(*a, "alpha");
            }
            if (auto* n = wo.if_contains("name"); n && n->is_string()) {
                w.info.name = std::string(n->as_string());
            }
            if (auto* s = wo.if_contains("onScreen")) {
                w.info.onScreen = boolean(*s, "onScreen");
            }
            if (auto* img = wo.if_contains("image")) {
                if (!img->is_object()) {
                    fail("window: \"image\" must be an object");
                }
                w.image = makeImage(img->as_object());
            }
            if (auto* hw = wo.if_contains("hardware")) {
                w.hardware = boolean(*hw, "hardware");
            }
            if (auto* a = wo.if_contains("async")) {
                if (!a->is_string()) {
                    fail("window: \"async\" must be a string");
                }
                auto s = a->as_string();
                if (s == "image") {
                    w.async = Async::image;
                } else if (s == "none") {
                    w.async = Async::none;
                } else if (s == "never") {
                    w.async = Async::never;
                } else if (s == "error") {
                    w.async = Async::error;
                } else {
                    fail("window: unknown async mode \"" + std::string(s) + "\"");
                }
            }
            windows.push_back(std::move(w));
        }
    }
    // Everything is read before anything changes: a refused fixture leaves the desktop as it
    // was.
    std::unique_lock current(mutex_);
    auto currentPID = currentPID_;
    auto frontmostPID = frontmostPID_;
    auto scale = scale_;
    auto keepVisible = keepVisible_;
    auto hardwareCapture = hardwareCapture_;
    auto permissionDatabase = permissionDatabase_;
    auto unhideAnswers = unhideAnswers_;
    auto openAnswers = openAnswers_;
    current.unlock();
    if (auto* v = o.if_contains("currentPID")) {
        currentPID = ProcessID(number(*v, "currentPID"));
    }
    if (auto* v = o.if_contains("frontmostPID")) {
        frontmostPID =
            v->is_null() ? std::nullopt : std::optional(ProcessID(number(*v, "frontmostPID")));
    }
    if (auto* v = o.if_contains("scale")) {
        scale = number(*v, "scale");
    }
    if (auto* v = o.if_contains("keepVisible")) {
        keepVisible = boolean(*v, "keepVisible");
    }
    if (auto* v = o.if_contains("hardwareCapture")) {
        hardwareCapture = boolean(*v, "hardwareCapture");
    }
    if (auto* v = o.if_contains("permissionDatabase")) {
        permissionDatabase =
            v->is_null() ? std::nullopt : std::optional(boolean(*v, "permissionDatabase"));
    }
    if (auto* v = o.if_contains("unhide"); v && v->is_object()) {
        for (auto& [k, b] : v->as_object()) {
            ProcessID pid = 0;
            auto [end, error] = std::from_chars(k.data(), k.data() + k.size(), pid);
            if (error != std::errc() || end != k.data() + k.size()) {
                fail("unhide: \"" + std::string(k) + "\" is not a process id");
            }
            unhideAnswers[pid] = boolean(b, "unhide");
        }
    }
    if (auto* v = o.if_contains("open"); v && v->is_object()) {
        for (auto& [k, b] : v->as_object()) {
            openAnswers[std::string(k)] = boolean(b, "open");
        }
    }
    std::lock_guard lock(mutex_);
    windows_ = std::move(windows);
    currentPID_ = currentPID;
    frontmostPID_ = frontmostPID;
    scale_ = scale;
    keepVisible_ = keepVisible;
    hardwareCapture_ = hardwareCapture;
    permissionDatabase_ = permissionDatabase;
    unhideAnswers_ = std::move(unhideAnswers);
    openAnswers_ = std::move(openAnswers);
}

void SimulatedDesktop::setWindows(std::vector<WindowInfo> windows) {
    std::lock_guard lock(mutex_);
    std::vector<Window> next;
    for (auto& info : windows) {
        Window w;
        w.info = info;
        for (auto& old : windows_) {
            if (old.info.number == info.number) {
                w.image = old.image;
                w.hardware = old.hardware;
                w.async = old.async;
            }
        }
        next.push_back(std::move(w));
    }
    windows_ = std::move(next);
}

void SimulatedDesktop::setImage(std::uint32_t windowID, QImage image) {
    std::lock_guard lock(mutex_);
    for (auto& w : windows_) {
        if (w.info.number == windowID) {
            w.image = std::move(image);
        }
    }
}

void SimulatedDesktop::setKeepVisible(bool on) {
    std::lock_guard lock(mutex_);
    keepVisible_ = on;
}

void SimulatedDesktop::setFrontmostPID(std::optional<ProcessID> pid) {
    std::lock_guard lock(mutex_);
    frontmostPID_ = pid;
}

void SimulatedDesktop::setKeyboardFocusPID(std::optional<ProcessID> pid) {
    std::lock_guard lock(mutex_);
    keyboardFocusPID_ = pid;
}

void SimulatedDesktop::setAsyncDeliveryInline(bool on) {
    std::lock_guard lock(mutex_);
    deliverInline_ = on;
}

void SimulatedDesktop::onShow(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    onShow_ = std::move(hook);
}

int SimulatedDesktop::hardwareCaptures() const {
    std::lock_guard lock(mutex_);
    return hardwareCaptures_;
}

int SimulatedDesktop::asyncCaptures() const {
    std::lock_guard lock(mutex_);
    return asyncCaptures_;
}

std::vector<ProcessID> SimulatedDesktop::unhidden() const {
    std::lock_guard lock(mutex_);
    return unhidden_;
}

std::vector<std::string> SimulatedDesktop::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::vector<std::pair<ProcessID, ProcessID>> SimulatedDesktop::focusProtections() const {
    std::lock_guard lock(mutex_);
    return protections_;
}

std::optional<std::vector<WindowInfo>> SimulatedDesktop::windowList(std::uint32_t options,
                                                                    std::uint32_t relative) const {
    std::lock_guard lock(mutex_);
    std::vector<WindowInfo> out;
    if (options & includingWindow) {
        for (auto& w : windows_) {
            if (w.info.number == relative) {
                out.push_back(w.info);
            }
        }
        return out;
    }
    bool onScreen = options & (onScreenOnly | onScreenAboveWindow);
    bool above = options & onScreenAboveWindow;
    for (auto& w : windows_) {
        if (above && w.info.number == relative) {
            break; // windows come front to back: everything after is below
        }
        if (onScreen && !w.info.onScreen) {
            continue;
        }
        out.push_back(w.info);
    }
    if (above) {
        bool found = false;
        for (auto& w : windows_) {
            found = found || w.info.number == relative;
        }
        if (!found) {
            return std::vector<WindowInfo>{};
        }
    }
    return out;
}

std::optional<QImage> SimulatedDesktop::hardwareCaptureWindow(std::uint32_t windowID) const {
    std::lock_guard lock(mutex_);
    if (!hardwareCapture_) {
        return std::nullopt;
    }
    ++hardwareCaptures_;
    for (auto& w : windows_) {
        if (w.info.number == windowID && w.hardware && w.image && w.image->width() >= 1 &&
            w.image->height() >= 1) {
            return w.image;
        }
    }
    return std::nullopt;
}

void SimulatedDesktop::captureWindowAsync(std::uint32_t windowID, const Rect&,
                                          std::function<void(AsyncCaptureResult)> done) const {
    AsyncCaptureResult result = std::optional<QImage>();
    bool inlineDelivery;
    {
        std::lock_guard lock(mutex_);
        ++asyncCaptures_;
        inlineDelivery = deliverInline_;
        const Window* found = nullptr;
        for (auto& w : windows_) {
            if (w.info.number == windowID) {
                found = &w;
            }
        }
        if (found) {
            switch (found->async) {
            case Async::never:
                return;
            case Async::error:
                result = std::string("The capture failed.");
                break;
            case Async::none:
                break;
            case Async::image:
                result = found->image;
                break;
            }
        }
    }
    if (inlineDelivery) {
        done(std::move(result));
        return;
    }
    std::thread([done = std::move(done), result = std::move(result)]() mutable {
        done(std::move(result));
    }).detach();
}

double SimulatedDesktop::backingScaleFactor(const Rect&) const {
    std::lock_guard lock(mutex_);
    return scale_;
}

bool SimulatedDesktop::keepVisible(std::uint32_t, const Rect&) const {
    std::lock_guard lock(mutex_);
    return keepVisible_;
}

ProcessID SimulatedDesktop::currentPID() const {
    std::lock_guard lock(mutex_);
    return currentPID_;
}

std::optional<ProcessID> SimulatedDesktop::keyboardFocusPID() const {
    std::lock_guard lock(mutex_);
    return keyboardFocusPID_;
}

std::optional<ProcessID> SimulatedDesktop::frontmostPID() const {
    std::lock_guard lock(mutex_);
    return frontmostPID_;
}

bool SimulatedDesktop::unhide(ProcessID pid) const {
    std::function<void()> hook;
    bool ok;
    {
        std::lock_guard lock(mutex_);
        unhidden_.push_back(pid);
        auto it = unhideAnswers_.find(pid);
        ok = it != unhideAnswers_.end() && it->second;
        hook = onShow_;
    }
    if (ok && hook) {
        hook();
    }
    return ok;
}

bool SimulatedDesktop::openInBackground(const std::string& bundleIdentifier) const {
    std::function<void()> hook;
    bool ok;
    {
        std::lock_guard lock(mutex_);
        opened_.push_back(bundleIdentifier);
        auto it = openAnswers_.find(bundleIdentifier);
        ok = it != openAnswers_.end() && it->second;
        hook = onShow_;
    }
    if (ok && hook) {
        hook();
    }
    return ok;
}

void SimulatedDesktop::protectFocus(ProcessID launched, ProcessID previous) const {
    std::lock_guard lock(mutex_);
    protections_.emplace_back(launched, previous);
}

std::optional<bool> SimulatedDesktop::accessibilityAuthorization() const {
    std::lock_guard lock(mutex_);
    return permissionDatabase_;
}

} // namespace torvane::platform::windows
