#include "Torvane/onboarding/anchors/FirstSuggestionTarget.h"

#include <QtGlobal>
#include <array>
#include <utility>

namespace torvane::onboarding::anchors {

namespace {

constexpr std::array<std::pair<FirstSuggestionSurface, std::string_view>, 2> surfaces{{
    {FirstSuggestionSurface::cursor, "cursor"},
    {FirstSuggestionSurface::inSitu, "inSitu"},
}};

using Kind = FirstSuggestionTarget::Kind;
constexpr std::array<std::pair<Kind, std::string_view>, 14> kinds{{
    {Kind::dock, "dock"},
    {Kind::askRow, "askRow"},
    {Kind::mainApp, "mainApp"},
    {Kind::detail, "detail"},
    {Kind::run, "run"},
    {Kind::askBox, "askBox"},
    {Kind::askHome, "askHome"},
    {Kind::tourNote, "tourNote"},
    {Kind::tourComment, "tourComment"},
    {Kind::cursorHint, "cursorHint"},
    {Kind::dockCard, "dockCard"},
    {Kind::dockRow, "dockRow"},
    {Kind::homeThread, "homeThread"},
    {Kind::threadReply, "threadReply"},
}};

QVariant onSurface(const QString& name, FirstSuggestionTarget (*make)(FirstSuggestionSurface)) {
    const auto surface = surfaceNamed(name.toStdString());
    if (!surface) {
        qWarning("[walkthrough] no card surface is named \"%s\"", qPrintable(name));
        return {};
    }
    return make(*surface).toVariant();
}

} // namespace

std::string_view surfaceName(FirstSuggestionSurface surface) {
    for (const auto& [value, name] : surfaces) {
        if (value == surface) {
            return name;
        }
    }
    return {};
}

std::optional<FirstSuggestionSurface> surfaceNamed(std::string_view name) {
    for (const auto& [value, text] : surfaces) {
        if (text == name) {
            return value;
        }
    }
    return std::nullopt;
}

FirstSuggestionTarget FirstSuggestionTarget::detail(FirstSuggestionSurface surface) {
    FirstSuggestionTarget t(Kind::detail);
    t.surface_ = surface;
    return t;
}

FirstSuggestionTarget FirstSuggestionTarget::run(FirstSuggestionSurface surface) {
    FirstSuggestionTarget t(Kind::run);
    t.surface_ = surface;
    return t;
}

FirstSuggestionTarget FirstSuggestionTarget::dockRow(std::string itemID) {
    FirstSuggestionTarget t(Kind::dockRow);
    t.itemID_ = std::move(itemID);
    return t;
}

std::string_view FirstSuggestionTarget::kindName(Kind kind) {
    for (const auto& [value, name] : kinds) {
        if (value == kind) {
            return name;
        }
    }
    return {};
}

std::string FirstSuggestionTarget::description() const {
    std::string out(kindName(kind_));
    if (surface_) {
        out += "(" + std::string(surfaceName(*surface_)) + ")";
    } else if (kind_ == Kind::dockRow) {
        out += "(" + itemID_ + ")";
    }
    return out;
}

std::optional<FirstSuggestionTarget> FirstSuggestionTarget::from(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<FirstSuggestionTarget>()) {
        return value.value<FirstSuggestionTarget>();
    }
    return std::nullopt;
}

std::size_t FirstSuggestionTarget::hash() const {
    const std::size_t payload = kind_ == Kind::dockRow
                                    ? std::hash<std::string>{}(itemID_)
                                    : (surface_ ? static_cast<std::size_t>(*surface_) + 1 : 0);
    return qHashMulti(0, static_cast<int>(kind_), payload);
}

QString FirstSuggestionTarget::kindText() const {
    const auto name = kindName(kind_);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString FirstSuggestionTarget::surfaceText() const {
    if (!surface_) {
        return {};
    }
    const auto name = surfaceName(*surface_);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QVariant FirstSuggestionTargets::detail(const QString& surface) const {
    return onSurface(surface, &FirstSuggestionTarget::detail);
}

QVariant FirstSuggestionTargets::run(const QString& surface) const {
    return onSurface(surface, &FirstSuggestionTarget::run);
}

} // namespace torvane::onboarding::anchors

#include "moc_FirstSuggestionTarget.cpp" // NOLINT(bugprone-suspicious-include)
