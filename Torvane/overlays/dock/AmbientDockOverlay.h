#pragma once
// Puts the ambient dock on screen for as long as it exists: it makes the dock's panel over the
// dock model, with the rail's view and the card's view in their windows, renders it once soon
// after it is made and again after every change of the model, a screen or the desktop the user
// is on, and tears the windows down when it goes. The overlay host holds one while the session
// shows its overlays, so signing out, a host that ends and quitting all take the dock's windows
// (and the keys it may hold) with them.
//
// GUI thread only.

#include "Torvane/overlays/dock/AmbientDockCard.h"
#include "Torvane/overlays/dock/AmbientDockCorners.h"
#include "Torvane/overlays/dock/AmbientDockPanel.h"

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

class QQmlEngine;
class QQuickItem;

namespace torvane::identity {
class NativeAnalytics;
}
namespace torvane::platform::windows {
class OverlayWindows;
class DisplayScreens;
} // namespace torvane::platform::windows
namespace torvane::platform::input {
class DockKeyGrab;
}

namespace torvane::overlays {

class AmbientDockModel;

class AmbientDockOverlay : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        // The engine the views are made in; none makes windows without views (tests).
        QQmlEngine* engine = nullptr;
        // The desktop's window manager; the desktop's own when none is given.
        platform::windows::OverlayWindows* windows = nullptr;
        identity::NativeAnalytics* analytics = nullptr;
        // The connected screens and their changes; Qt's screens when none is given.
        platform::windows::DisplayScreens* displays = nullptr;
        // The connected screens, main first, in place of `displays` (tests).
        std::function<std::vector<AmbientDockScreen>()> screens;
        // The Home window's zoom scale; 1 when none is given.
        std::function<double()> homeZoom;
        // The meeting card's view; none while the app has none.
        QUrl meetingCardUrl;
        // The screen observation's model (`isPaused`), by which the rail's Home mark sleeps;
        // none keeps it awake.
        QObject* recording = nullptr;
        // The dock keys' grab; the desktop's when none is given.
        platform::input::DockKeyGrab* keyGrab = nullptr;
        // Where the rail's corner is remembered; without it the rail stays at its placement and
        // cannot be dragged (tests).
        identity::UserDefaults* placementDefaults = nullptr;
        // The corner placement's spring and grip timers; Qt's when none is given.
        std::shared_ptr<runtime::TimerSource> timers;
        // Windows of the test's own in place of overlay panels.
        std::function<std::unique_ptr<AmbientDockWindow>(std::unique_ptr<QQuickItem>, bool card)>
            makeWindow;
    };

    AmbientDockOverlay(AmbientDockModel& model, Dependencies dependencies,
                       QObject* parent = nullptr);
    ~AmbientDockOverlay() override;

    AmbientDockPanel& panel() const { return *panel_; }
    AmbientDockCard& card() const { return *card_; }
    // The corner placement; none without `placementDefaults`.
    AmbientDockCorners* corners() const { return corners_.get(); }
    AmbientDockModel& model() const { return model_; }

    // The overlay's inputs changed: one render soon.
    void update();

    // The windows' titles, as the accessibility bus names them.
    static constexpr const char* railTitle = "Torvane dock";
    static constexpr const char* cardTitle = "Torvane dock card";

private slots:
    // Something the panel or the card reads of the model changed.
    void modelChanged();

private:
    class Source;
    class CornersPanel;
    std::unique_ptr<QQuickItem> makeView(const QString& url, const QVariantMap& properties);
    void followScreens();

    AmbientDockModel& model_;
    Dependencies deps_;
    std::unique_ptr<Source> source_;
    std::unique_ptr<AmbientDockCard> card_;
    std::unique_ptr<AmbientDockPanel> panel_;
    std::unique_ptr<CornersPanel> cornersPanel_;
    std::unique_ptr<AmbientDockCorners> corners_;
    int desktopWatch_ = 0;
};

} // namespace torvane::overlays
