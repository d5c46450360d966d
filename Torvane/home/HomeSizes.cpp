#include "Torvane/home/HomeSizes.h"

#include "Torvane/home/HomeZoom.h"

namespace torvane::home {

HomeCardSizes HomeCardSizes::current() {
    return HomeCardSizes(HomeZoom::shared().cardScale());
}

HomeSizes HomeSizes::current() {
    return HomeSizes(HomeZoom::shared().scale());
}

} // namespace torvane::home
