#include "Torvane/shell/AppFlags.h"

namespace torvane::shell {

namespace {

std::optional<contracts::JustInTimeShows> parse(const std::string& text) {
    // Exactly the stored strings; another case or word is no override.
    if (text == "list") {
        return contracts::JustInTimeShows::list;
    }
    if (text == "window") {
        return contracts::JustInTimeShows::window;
    }
    return std::nullopt;
}

const char* textOf(contracts::JustInTimeShows value) {
    return value == contracts::JustInTimeShows::window ? "window" : "list";
}

} // namespace

AppFlags::AppFlags(identity::UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , defaults_(defaults) {
    // A stored string that is not a case stays stored until the override is next written.
    if (const auto stored = defaults_.string(overrideKey)) {
        override_ = parse(*stored);
    }
    apply();
}

AppFlags& AppFlags::shared() {
    static AppFlags* flags = new AppFlags(identity::UserDefaults::standard());
    return *flags;
}

void AppFlags::setJustInTimeShowsOverride(std::optional<contracts::JustInTimeShows> value) {
    const bool changed = override_ != value;
    override_ = value;
    if (changed) {
        emit justInTimeShowsOverrideChanged();
    }
    // Persisted on every write, also of the value already held.
    if (value) {
        defaults_.set(overrideKey, std::string(textOf(*value)));
    } else {
        defaults_.remove(overrideKey);
    }
    apply();
}

void AppFlags::update(const std::optional<contracts::VersionFlags>& flags) {
    const auto next = flags.value_or(defaults);
    if (!(next == fromVersion_)) {
        fromVersion_ = next;
        emit fromVersionChanged();
    }
    apply();
}

void AppFlags::apply() {
    const auto wanted = override_.value_or(fromVersion_.justInTimeShows);
    if (wanted != current_.justInTimeShows) {
        current_ = contracts::VersionFlags{wanted};
        emit currentChanged();
    }
}

identity::FlagProperties
AppFlags::Hook::update(const std::optional<contracts::VersionFlags>& flags) {
    flags_.update(flags);
    return contracts::analyticsProperties(flags_.current());
}

QString AppFlags::justInTimeShowsText() const {
    return QString::fromLatin1(textOf(current_.justInTimeShows));
}

QString AppFlags::overrideText() const {
    return override_ ? QString::fromLatin1(textOf(*override_)) : QString();
}

void AppFlags::setOverrideText(const QString& value) {
    setJustInTimeShowsOverride(parse(value.toStdString()));
}

} // namespace torvane::shell

#include "moc_AppFlags.cpp"
