#include "Torvane/home/log/HomeLogLayout.h"

#include "Torvane/kit/Theme.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <map>

namespace torvane::home {

// ---- action icons ------------------------------------------------------------------------------

namespace HomeActionIcons {

bool pending(const std::optional<contracts::Suggestion>& suggestion) {
    return suggestion && suggestion->state.close.has_value();
}

int count(const std::optional<contracts::Suggestion>& suggestion) {
    return pending(suggestion) && !suggestion->state.canRun ? 2 : 3;
}

double width(int count, double zoom) {
    return zoom * iconSide * count + spacing * (count - 1) - 1;
}

std::vector<IconShows> icons(const RowInput& in) {
    using State = SuggestionActionState;
    const bool open = pending(in.suggestion);
    std::vector<IconShows> out;
    out.push_back({Icon::moreActions, "ellipsis", false, "More actions", "More actions", "", true});
    if (in.card) {
        if (in.hasDock && !open) {
            out.push_back({Icon::dismissThread, "xmark", false, "Dismiss thread", "Dismiss thread",
                           "dismiss_thread",
                           in.railDismissalVersion.has_value() && !in.busyRejection});
        } else if (!in.hasDock && !open && in.hasChat) {
            if (in.isHidden) {
                out.push_back({Icon::unarchiveThread, "tray.and.arrow.up", false,
                               "Unarchive thread", "Unarchive thread", "unhide_thread", true});
            } else {
                out.push_back({Icon::archiveThread, "archivebox", false, "Archive thread",
                               "Archive thread", "hide_thread", !in.isRunning});
            }
        }
    } else {
        if (in.hasChat && in.hasShareID && !open) {
            const char* label = in.sharesChat    ? "Share chat"
                                : in.sharesRange ? "Share messages"
                                                 : "Share message";
            out.push_back({Icon::share, "square.and.arrow.up", false, label, label, "share", true});
        }
        out.push_back({Icon::sendFeedback, "exclamationmark.bubble", false, "Send feedback",
                       "Send feedback about this message", "send_feedback", true});
    }
    if (in.saves && !open && in.hasChat) {
        if (in.isSaved) {
            out.push_back(
                {Icon::unsave, "bookmark.fill", true, "Unsave", "Unsave", "unsave", true});
        } else {
            out.push_back({Icon::save, "bookmark", false, "Save for later", "Save for later",
                           "save_for_later", true});
        }
    }
    if (open) {
        const auto a = in.actionState;
        const bool w = in.walkthrough;
        const bool b = in.isDismissing;
        if (in.suggestion->state.canRun) {
            const bool enabled = !b && (a == State::execute || (w && a != State::executing));
            out.push_back({Icon::runSuggestion, "checkmark", false, "Run suggestion",
                           "Run suggestion", "run_suggestion", enabled});
        }
        const bool disabled = b || a == State::executing || (a == State::checkingAccess && !w);
        out.push_back({Icon::dismissSuggestion, "xmark", false, "Dismiss", "Dismiss suggestion",
                       "dismiss_suggestion", !disabled});
    }
    return out;
}

std::string colorRole(bool isOn, bool tintsWhenOn, bool enabled, bool hovered) {
    if (isOn && tintsWhenOn) {
        return "accent";
    }
    if (!enabled) {
        return "tertiary";
    }
    return hovered || isOn ? "primary" : "secondary";
}

} // namespace HomeActionIcons

// ---- folder slot and cover fade ----------------------------------------------------------------

namespace HomeFolderSlot {

double offset(double after, double before, double chipWidth) {
    return std::max(0.0, std::min(before - chipWidth, after));
}

std::pair<double, double> size(std::optional<double> proposedWidth, double after,
                               std::optional<std::pair<double, double>> chip) {
    const auto [w, h] = chip.value_or(std::pair{0.0, 0.0});
    return {proposedWidth.value_or(after + w), h};
}

} // namespace HomeFolderSlot

namespace HomeCoverFade {

Stops stops(double width, double covered) {
    covered = std::max(0.0, covered);
    const double fading = covered > 0 ? fade : 0;
    return {std::max(0.0, width - fading - covered), fading, covered};
}

} // namespace HomeCoverFade

// ---- the card ----------------------------------------------------------------------------------

namespace HomeLogCardLayout {

Output layout(const Input& in) {
    Output out;
    out.titleInset = 20 * in.zoom + 12 + 10;
    out.iconsStart = in.titleLineWidth - in.iconsWidth;
    out.active = (in.hovered || in.rowHovered) && !in.scrolling;
    bool hasProposal = false;
    if (in.folderCase) {
        hasProposal = in.hasProposal;
        out.folderSuggested = hasProposal && (out.active || !in.threadPaneShows);
        out.slotVisible = in.justFiled || out.active || out.folderSuggested;
        out.collapsed = in.threadPaneShows && !in.folderHovered;
    }
    const bool justFiled = in.folderCase && in.justFiled;
    const bool wide = !in.threadPaneShows;
    const double stopForIcons = out.iconsStart - 12;
    const double folderStart =
        std::max(0.0, std::min(stopForIcons - in.folderWidth, in.titleTextWidth + folderGap));
    const double stopForFolder = folderStart - folderGap;
    const double titleLimit = stopForFolder < in.titleTextWidth && wide && hasProposal
                                  ? stopForFolder
                                  : in.titleTextWidth;
    std::optional<double> stop;
    if (out.active) {
        stop = stopForIcons;
    }
    if (out.slotVisible && !(wide && hasProposal)) {
        stop = stop ? std::min(*stop, stopForFolder) : stopForFolder;
    }
    if (stop) {
        out.covered = std::max(0.0, std::min(in.titleLineWidth, titleLimit) - *stop);
    }
    if (in.titleLineWidth > 0) {
        out.titleWidth = std::max(0.0, std::min(in.titleLineWidth, titleLimit));
    }
    out.rises = out.active || out.folderSuggested || justFiled;
    out.folderAfter = in.titleTextWidth + out.titleInset + folderGap;
    out.folderBefore = out.iconsStart + out.titleInset - 12;
    return out;
}

} // namespace HomeLogCardLayout

// ---- type and rows -----------------------------------------------------------------------------

namespace HomeLogType {

double textSize(double zoom) {
    return messages::Theme::shared().body() * zoom;
}

double halfLeading(double size, double lineHeight) {
    return std::max(0.0, (std::ceil(size * 1.38) - lineHeight) * 0.5);
}

double halfLeading(double zoom) {
    static std::map<double, double> cache;
    const double size = textSize(zoom);
    if (const auto found = cache.find(size); found != cache.end()) {
        return found->second;
    }
    QFont font = messages::Theme::shared().font();
    font.setPixelSize(std::max(1, int(std::lround(size))));
    const double value = halfLeading(size, QFontMetricsF(font).lineSpacing());
    cache.emplace(size, value);
    return value;
}

QColor titleColor(bool dark) {
    return dark ? QColor::fromRgbF(1, 1, 1, 0.88f) : QColor::fromRgbF(0, 0, 0, 0.86f);
}

double readDimming(bool unread, const std::optional<Meeting>& meeting) {
    if (unread) {
        return 1.0;
    }
    if (!meeting) {
        return readItemOpacity;
    }
    if (meeting->isOffer || !meeting->endedAt) {
        return 1.0;
    }
    return readItemOpacity;
}

double listSide(double zoom) {
    return 32 * zoom;
}

} // namespace HomeLogType

namespace HomeRowLayout {

Placed place(double width, double zoom, double gap, std::size_t children,
             const std::function<Child(std::size_t, double)>& measure) {
    Placed placed;
    placed.widths = {std::max(0.0, width - 57 * zoom - 20 * zoom), 57 * zoom};
    const auto n = std::min(children, placed.widths.size());
    std::vector<Child> measured;
    for (std::size_t i = 0; i < n; ++i) {
        measured.push_back(measure(i, placed.widths[i]));
    }
    double top = 0;
    for (const auto& c : measured) {
        top = std::max(top, c.baseline.value_or(c.height));
    }
    for (std::size_t i = 0; i < measured.size(); ++i) {
        const double drop = top - measured[i].baseline.value_or(measured[i].height);
        placed.drops.push_back(drop);
        placed.height = std::max(placed.height, drop + measured[i].height + (i == 0 ? gap : 0));
    }
    return placed;
}

} // namespace HomeRowLayout

} // namespace torvane::home
