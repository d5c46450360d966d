#include "Torvane/overlays/dock/AmbientDockKeys.h"

#include "Torvane/capture/InputEventTap.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/permissions/PermissionChecks.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <mutex>

namespace torvane::overlays {

using platform::input::DockKey;
using platform::input::DockKeyPress;
using platform::input::InputEvent;
using platform::input::InputEventType;

namespace {

// Shift, Control, Alt and Super; Caps Lock does not count.
constexpr std::uint64_t commandModifiers = 0x1E0000;
constexpr std::uint32_t upKeysym = 0xff52;
constexpr std::uint32_t downKeysym = 0xff54;

} // namespace

std::optional<DockInputNotice> dockInputNoticeOf(const InputEvent& event) {
    switch (event.type) {
    case InputEventType::leftMouseDown:
    case InputEventType::rightMouseDown:
        return DockInputNotice{DockInputNotice::Kind::buttonDown, false};
    case InputEventType::keyDown: {
        const bool plain = (event.flags & commandModifiers) == 0;
        const bool arrow = event.keysym == upKeysym || event.keysym == downKeysym;
        const bool e = event.text == "e" || event.text == "E";
        return DockInputNotice{DockInputNotice::Kind::keyDown, plain && (arrow || e)};
    }
    default:
        return std::nullopt;
    }
}

// Hands the tap's notices to the GUI thread: the handler may still run on the tap's thread while
// the keys go, so it reaches them only through here, under the lock.
struct AmbientDockKeys::Relay {
    std::mutex lock;
    AmbientDockKeys* target = nullptr;

