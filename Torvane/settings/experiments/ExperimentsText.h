#pragma once
// The texts of the experiments page that are worth a rule of their own: slider values, the
// Home's width and share, the reasoning row's line, the count of marked suggestions, the folder
// organizer's status and the first-run note, and the swipe pad's readout.
//
// Pure; any thread.

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace torvane::settings::experiments {

// A swipe threshold that can be judged against: a stored value that is not a finite number
// gives the default 2000 points per second.
inline constexpr double defaultSwipeSpeed = 2000;
double judgedSpeed(double stored);

// A number with 0 to 2 fraction digits in `locale` (its separators), then a space and the unit
// when one is given: "2,000 pt/s", "1.5 s", "0.05".
QString sliderText(double value, const QString& unit, const QLocale& locale = QLocale());
// The share of the window an opened chat takes, in whole percents, halves away from zero.
QString percentText(double fraction);
// A width in whole points, cut toward zero: "412 pt".
QString pointsText(double width);

// "For " and the model's name once an ask has named it.
QString reasoningLine(const std::optional<std::string>& model);
// "3 (1 drawn by the page)".
QString markedCountText(std::size_t marked, std::size_t inPage);

// The announcement's state, the counted chats of the last launch check.
enum class FirstRunState { none, due, seen };
QString firstRunDueNote(FirstRunState state, const std::optional<std::int64_t>& counted);

// The swipe pad's readout: now, and the last finished pass (its speed, whether it put the mark
// away) against the threshold, each cut to a whole number.
struct PadPass {
    double speed = 0;
    bool putAway = false;
};
QString padReading(double now, const std::optional<PadPass>& last, double threshold);

} // namespace torvane::settings::experiments
