#include "Torvane/runs/FocusGuard.h"

namespace torvane::runs {

UserInput::UserInput(FocusDesktop& desktop, GuardClock now)
    : desktop_(desktop)
    , now_(std::move(now)) {}

void UserInput::listen() {
    if (!tap_) {
        tap_ = desktop_.listen();
    }
}

void UserInput::saw(const InputNotice& notice) {
    const double now = now_();
    if (notice.kind == InputNotice::Kind::buttonDown) {
        heardClickAt_ = now;
    }
    // A program's input is never the user's.
    if (notice.posted) {
        return;
    }
    switch (notice.kind) {
    case InputNotice::Kind::keyDown:
        keyed_ = {now, notice.target.value_or(0)};
        break;
    case InputNotice::Kind::commandChanged:
        // Both the press and the release are stamped: a switch made with Command-Tab completes
        // when Command is released.
        if (notice.commandDown != commandDown_) {
            commandDown_ = notice.commandDown;
            commandAt_ = now;
        }
        break;
    case InputNotice::Kind::buttonDown:
        clickedAt_ = now;
        break;
    }
}

bool UserInput::clickUnheard() const {
    if (!tap_) {
        return false;
    }
    const auto last = desktop_.secondsSinceHardwareClick();
    return last && *last < clickWindow && heardClickAt_ < now_() - *last;
}

std::optional<std::string> UserInput::choice(ProcessID over, double askedAt) const {
    if (!tap_) {
        // Only what the desktop tells of its input state now; key presses are not known.
        if (desktop_.commandHeld()) {
            return "user_command";
        }
        if (auto last = desktop_.secondsSinceLeftClick(); last && *last < clickWindow) {
            return "user_click";
        }
        return std::nullopt;
    }
    // Signed differences: input after askedAt always counts, input before it only within the
    // window.
    if (commandAt_ > usedUntil_ && askedAt - commandAt_ < clickWindow) {
        return "user_command";
    }
    if (clickedAt_ > usedUntil_ && askedAt - clickedAt_ < clickWindow) {
        return "user_click";
    }
    if (keyed_.at > usedUntil_ && askedAt - keyed_.at < keyWindow) {
        // A key aimed at the app being left, or at this program, chose nothing.
        if (keyed_.pid == over || keyed_.pid == desktop_.currentPID()) {
            return std::nullopt;
        }
        return "user_key";
    }
    return std::nullopt;
}

void UserInput::used() {
    usedUntil_ = now_();
}

} // namespace torvane::runs
