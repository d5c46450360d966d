#pragma once
// What the desktop tells of a selection the user made with the pointer in another app.
//
// The selection's text comes from the PRIMARY selection, which the app that selected text owns:
// no key is sent to the app and the clipboard is never touched. It is taken only when the owner
// belongs to the app asked about and took it at or after the press (so an older selection of
// another moment is never handed), and only within the deadline.
//
// Both calls may block on the display server: run them off the GUI thread. Any thread; one
// call at a time.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace torvane::platform::selection {

class SelectionDesktop {
public:
    virtual ~SelectionDesktop() = default;

    // The PRIMARY selection's text (UTF-8) when process `pid` owns it and took it at or after
    // `pressTime` (the display server's time of the press; 0: any time); none else, or when the
    // owner does not answer within `deadline`.
    virtual std::optional<std::string> primary(std::int32_t pid, std::uint32_t pressTime,
                                               std::chrono::milliseconds deadline) = 0;
    // The name of the pointer's current cursor ("xterm", "left_ptr"); none when it has no name.
    virtual std::optional<std::string> cursorName() = 0;

    // The display's own (DISPLAY); none without a display server.
    static std::unique_ptr<SelectionDesktop> x11(const std::string& display = {});
};

// The desktop a test scripts.
class SimulatedSelectionDesktop final : public SelectionDesktop {
public:
    struct Primary {
        std::int32_t owner = 0;
        std::uint32_t since = 0;
        std::string text;
        // The owner never answers.
        bool silent = false;
    };
    std::optional<Primary> selection;
    std::optional<std::string> cursor;
    int asked = 0;

    std::optional<std::string> primary(std::int32_t pid, std::uint32_t pressTime,
                                       std::chrono::milliseconds deadline) override;
    std::optional<std::string> cursorName() override { return cursor; }
};

} // namespace torvane::platform::selection
