#include "Torvane/home/window/HomeAnnouncements.h"

namespace torvane::home {

HomeAnnouncements::~HomeAnnouncements() = default;

} // namespace torvane::home
