#include "internal/host/Time.h"

#include <cstdio>
#include <ctime>

namespace torvane::host {

namespace {

std::string dateTime(SysTime t, long long& nanos) {
    const auto secs = std::chrono::floor<std::chrono::seconds>(t);
    nanos = (t - secs).count();
    const std::time_t tt = static_cast<std::time_t>(secs.time_since_epoch().count());
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

} // namespace

std::string formatTimeRFC3339Nano(SysTime t) {
    long long nanos = 0;
    std::string out = dateTime(t, nanos);
    if (nanos != 0) {
        char frac[64];
        std::snprintf(frac, sizeof frac, "%09lld", nanos);
        std::string f = frac;
        while (!f.empty() && f.back() == '0') {
            f.pop_back();
        }
        out += '.';
        out += f;
    }
    out += 'Z';
    return out;
}

std::string formatTimeMillis(SysTime t) {
    long long nanos = 0;
    std::string out = dateTime(t, nanos);
    char frac[64];
    std::snprintf(frac, sizeof frac, ".%03lldZ", nanos / 1000000);
    return out + frac;
}

std::optional<SysTime> parseTimeRFC3339(std::string_view s) {
    int y, mo, d, h, mi, sec;
    if (s.size() < 20 ||
        std::sscanf(std::string(s.substr(0, 19)).c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d,
                    &h, &mi, &sec) != 6 ||
        (s[10] != 'T' && s[10] != 't')) {
        return std::nullopt;
    }
    std::size_t i = 19;
    long long nanos = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        int digits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            if (digits < 9) {
                nanos = nanos * 10 + (s[i] - '0');
            }
            ++digits;
            ++i;
        }
        if (digits == 0) {
            return std::nullopt;
        }
        for (int k = digits; k < 9; ++k) {
            nanos *= 10;
        }
    }
    long offset = 0;
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z') && i + 1 == s.size()) {
        offset = 0;
    } else if (i + 6 == s.size() && (s[i] == '+' || s[i] == '-') && s[i + 3] == ':') {
        const int oh = (s[i + 1] - '0') * 10 + (s[i + 2] - '0');
        const int om = (s[i + 4] - '0') * 10 + (s[i + 5] - '0');
        offset = (oh * 3600 + om * 60) * (s[i] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    using namespace std::chrono;
    const auto days = sys_days(
        year_month_day(year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))));
    SysTime t = SysTime(days.time_since_epoch()) + hours(h) + minutes(mi) + seconds(sec) +
                nanoseconds(nanos) - seconds(offset);
    return t;
}

} // namespace torvane::host
