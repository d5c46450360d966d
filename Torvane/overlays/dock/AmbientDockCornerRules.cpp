#include "Torvane/overlays/dock/AmbientDockCornerRules.h"

#include "Torvane/overlays/dock/AmbientDockLayout.h"

#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace torvane::overlays {

namespace AmbientDockCornerRules {

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

double distance(Point p, const Rect& r) {
    const double dx = std::max({r.minX() - p.x, p.x - r.maxX(), 0.0});
    const double dy = std::max({r.minY() - p.y, p.y - r.maxY(), 0.0});
    return std::hypot(dx, dy);
}

Point center(const Rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

namespace {

bool contains(const Rect& r, Point p) {
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

std::vector<CornerSlot> slotsOn(const DisplayScreen& screen, Size railSize) {
    std::vector<CornerSlot> out;
    for (auto corner : allCorners) {
        out.push_back({{screen.displayNumber, corner},
                       AmbientDockLayout::panelFrame(railSize, screen.visibleFrame, corner)});
    }
    return out;
}

Point origin(const Rect& r) {
    return {r.x, r.y};
}

} // namespace

std::vector<CornerSlot> cornerSlots(const std::vector<DisplayScreen>& screens, Size railSize) {
    std::vector<CornerSlot> out;
    for (const auto& screen : screens) {
        auto some = slotsOn(screen, railSize);
        out.insert(out.end(), some.begin(), some.end());
    }
    return out;
}

Point pulledTowardCorner(Point p, const std::vector<CornerSlot>& corners) {
    if (corners.empty()) {
        return p;
    }
    const CornerSlot* nearest = &corners.front();
    double d = distance(p, origin(nearest->frame));
    for (const auto& slot : corners) {
        if (const double e = distance(p, origin(slot.frame)); e < d) {
            d = e;
            nearest = &slot;
        }
    }
    if (d >= magnetRadius) {
        return p;
    }
    const double u = 1 - d / magnetRadius;
    const double weight = magnetStrength * u * u * (3 - 2 * u);
    return {p.x + weight * (nearest->frame.x - p.x), p.y + weight * (nearest->frame.y - p.y)};
}

GripStart gripStart(Point restingOrigin, double railWidth, Point pointer) {
    // The upper bound last: a rail narrower than twice the inset keeps the pointer 12 pt from
    // its left side.
    const double x = std::min(std::max(restingOrigin.x, pointer.x - railWidth + gripInset),
                              pointer.x - gripInset);
    return {{x, restingOrigin.y}, {restingOrigin.x - x, 0}};
}

Point dragOrigin(Point downOrigin, Point downMouse, Point pointer, Point gripOffset, double elapsed,
                 const std::vector<CornerSlot>& corners) {
    const Point raw{downOrigin.x + pointer.x - downMouse.x, downOrigin.y + pointer.y - downMouse.y};
    const Point base = pulledTowardCorner(raw, corners);
    const double left = 1 - std::min(std::max(elapsed, 0.0) / gripDuration, 1.0);
    const double e = left * left * left;
    return {base.x + e * gripOffset.x, base.y + e * gripOffset.y};
}

void trimSamples(std::vector<PointerSample>& samples, double now) {
    std::erase_if(samples, [&](const PointerSample& s) { return now - s.time > velocityWindow; });
}

Point pointerVelocity(const std::vector<PointerSample>& samples, double now) {
    const PointerSample* first = nullptr;
    const PointerSample* last = nullptr;
    for (const auto& s : samples) {
        if (now - s.time <= velocityWindow) {
            first = first ? first : &s;
            last = &s;
        }
    }
    if (!first || last->time - first->time <= 0.01) {
        return {};
    }
    const double dt = last->time - first->time;
    return {(last->point.x - first->point.x) / dt, (last->point.y - first->point.y) / dt};
}

std::optional<CornerSlot> aim(const Rect& railFrame, Point velocity,
                              const std::vector<DisplayScreen>& screens, Size railSize) {
    return aim(railFrame, velocity, screens,
               [railSize](const DisplayScreen& s) { return slotsOn(s, railSize); });
}

std::optional<CornerSlot>
aim(const Rect& railFrame, Point velocity, const std::vector<DisplayScreen>& screens,
    const std::function<std::vector<CornerSlot>(const DisplayScreen&)>& slotsOf) {
    if (screens.empty()) {
        return std::nullopt;
    }
    const Point c = center(railFrame);
    auto under = std::find_if(screens.begin(), screens.end(),
                              [&](const DisplayScreen& s) { return contains(s.frame, c); });
    if (under == screens.end()) {
        under = screens.begin();
        for (auto it = screens.begin(); it != screens.end(); ++it) {
            if (distance(c, it->frame) < distance(c, under->frame)) {
                under = it;
            }
        }
    }
    const auto candidates = slotsOf(*under);
    if (candidates.empty()) {
        return std::nullopt;
    }
    const Point q{c.x + flingReach * velocity.x, c.y + flingReach * velocity.y};
    const CornerSlot* best = &candidates.front();
    for (const auto& slot : candidates) {
        if (distance(q, center(slot.frame)) < distance(q, center(best->frame))) {
            best = &slot;
        }
    }
    return *best;
}

std::string displayIdentifier(const DisplayScreen& screen) {
    return screen.identifier.empty() ? std::to_string(screen.displayNumber) : screen.identifier;
}

std::string displaySetKey(const std::vector<DisplayScreen>& screens) {
    std::vector<std::string> ids;
    for (const auto& s : screens) {
        ids.push_back(displayIdentifier(s));
    }
    std::sort(ids.begin(), ids.end());
    std::string key;
    for (const auto& id : ids) {
        key += key.empty() ? id : "," + id;
    }
    return key;
}

} // namespace AmbientDockCornerRules

namespace R = AmbientDockCornerRules;
using platform::windows::DisplayScreen;

AmbientDockPlacementMemory::AmbientDockPlacementMemory(identity::UserDefaults& defaults)
    : defaults_(defaults) {
    const QVariant stored = defaults_.value(setupsKey);
    if (stored.typeId() == QMetaType::QVariantMap) {
        const auto map = stored.toMap();
        bool allTexts = true;
        std::map<std::string, std::vector<std::string>> read;
        for (auto it = map.begin(); it != map.end() && allTexts; ++it) {
            const auto& value = it.value();
            if (value.typeId() != QMetaType::QStringList &&
                value.typeId() != QMetaType::QVariantList) {
                allTexts = false;
                break;
            }
            std::vector<std::string> texts;
            for (const auto& item : value.toList()) {
                if (item.typeId() != QMetaType::QString) {
                    allTexts = false;
                    break;
                }
                texts.push_back(item.toString().toStdString());
            }
            read.emplace(it.key().toStdString(), std::move(texts));
        }
        if (allTexts) {
            setups_ = std::move(read);
        }
    }
    if (const auto corner = defaults_.string(cornerKey); corner && cornerNamed(*corner)) {
        if (const auto uuid = defaults_.string(displayUUIDKey)) {
            saved_ = Saved{*uuid, *cornerNamed(*corner)};
        } else {
            const auto number = defaults_.integer(displayKey).value_or(0);
            // A number that no display can have is no saved placement.
            if (number >= 0 && number <= std::int64_t(UINT32_MAX)) {
                legacyDisplay_ = std::uint32_t(number);
                saved_ = Saved{std::to_string(number), *cornerNamed(*corner)};
            }
        }
    }
}

std::optional<AmbientDockPlacement> AmbientDockPlacementMemory::currentPlacement(
    const std::vector<DisplayScreen>& screens, std::optional<DisplayScreen> mainScreen,
    const AmbientDockPlacement& modelPlacement, bool isPlacementLocked) {
    if (!mainScreen && !screens.empty()) {
        mainScreen = screens.front();
    }
    if (!mainScreen) {
        return std::nullopt;
    }
    if (legacyDisplay_) {
        // The older number names a display by its number: its identifier now, if connected.
        for (const auto& s : screens) {
            if (s.displayNumber == *legacyDisplay_) {
                saved_->display = R::displayIdentifier(s);
                break;
            }
        }
        legacyDisplay_.reset();
    }
    const auto current = std::find_if(screens.begin(), screens.end(), [&](const DisplayScreen& s) {
        return s.displayNumber == modelPlacement.displayID;
    });
    const bool connected = current != screens.end();
    if (isPlacementLocked && connected) {
        return modelPlacement;
    }
    const auto byIdentifier = [&](const std::string& id) {
        return std::find_if(screens.begin(), screens.end(),
                            [&](const DisplayScreen& s) { return R::displayIdentifier(s) == id; });
    };
    if (const auto entry = setups_.find(R::displaySetKey(screens));
        entry != setups_.end() && entry->second.size() == 2) {
        const auto screen = byIdentifier(entry->second[0]);
        const auto corner = cornerNamed(entry->second[1]);
        if (screen != screens.end() && corner) {
            return AmbientDockPlacement{screen->displayNumber, *corner};
        }
    }
    AmbientDockPlacement fallback;
    if (connected) {
        fallback = modelPlacement;
    } else if (saved_) {
        const auto screen = byIdentifier(saved_->display);
        fallback = {screen != screens.end() ? screen->displayNumber : mainScreen->displayNumber,
                    saved_->corner};
    } else {
        fallback = {mainScreen->displayNumber, AmbientDockCorner::bottomRight};
    }
    save(fallback, screens);
    return fallback;
}

void AmbientDockPlacementMemory::save(const AmbientDockPlacement& placement,
                                      const std::vector<DisplayScreen>& screens) {
    const auto screen = std::find_if(screens.begin(), screens.end(), [&](const DisplayScreen& s) {
        return s.displayNumber == placement.displayID;
    });
    const std::string id = screen != screens.end() ? R::displayIdentifier(*screen)
                                                   : std::to_string(placement.displayID);
    saved_ = Saved{id, placement.corner};
    legacyDisplay_.reset();
    setups_[R::displaySetKey(screens)] = {id, std::string(rawValue(placement.corner))};
    defaults_.set(displayUUIDKey, id);
    defaults_.set(cornerKey, std::string(rawValue(placement.corner)));
    QVariantMap map;
    for (const auto& [key, texts] : setups_) {
        QStringList list;
        for (const auto& t : texts) {
            list.push_back(QString::fromStdString(t));
        }
        map.insert(QString::fromStdString(key), list);
    }
    defaults_.setValue(setupsKey, map);
}

} // namespace torvane::overlays
