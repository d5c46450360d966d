#pragma once
// What a part of the app that shows text of its own (the walkthrough's pretend document) needs
// of the hand-off watcher: offering the hand-off button beside a selection as the watcher does
// after a selection in another app, taking the offer back, and whether the shown button waits
// for the pointer. The watcher implements it; its users hold it without linking it.
//
// Header only, needing nothing above the selection's record. GUI thread only.

#include "Torvane/insitu/selection/InSituSelection.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>

namespace torvane::insitu {

class InSituHandOff {
public:
    virtual ~InSituHandOff() = default;
    // Shows the button at `at` (global, top-left origin) above the window level `over`, ending
    // any current offer. False when the watcher refused it (a card of it is collapsing into
    // the dock): nothing is shown.
    virtual bool offer(const InSituSelection& selection, QPointF at, int over) = 0;
    // Ends the offer; `because` names why for the watcher's diagnostics (none: no record).
    virtual void end(bool keepsButton, std::optional<QString> because) = 0;
    // The button is shown, unhovered and not collapsing.
    virtual bool awaitsPointer() const = 0;
};

} // namespace torvane::insitu
