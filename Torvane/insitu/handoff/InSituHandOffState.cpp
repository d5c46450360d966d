#include "Torvane/insitu/handoff/InSituHandOffState.h"

#include "platform/input/InputEvent.h"

#include <QString>

namespace torvane::insitu {

InSituHandOffState::InSituHandOffState(std::shared_ptr<runtime::TimerSource> timers,
                                       QObject* parent)
    : QObject(parent)
    , timers_(timers ? std::move(timers) : std::make_shared<runtime::SystemTimerSource>()) {}

InSituHandOffState::~InSituHandOffState() {
    cancelFold();
}

void InSituHandOffState::setPhase(Phase phase) {
    const bool changed = phase != phase_;
    phase_ = phase;
    if (phase == Phase::hidden) {
        wasOnPill_.reset();
        cancelFold();
    }
    if (changed) {
        emit phaseChanged();
    }
}

void InSituHandOffState::setDraft(std::string draft) {
    if (draft != draft_) {
        draft_ = std::move(draft);
        emit draftChanged();
    }
}

void InSituHandOffState::setHovered(std::optional<Part> part) {
    if (part != hovered_) {
        hovered_ = part;
        emit hoveredChanged();
    }
}

void InSituHandOffState::setGrowsLeft(bool left) {
    if (left != growsLeft_) {
        growsLeft_ = left;
        emit growsLeftChanged();
    }
}

void InSituHandOffState::setHeight(double height) {
    if (height != height_) {
        height_ = height;
        emit heightChanged();
    }
}

void InSituHandOffState::cancelFold() {
    if (folding_) {
        timers_->cancel(*folding_);
        folding_.reset();
    }
}

void InSituHandOffState::pointer(bool on) {
    if (on) {
        cancelFold();
        if (wasOnPill_ == false && phase_ == Phase::shown && onExpand) {
            onExpand(false);
        }
    } else if (phase_ == Phase::expanded && draft_.empty() && !folding_) {
        folding_ = timers_->start(foldsAfter, [this] {
            folding_.reset();
            if (phase_ == Phase::expanded && draft_.empty() && onFold) {
                onFold();
            }
        });
    }
    wasOnPill_ = on;
}

bool InSituHandOffState::take(std::uint32_t keysym, const std::optional<std::string>& characters) {
    namespace keys = platform::input::keysyms;
    if (keysym == keys::returnKey || keysym == keys::keypadEnter) {
        if (onSend) {
            onSend(phase_ == Phase::expanded ? Part::send : Part::face);
        }
        return true;
    }
    if (!characters || characters->empty()) {
        return false;
    }
    for (const auto c : QString::fromStdString(*characters).toUcs4()) {
        if (QChar::category(c) == QChar::Other_Control || (c >= 0xF700 && c <= 0xF8FF)) {
            return false;
        }
    }
    draft_ += *characters;
    emit draftChanged();
    if (onExpand) {
        onExpand(true);
    }
    return true;
}

QRectF InSituHandOffState::pill(QPointF p) const {
    const bool grown = phase_ == Phase::expanded;
    const double w = grown ? grownWidth : shownWidth;
    const double near = grown ? grownLead : lead;
    const double x = growsLeft_ ? p.x() + near - w : p.x() - near;
    return QRectF(x, p.y() - height_ / 2, w, height_);
}

double InSituHandOffState::offset(Part part, bool growsLeft) {
    const double d = part == Part::send ? grownWidth - grownLead - padding - size / 2 : 0;
    return growsLeft ? -d : d;
}

void InSituHandOffState::send(int part) {
    if (onSend) {
        onSend(part == 1 ? Part::send : Part::face);
    }
}

void InSituHandOffState::cancel() {
    if (onCancel) {
        onCancel();
    }
}

} // namespace torvane::insitu

#include "moc_InSituHandOffState.cpp" // NOLINT(bugprone-suspicious-include)
