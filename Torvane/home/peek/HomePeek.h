#pragma once
// The Home peek: a compact Home that floats over whatever app is in front, a 500-point-wide
// panel near the bottom of the screen under the pointer, holding the log's composer with the
// first just-in-time suggestion above it. The user asks from there without switching apps;
// opening the real Home grows the peek in place to the Home window's frame and hands over to
// that window; a message sent from it collapses the card into a dot that flies into the dock's
// row of the new chat.
//
// One controller, made by the session at start and kept for the life of the process. It owns
// its panel (made on the first open, then reused) and the key filter that closes it on Escape.
// It never talks to the runtime host.
//
// On X11: the panel is an overlay panel that stays on the desktop it opened on
// (_NET_WM_DESKTOP, where every other overlay is sticky), so "here" means that desktop is the
// current one (_NET_CURRENT_DESKTOP). Placing it asks for the activation (_NET_ACTIVE_WINDOW),
// as taking keys makes a window the active one; its lowest, leftmost editable text item then
// takes the focus. Closing it while it is active reactivates the window the ask was about, by
// its process id and bounds. The wait for an app to come to the front follows the root window's
// _NET_ACTIVE_WINDOW, with a 0.5 s fallback. The grown Home window is placed by its frame, so
// its title bar causes no jump.
//
// GUI thread only.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/overlays/dock/CardCollapse.h"
#include "Torvane/runtime/TimerSource.h"
#include "platform/accessibility/Accessibility.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QUrl>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickItem;

namespace torvane::platform::windows {
class OverlayWindows;
class ActiveWindowMonitor;
} // namespace torvane::platform::windows

namespace torvane::overlays {
class InteractionOverlayPanel;
class DockHop;
} // namespace torvane::overlays

