#pragma once
// What the input layer's posting operations share: turning a posting failure into the
// toolkit's error, and releasing whatever a failed operation left pressed.

#include "KinestoKit/input/InputServices.h"

#include <string>
#include <vector>

namespace kinesto {

// A failure to make the event throws `createText`; a route that reaches no window throws its
// reason.
[[noreturn]] void throwPostError(const input::PostError& error, const std::string& createText);

// Posts keys and buttons along one route and remembers what is down; whatever is still down
// when it goes (an operation that failed half way) is released then, newest first.
class HeldInput {
public:
    HeldInput(input::InputDesktop& desktop, input::Route route)
        : desktop_(desktop)
        , route_(route) {}
    ~HeldInput();
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    void key(const input::KeyEvent& event, const std::string& createText);
    void mouse(const input::MouseEvent& event, const std::string& createText);

private:
    input::InputDesktop& desktop_;
    input::Route route_;
    std::vector<input::KeyEvent> keys_;
    std::vector<input::MouseEvent> buttons_;
};

// Raises the app's focused (else first) window: "AXRaise", else "AXMain", else "AXFocused".
bool raiseAppWindowViaAccessibility(ax::ProcessID pid, const InputServices& services);

} // namespace kinesto
