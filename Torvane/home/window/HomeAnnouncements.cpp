#include "Torvane/home/window/HomeAnnouncements.h"

namespace torvane::home {

HomeAnnouncements::~HomeAnnouncements() = default;

} // namespace torvane::home

#include "moc_HomeAnnouncements.cpp" // NOLINT(bugprone-suspicious-include)
