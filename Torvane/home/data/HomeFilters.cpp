#include "Torvane/home/data/HomeFilters.h"

namespace torvane::home {

std::string HomeFilters::summary() const {
    std::string out;
    const auto add = [&](bool on, const char* text) {
        if (!on) {
            return;
        }
        if (!out.empty()) {
            out += " \u00B7 ";
        }
        out += text;
    };
    add(dismissed, "Including dismissed");
    add(expired, "Including expired");
    add(hidden, "Including archived");
    add(results, "With results only");
    return out;
}

bool HomeFilters::includes(State s) const {
    if (results) {
        return s == State::result;
    }
    switch (s) {
    case State::dismissed:
        return dismissed;
    case State::expired:
        return expired;
    case State::hidden:
        return hidden;
    case State::current:
    case State::result:
        return true;
    }
    return true;
}

HomeFilters::State HomeFilters::state(bool isHidden, bool isDismissed, bool isExpired,
                                      bool isRunning, bool hasResult) {
    if (isHidden && !isRunning) {
        return State::hidden;
    }
    if (isRunning || hasResult) {
        return hasResult ? State::result : State::current;
    }
    return isDismissed ? State::dismissed : isExpired ? State::expired : State::current;
}

} // namespace torvane::home
