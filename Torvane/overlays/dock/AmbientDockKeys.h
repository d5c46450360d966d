#pragma once
// The dock's three keys: once the user has clicked into the dock, and while the pointer rests on
// it, the up arrow opens the card of the previous rail item, the down arrow that of the next one,
// and "e" archives the item whose card is open, although another app is in front and has the
// keyboard. Such a key is then taken from that app; every other key reaches it untouched.
//
// The keys come from the desktop's dock key grab (platform/input), which holds only those three
// keys and only without modifiers other than Caps Lock and Num Lock: a Shift, Control, Alt or
// Super combination never comes here. The grab is held only while it is wanted (the last render
// found the pointer inside the dock), the user's last click went into the dock (`isFocused`) and
// the keys are not removed, and it is made only while the accessibility permission holds (as the
// shortcut monitor checks it); it is given back as soon as any of that ends. A refused grab takes
// nothing and is tried again at the next render. The panel's `remove()`, which sign-out, the host's
// exit and the quit reach, and the end of this object give the keys back and hand a waiting key on
// to the app.
//
// `isFocused` follows the shared input tap: a left or right press sets it to whether the pointer
// is inside the dock, a key that reaches another app clears it unless it is a dock key typed with
// the pointer inside. Only whether an event is a press, a key and a dock key leaves the tap's
// thread: no key code, symbol or text is kept or logged here.
//
// GUI thread only.

#include "platform/input/DockKeyGrab.h"
#include "platform/input/InputEvent.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWindow;

namespace torvane::capture {
class InputEventTap;
}
namespace torvane::identity {
class NativeAnalytics;
}

namespace torvane::overlays {

class InteractionOverlayPanel;

// What the dock's focus flag needs of one event of the shared input tap; none for the events it
// ignores.
struct DockInputNotice {
    enum class Kind { buttonDown, keyDown };
    Kind kind = Kind::buttonDown;
    // A key press with none of Shift, Control, Alt and Super whose key is an arrow up or down or
    // types "e" or "E".
    bool dockKey = false;

    friend bool operator==(const DockInputNotice&, const DockInputNotice&) = default;
};

std::optional<DockInputNotice> dockInputNoticeOf(const platform::input::InputEvent& event);

class AmbientDockKeys : public QObject {
    Q_OBJECT

public:
    // What the keys read and drive of the dock model: its pointer test (absent: the pointer is
    // not inside), whether the rail lists an item, whether an item is open, and the two
    // operations of the keys.
    struct Dock {
        std::function<bool()> isPointerInsideDock;
        std::function<bool()> hasItems;
        std::function<bool()> hasOpenItem;
        std::function<void(int)> openAdjacent;
        std::function<void()> archiveOpenItem;
    };

    struct Dependencies {
        // The desktop's key grab when none is given.
        platform::input::DockKeyGrab* grab = nullptr;
        // The accessibility permission, without asking; the desktop's when none is given.
        std::function<bool()> accessibilityTrusted;
        // The shared input tap when none is given.
        capture::InputEventTap* tap = nullptr;
        // The process's analytics when none is given.
        identity::NativeAnalytics* analytics = nullptr;
        // The app's key window; QGuiApplication::focusWindow() when none is given.
        std::function<QWindow*()> keyWindow;
    };

    AmbientDockKeys(Dock dock, Dependencies dependencies, QObject* parent = nullptr);
    ~AmbientDockKeys() override;
    AmbientDockKeys(const AmbientDockKeys&) = delete;
    AmbientDockKeys& operator=(const AmbientDockKeys&) = delete;

    // The wanted state of the keys: called at the end of every render with the pointer test's
    // result, and with false by the panel's hide().
    void setKeys(bool on);
    // Gives the keys back for good and ends the input subscription; a key waiting for its
    // decision goes on to the app. Idempotent.
    void remove();

    // Whether a dock key the grab got is taken (and acted on).
    bool handleKey(const platform::input::DockKeyPress& press);
    // One event of the shared input tap, on the GUI thread.
    void noteInput(const DockInputNotice& notice);
    // The app's key window is editing text: its focus item takes typed text and is editable.
    bool isTyping() const;
    // Makes the card window stop holding the keyboard unless text is being typed into it.
    void giveBackKeys();
    // The card window, whose focus item is followed: when it stops editing text, the keyboard
    // goes back to the app in front.
    void setCardWindow(InteractionOverlayPanel* card);

    bool keysOn() const { return keysOn_; }
    bool isFocused() const { return isFocused_; }
    // Whether the keys are held from the apps now.
    bool holdsKeys() const;

private:
    struct Relay;
    void updateGrab();
    bool pointerInside() const;
    void act(const std::string& name, const std::function<void()>& body);
    QWindow* keyWindow() const;

    Dock dock_;
    Dependencies deps_;
    platform::input::DockKeyGrab* grab_;
    bool keysOn_ = false;
    bool isFocused_ = false;
    bool removed_ = false;
    std::shared_ptr<Relay> relay_;
    std::optional<std::uint64_t> inputSubscription_;
    QPointer<InteractionOverlayPanel> card_;
    QMetaObject::Connection cardResponder_;
    QMetaObject::Connection quitting_;
};

} // namespace torvane::overlays
