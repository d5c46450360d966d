#pragma once
// The on-demand Ask: when the user asks about the window in front, one marking pass over it
// ("Ask open"), the glow around it while the pass runs, and a listener that ends the Ask when
// the user presses Escape in another app. It also follows the ambient-marks switch: it starts or
// stops the reveal of resting marks and forgets marks that nothing holds any more.
//
// The session makes one, sets `isEnabled` and `onEscape`, calls `ask` when the user asks and
// `clear` when the Home peek ends and when the user state is reset. The session sets the model's
// `asked` after an Ask; `clear` sets it back.
//
// The Escape listener runs on the input listener's thread and passes on only that Escape went
// down. GUI thread otherwise.

#include "Torvane/capture/RunningApps.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/insitu/ambient/InSituGlow.h"
#include "Torvane/insitu/reading/InSituDesktop.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace torvane::capture {
class InputEventTap;
}
namespace torvane::suggestions {
class JustInTimeModel;
}

namespace torvane::insitu {

class AmbientMarks;
class InSituMarker;
class InSituOverlay;

class InSituAmbient : public QObject {
    Q_OBJECT
public:
    static constexpr const char* why = "Ask open";
    static constexpr const char* failed = "Ask: no window to mark";
    static constexpr std::uint32_t escapeKeysym = 0xff1b;

    struct Dependencies {
        InSituDesktop desktop;
        // Nothing may be read now (capture off, the recorder paused); none: never.
        std::function<bool()> paused;
        // The desktop's input; none: no Escape listener.
        capture::InputEventTap* input = nullptr;
        // One of the app's own windows has the keys; the toolkit's focus window when none.
        std::function<bool()> ownWindowIsKey;
        // The glow's layer, timers, motion and scale.
        InSituGlow::Dependencies glow;
    };

    InSituAmbient(suggestions::JustInTimeModel& justInTime, InSituOverlay& overlay,
                  InSituMarker& marker, AmbientMarks& settings, Dependencies dependencies,
                  QObject* parent = nullptr);
    ~InSituAmbient() override;

    // Asked before every Ask; the session's test replaces the initial "no".
    std::function<bool()> isEnabled = [] { return false; };
    // Escape ended the Ask; before `clear`.
    std::function<void()> onEscape;

    // Starts an Ask over the focused window of the front app; with a window number, only when
    // that is the focused window.
    void ask(std::optional<std::uint32_t> over = std::nullopt);
    // Ends the Ask.
    void clear();
    // Ends the Ask and forgets every mark.
    void reset();
    // Subscribes (true) or unsubscribes (false) the Escape listener.
    void listen(bool on);
    // The ambient-marks switch was assigned.
    void ambientToggled();

    AmbientMarks& settings() const { return settings_; }
    InSituGlow& glow() const { return *glow_; }
    bool listens() const { return tap_.has_value(); }
    // The pass of the last Ask, while it runs.
    bool isMarking() const { return marking_ && !marking_->isReady(); }

private:
    void fail(std::optional<std::uint32_t> over);
    void escaped();
    identity::AppTask<void> run(capture::RunningApp app, std::string screen);

    suggestions::JustInTimeModel& justInTime_;
    InSituOverlay& overlay_;
    InSituMarker& marker_;
    AmbientMarks& settings_;
    Dependencies deps_;
    std::unique_ptr<InSituGlow> glow_;
    std::optional<std::uint64_t> tap_;
    std::optional<identity::AppTask<void>> marking_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvane::insitu