    static void post(const std::shared_ptr<Relay>& relay, DockInputNotice notice) {
        std::lock_guard guard(relay->lock);
        if (!relay->target) {
            return;
        }
        QMetaObject::invokeMethod(
            relay->target,
            [relay, notice] {
                AmbientDockKeys* target;
                {
                    std::lock_guard inner(relay->lock);
                    target = relay->target;
                }
                if (target) {
                    target->noteInput(notice);
                }
            },
            Qt::QueuedConnection);
    }
    void close() {
        std::lock_guard guard(lock);
        target = nullptr;
    }
};

AmbientDockKeys::AmbientDockKeys(Dock dock, Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , dock_(std::move(dock))
    , deps_(std::move(dependencies))
    , grab_(deps_.grab ? deps_.grab : platform::desktopBackends().dockKeyGrab) {
    if (!deps_.accessibilityTrusted) {
        deps_.accessibilityTrusted = [] {
            const auto* checks = platform::desktopBackends().permissions;
            return checks && checks->accessibilityGranted();
        };
    }
    if (grab_) {
        grab_->setHandlers({[this](const DockKeyPress& press) { return handleKey(press); }, this});
    }
    relay_ = std::make_shared<Relay>();
    relay_->target = this;
    auto& tap = deps_.tap ? *deps_.tap : capture::InputEventTap::shared();
    // Runs on the tap's thread: only the notice is copied, and queued.
    inputSubscription_ = tap.subscribe([relay = relay_](const capture::CapturedInputEvent& event) {
        if (auto notice = dockInputNoticeOf(*event)) {
            Relay::post(relay, *notice);
        }
    });
    // The keys never outlive the app's run, even when the panel outlives its loop.
    if (auto* app = QCoreApplication::instance()) {
        quitting_ = connect(app, &QCoreApplication::aboutToQuit, this, [this] { remove(); });
    }
}

AmbientDockKeys::~AmbientDockKeys() {
    remove();
    if (grab_ && grab_->owner() == this) {
        grab_->setHandlers({});
    }
}

void AmbientDockKeys::remove() {
    if (removed_) {
        return;
    }
    removed_ = true;
    keysOn_ = false;
    updateGrab();
    QObject::disconnect(quitting_);
    QObject::disconnect(cardResponder_);
    relay_->close();
    if (inputSubscription_) {
        auto& tap = deps_.tap ? *deps_.tap : capture::InputEventTap::shared();
        tap.unsubscribe(*inputSubscription_);
        inputSubscription_.reset();
    }
}

void AmbientDockKeys::setKeys(bool on) {
    if (removed_) {
        return;
    }
    keysOn_ = on;
    // Also when nothing changed: a grab the desktop refused, or one the permission kept back, is
    // tried again at every render that wants it.
    updateGrab();
}

bool AmbientDockKeys::holdsKeys() const {
    return grab_ && grab_->owner() == this && grab_->grabbed();
}

void AmbientDockKeys::updateGrab() {
    // Keys given to a newer owner are not taken back.
    if (!grab_ || grab_->owner() != this) {
        return;
    }
    const bool wanted = !removed_ && keysOn_ && isFocused_;
    if (wanted) {
        // The permission is asked (a round trip to the accessibility bus) only when the grab is
        // to be made, not at every render that keeps it.
        if (!grab_->grabbed() && deps_.accessibilityTrusted()) {
            grab_->grab();
        }
    } else if (grab_->grabbed() || removed_) {
        grab_->ungrab();
    }
}

bool AmbientDockKeys::pointerInside() const {
    return dock_.isPointerInsideDock && dock_.isPointerInsideDock();
}

bool AmbientDockKeys::handleKey(const DockKeyPress& press) {
    if (removed_ || !pointerInside()) {
        return false;
    }
    if (press.key == DockKey::e) {
        if (!dock_.hasOpenItem || !dock_.hasOpenItem()) {
            return false;
        }
    } else if (!dock_.hasItems || !dock_.hasItems()) {
        return false;
    }
    if (!isFocused_ || isTyping()) {
        return false;
    }
    if (press.isRepeat) {
        return true; // a held key acts once; its repeats reach no one
    }
    switch (press.key) {
    case DockKey::up:
        act("previous_item", [this] {
            if (dock_.openAdjacent) {
                dock_.openAdjacent(-1);
            }
        });
        break;
    case DockKey::down:
        act("next_item", [this] {
            if (dock_.openAdjacent) {
                dock_.openAdjacent(1);
            }
        });
        break;
    case DockKey::e:
        act("archive", [this] {
            if (dock_.archiveOpenItem) {
                dock_.archiveOpenItem();
            }
        });
        break;
    }
    return true;
}

void AmbientDockKeys::act(const std::string& name, const std::function<void()>& body) {
    auto& analytics = deps_.analytics ? *deps_.analytics : identity::NativeAnalytics::shared();
    analytics.action("DockKeys." + name, "pill", {}, body);
}

void AmbientDockKeys::noteInput(const DockInputNotice& notice) {
    if (removed_) {
        return;
    }
    const bool inside = pointerInside();
    const bool was = isFocused_;
    switch (notice.kind) {
    case DockInputNotice::Kind::buttonDown:
        isFocused_ = inside;
        break;
    case DockInputNotice::Kind::keyDown:
        // A key typed into one of the app's own windows went to the app itself.
        if (keyWindow() != nullptr) {
            break;
        }
        if (!(inside && notice.dockKey)) {
            isFocused_ = false;
        }
        break;
    }
    if (isFocused_ != was) {
        updateGrab();
    }
}

QWindow* AmbientDockKeys::keyWindow() const {
    return deps_.keyWindow ? deps_.keyWindow() : QGuiApplication::focusWindow();
}

bool AmbientDockKeys::isTyping() const {
    auto* window = qobject_cast<QQuickWindow*>(keyWindow());
    auto* item = window ? window->activeFocusItem() : nullptr;
    if (!item || !(item->flags() & QQuickItem::ItemAcceptsInputMethod)) {
        return false;
    }
    // Text inputs and edits say whether they are read-only; an item without the property is
    // edited when it takes typed text.
    const auto readOnly = item->property("readOnly");
    return !(readOnly.isValid() && readOnly.toBool());
}

void AmbientDockKeys::giveBackKeys() {
    if (!card_ || keyWindow() != card_.data()) {
        return;
    }
    if (card_->isVisible() && card_->opacity() > 0 && isTyping()) {
        return; // the user is typing into the card
    }
    card_->giveKeysBack();
}

void AmbientDockKeys::setCardWindow(InteractionOverlayPanel* card) {
    QObject::disconnect(cardResponder_);
    card_ = card;
    if (card) {
        // A field that stops editing gives the keyboard back at once, after the change is done.
        cardResponder_ = connect(
            card, &QQuickWindow::activeFocusItemChanged, this, [this] { giveBackKeys(); },
            Qt::QueuedConnection);
    }
}

} // namespace torvane::overlays

#include "moc_AmbientDockKeys.cpp" // NOLINT(bugprone-suspicious-include)
