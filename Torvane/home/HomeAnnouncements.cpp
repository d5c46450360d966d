#include "Torvane/home/HomeAnnouncements.h"

namespace torvane::home {

HomeAnnouncements::~HomeAnnouncements() = default;

} // namespace torvane::home
