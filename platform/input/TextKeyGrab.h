#pragma once
// Taking the keys that type text from the app in front for a while, for a field of ours that
// the user types into without clicking it first: while the grab is held, a press of a key whose
// unshifted symbol types a character, or of Return, keypad Enter or Escape, comes here first, and
// the GUI thread decides whether it is taken (the app never sees it) or goes on, untouched, to the
// window that has the keyboard focus. Presses made with Control, Alt or Super (or any modifier
// but Shift, the third-level shift and the locks) never come here, nor does any other key.
//
// The keyboard waits for each decision, so a press that gets none within `decisionTimeout` goes
// on to the app by itself. Only the press's symbol and text reach the decision; nothing of a key
// is kept or logged here.
//
// GUI thread only: the decisions are asked on the GUI thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace torvane::platform::input {

class X11KeyGrabEngine;

struct TypedKey {
    // The X keysym with the press's modifiers, and the text it types (UTF-8; empty for none).
    std::uint32_t keysym = 0;
    std::string text;
    bool isRepeat = false;

    friend bool operator==(const TypedKey&, const TypedKey&) = default;
};

class TextKeyGrab {
public:
    static constexpr std::chrono::milliseconds decisionTimeout{50};

    struct Handlers {
        // Whether the press is taken; false hands it on to the focused window.
        std::function<bool(const TypedKey&)> decide;
    };

    virtual ~TextKeyGrab() = default;

    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
    // Takes the keys from now on. False, with nothing taken, when the desktop refused (another
    // program holds one of them) or cannot be reached; a later call tries again.
    virtual bool grab() = 0;
    // Gives the keys back; a press still waiting for its decision goes on to the app. When this
    // returns, the desktop has let go of the keys.
    virtual void ungrab() = 0;
    virtual bool grabbed() const = 0;

    // Whether a key of that unshifted symbol is one the grab takes.
    static bool typesText(std::uint32_t keysym);

protected:
    Handlers handlers_;
};

// Modifiers of a simulated press, as bits (those of the dock keys' grab).
namespace textKeyModifiers {
inline constexpr unsigned shift = 1;
inline constexpr unsigned lock = 2;
inline constexpr unsigned control = 4;
inline constexpr unsigned numLock = 8;
inline constexpr unsigned alt = 16;
inline constexpr unsigned super = 32;
inline constexpr unsigned level3 = 64;
} // namespace textKeyModifiers

// The desktop's rules played by a test: a press goes to the grab's decision or to the app, and
// the decision is asked on the caller's thread.
class SimulatedTextKeyGrab final : public TextKeyGrab {
public:
    enum class Receiver { app, grab };

    void setRefused(bool refused) { refused_ = refused; }
    // The user presses a key of that unshifted symbol with those modifiers: where it went.
    Receiver press(std::uint32_t base, const TypedKey& key, unsigned modifiers = 0);
    int grabs() const { return grabs_; }
    int ungrabs() const { return ungrabs_; }
    int appKeys() const { return appKeys_; }

    bool grab() override;
    void ungrab() override;
    bool grabbed() const override { return grabbed_; }

private:
    bool refused_ = false;
    bool grabbed_ = false;
    int grabs_ = 0;
    int ungrabs_ = 0;
    int appKeys_ = 0;
};

// The keys of an X11 display through the one X11 key grab of this directory: every key code
// whose unshifted symbol types text (or is Return, KP_Enter or Escape) in some layout, each with
// the locks, Shift and the third-level shift in every combination, in synchronous keyboard mode.
class X11TextKeyGrab final : public TextKeyGrab {
public:
    explicit X11TextKeyGrab(std::string display = {});
    ~X11TextKeyGrab() override;
    X11TextKeyGrab(const X11TextKeyGrab&) = delete;
    X11TextKeyGrab& operator=(const X11TextKeyGrab&) = delete;

    bool grab() override;
    void ungrab() override;
    bool grabbed() const override;

    std::string lastError() const;
    int timedOut() const;

private:
    std::unique_ptr<X11KeyGrabEngine> engine_;
};

} // namespace torvane::platform::input