namespace torvane::home::peek {

class FrameAnimation;

class HomePeek : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session makes the one Home peek.")
    Q_PROPERTY(bool isPeeking READ isPeeking NOTIFY isPeekingChanged)
    Q_PROPERTY(bool isPeekingHere READ isPeekingHere NOTIFY isPeekingChanged)
    Q_PROPERTY(
        QStringList tourExamples READ tourExamples WRITE setTourExamples NOTIFY tourExamplesChanged)
    Q_PROPERTY(bool locksDraft READ locksDraft WRITE setLocksDraft NOTIFY locksDraftChanged)
    Q_PROPERTY(torvane::overlays::CardCollapse* collapse READ collapse CONSTANT)
    Q_PROPERTY(torvane::home::HomeModel* model READ model NOTIFY modelChanged)
    Q_PROPERTY(double composerHeight READ composerHeight WRITE setComposerHeight NOTIFY
                   composerHeightChanged)
    Q_PROPERTY(double rightNowHeight READ rightNowHeight WRITE setRightNowHeight NOTIFY
                   rightNowHeightChanged)
    Q_PROPERTY(double peekHeight READ peekHeight NOTIFY peekHeightChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(int opens READ opens NOTIFY opensChanged)

public:
    static constexpr double width = 500;
    // The panel's bottom edge above the bottom of the visible area, as a share of its height.
    static constexpr double bottomInset = 0.1;
    static constexpr double homeWidthShare = 0.62;
    static constexpr double homeHeightShare = 0.7;
    static constexpr QSizeF homeMaximum{1280, 900};
    // The default Home size's floor: the main window's default size.
    static constexpr QSizeF homeFloor{920, 596};
    static constexpr double growDuration = 0.35;
    static constexpr double buttonScale = 11.0 / 12.0;
    static constexpr double initialComposerHeight = 52;
    // The animations and deferred steps.
    static constexpr double relayoutDuration = 0.22;
    static constexpr double focusDelay = 0.15;
    static constexpr double fadeDelay = 0.15;
    static constexpr double fadeDuration = 0.25;
    static constexpr double activationFallback = 0.5;
    // Bottom edges closer than this count as one row when the composer's field is picked.
    static constexpr double rowTolerance = 8;
    // The key the peek's card travels under in the dock hop.
    static constexpr const char* hopKey = "home-peek";
    // The peek panel's title, as the accessibility bus names it.
    static constexpr const char* panelTitle = "Ask Torvane";

    // The window the session raised just before opening the peek.
    struct Back {
        platform::ax::ProcessID pid = 0;
        // In global screen coordinates, top-left origin.
        QRectF bounds;
        friend bool operator==(const Back&, const Back&) = default;
    };

    struct Dependencies {
        // The desktop's window manager (overlay marks, the current desktop, activation); the
        // desktop's own when none is given.
        platform::windows::OverlayWindows* windows = nullptr;
        // The active window and its changes (the wait for an app); the desktop's own when none
        // is given.
        const platform::windows::ActiveWindowMonitor* activeWindows = nullptr;
        // The deferred steps and the animations run on these timers and their clock; the
        // system's when none are given.
        std::shared_ptr<runtime::TimerSource> timers;
        // The global pointer position; QCursor::pos() when none is given.
        std::function<QPointF()> pointer;
        // The visible area (without panels and docks) of the screen under a global point, the
        // main screen's when none is under it; none when there is no screen. Qt's screens when
        // none is given.
        std::function<std::optional<QRectF>(QPointF)> visibleArea;
        // Brings the window of `back` to the front again; the desktop's when none is given.
        std::function<void(const Back&)> raise;
        // The engine the card is made in, and the card's view; without an engine the panel
        // holds nothing (tests of the controller alone).
        QQmlEngine* engine = nullptr;
        QUrl cardUrl = QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Home/Peek/HomePeekCard.qml"));
    };

    explicit HomePeek(QObject* parent = nullptr);
    HomePeek(Dependencies dependencies, QObject* parent = nullptr);
    ~HomePeek() override;

    // ---- wiring, set by the session ----
    // Shows the Home window (the session counts a Home request).
    std::function<void()> onShowWindow;
    // The peek's ask has ended (the session clears the ambient ask).
    std::function<void()> onEnded;
    // The user is opening the Home (the session tells the walkthrough).
    std::function<void()> onOpensHome;
    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    overlays::DockHop* dockHop() const { return dockHop_; }
    void setDockHop(overlays::DockHop* hop) { dockHop_ = hop; }
    // The engine the card is made in, when the panel is first made; the shell's.
    void setEngine(QQmlEngine* engine);

    // ---- state ----
    bool isPeeking() const { return isPeeking_; }
    // Open, with its panel on the desktop the user is on.
    bool isPeekingHere() const;
    const QStringList& tourExamples() const { return tourExamples_; }
    void setTourExamples(QStringList examples);
    bool locksDraft() const { return locksDraft_; }
    void setLocksDraft(bool locks);
    overlays::CardCollapse* collapse() const { return collapse_.get(); }
    const std::optional<Back>& back() const { return back_; }
    void setBack(std::optional<Back> back) { back_ = std::move(back); }
    double composerHeight() const { return composerHeight_; }
    void setComposerHeight(double height);
    double rightNowHeight() const { return rightNowHeight_; }
    void setRightNowHeight(double height);
    double peekHeight() const { return composerHeight_ + rightNowHeight_; }
    double cornerRadius() const { return cornerRadius(composerHeight_); }
    int opens() const { return opens_; }

    // ---- operations ----
    // Opens the peek under the pointer, or only refocuses it when it is open here. With
    // `overHome` false a Home window in use (active) keeps the ask: its composer takes the focus
    // and no peek opens; with it true a shown Home window closes first.
    Q_INVOKABLE void ask(bool overHome);
    // Waits until the app with that process id is in front (at most 0.5 s), runs `then`, then
    // asks as `ask(false)` does. With `window`, the app is in front once that window of it is
    // the active one. A new wait replaces a pending one, whose action never runs.
    void ask(platform::ax::ProcessID onceActive, std::function<void()> then,
             std::optional<std::uint32_t> window = std::nullopt);
    // Brings the window of `back` (the display server's `window`) to the front, then waits as
    // above until that window is the active one. A window that is the active one already is not
    // raised: the window manager would carry the request out after the peek's own activation,
    // and the keys would go back to the window.
    void raiseThenAsk(const Back& back, std::uint32_t window, std::function<void()> then);
    Q_INVOKABLE void close();
    // Opens the Home: grows the open peek into the Home window when it is up here, else shows
    // the Home window.
    Q_INVOKABLE void show();
    // Sends the card into the dock's row of that chat; the peek closes once the card collapsed.
    Q_INVOKABLE void hopIntoDock(const QString& chatID);
    // The Home window reports itself; a frame the peek grew to is applied once.
    void attach(QWindow& window);
    Q_INVOKABLE void attach(QWindow* window) {
        if (window) {
            attach(*window);
        }
    }

    // The default Home window size for a screen's visible area.
    static QSizeF homeSize(const QRectF& visible);
    static double cornerRadius(double composerHeight);

    // ---- for the session's views and tests ----
    // The panel, once the peek first opened.
    overlays::InteractionOverlayPanel* panel() const;
    // A wait of `ask(onceActive:then:)` is pending.
    bool isWaiting() const { return activating_.has_value(); }
    // Times the open panel's frame was set from the measured heights (placing and relayouts).
    int relayouts() const { return relayouts_; }

signals:
    void isPeekingChanged();
    void tourExamplesChanged();
    void locksDraftChanged();
    void modelChanged();
    void composerHeightChanged();
    void rightNowHeightChanged();
    void peekHeightChanged();
    void cornerRadiusChanged();
    void opensChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPeeking(bool peeking);
    void makePanel();
    void makeCard();
    void place();
    void relayout(bool animated);
    void focusComposer(QWindow* window);
    static QQuickItem* composerField(QQuickItem* content);
    std::optional<QRectF> visibleAreaUnderPointer() const;
    bool closesOnEscape(QObject* window);
    void activated(std::uint64_t wait);
    bool collapseRunning() const;
    static void setHomeFrame(QWindow& window, const QRectF& frame);
    void expand();
    void handOff(const QRectF& frame);
    void setPanelFrame(const QRectF& frame);
    QRectF panelFrame() const;
    bool onCurrentDesktop(QWindow& window) const;
    // The window is the active one, as the window manager tells.
    bool isActive(QWindow& window) const;
    runtime::TimerSource::TimerId after(double seconds, std::function<void()> step);

    Dependencies deps_;
    std::unique_ptr<platform::windows::OverlayWindows> ownWindows_;
    std::unique_ptr<platform::windows::ActiveWindowMonitor> ownActiveWindows_;

    bool isPeeking_ = false;
    QStringList tourExamples_;
    std::unique_ptr<overlays::CardCollapse> collapse_;
    overlays::DockHop* dockHop_ = nullptr;
    bool locksDraft_ = false;
    QPointer<HomeModel> model_;
    std::unique_ptr<overlays::InteractionOverlayPanel> panel_;
    std::unique_ptr<QQuickItem> card_;
    std::optional<Back> back_;
    QPointer<QWindow> home_;
    std::optional<QRectF> grownFrame_;
    // The pending wait: its number and the active-window observer serving it.
    struct Wait {
        std::uint64_t number = 0;
        int observer = 0;
        runtime::TimerSource::TimerId fallback = 0;
    };
    std::optional<Wait> activating_;
    std::function<void()> waitAction_;
    std::uint64_t nextWait_ = 0;
    bool escapeFilter_ = false;
    double composerHeight_ = initialComposerHeight;
    double rightNowHeight_ = 0;
    int opens_ = 0;
    bool placing_ = false;
    int relayouts_ = 0;
    std::unique_ptr<FrameAnimation> frameAnimation_;
    std::unique_ptr<FrameAnimation> fade_;
    // Counts the steps that run later, so that a later step knows the controller lives on.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvane::home::peek
