#include "platform/windows/DisplayScreens.h"

#include <algorithm>

namespace torvane::platform::windows {

DisplayScreens::~DisplayScreens() = default;

std::optional<DisplayScreen> DisplayScreens::screenNumbered(std::uint32_t displayNumber) const {
    const auto all = screens();
    const auto it = std::find_if(all.begin(), all.end(), [&](const DisplayScreen& s) {
        return s.displayNumber == displayNumber;
    });
    if (it == all.end()) {
        return std::nullopt;
    }
    return *it;
}

SimulatedDisplayScreens::SimulatedDisplayScreens(std::vector<DisplayScreen> screens,
                                                 std::optional<std::size_t> mainIndex,
                                                 QObject* parent)
    : DisplayScreens(parent)
    , screens_(std::move(screens))
    , main_(mainIndex) {}

std::optional<DisplayScreen> SimulatedDisplayScreens::mainScreen() const {
    if (screens_.empty()) {
        return std::nullopt;
    }
    if (main_ && *main_ < screens_.size()) {
        return screens_[*main_];
    }
    return screens_.front();
}

void SimulatedDisplayScreens::setScreens(std::vector<DisplayScreen> screens,
                                         std::optional<std::size_t> mainIndex) {
    const auto before = mainScreen();
    const bool sameList = screens == screens_;
    screens_ = std::move(screens);
    main_ = mainIndex;
    if (!sameList || before != mainScreen()) {
        emit screensChanged();
    }
}

void SimulatedDisplayScreens::setVisibleFrame(std::uint32_t displayNumber, ax::Rect visibleFrame) {
    bool changed = false;
    for (auto& screen : screens_) {
        if (screen.displayNumber == displayNumber && screen.visibleFrame != visibleFrame) {
            screen.visibleFrame = visibleFrame;
            changed = true;
        }
    }
    if (changed) {
        emit screensChanged();
    }
}

} // namespace torvane::platform::windows
