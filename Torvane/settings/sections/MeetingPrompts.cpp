#include "Torvane/settings/sections/MeetingPrompts.h"

namespace torvane::settings {

MeetingPrompts::MeetingPrompts(QObject* parent)
    : MeetingPrompts(identity::UserDefaults::standard(), identity::NativeAnalytics::shared(),
                     parent) {}

MeetingPrompts::MeetingPrompts(identity::UserDefaults& defaults,
                               identity::NativeAnalytics& analytics, QObject* parent)
    : QObject(parent)
    , defaults_(&defaults)
    , analytics_(&analytics)
    , enabled_(stored(defaults)) {}

bool MeetingPrompts::stored(const identity::UserDefaults& defaults) {
    // Only a stored false turns it off: read back from the file it is the text "false", in
    // this process's memory right after a write the Boolean itself.
    const auto text = defaults.string(key);
    if (text) {
        return *text != "false";
    }
    return !defaults.contains(key) || defaults.boolValue(key);
}

void MeetingPrompts::setEnabled(bool enabled) {
    analytics_->tracked("meeting_prompts", "settings",
                        [this](bool value) { defaults_->set(key, value); })(enabled);
    if (enabled != enabled_) {
        enabled_ = enabled;
        emit enabledChanged();
    }
}

void MeetingPrompts::refresh() {
    const bool value = stored(*defaults_);
    if (value != enabled_) {
        enabled_ = value;
        emit enabledChanged();
    }
}

void MeetingPrompts::setContext(SettingsContext* context) {
    if (context_ == context) {
        return;
    }
    context_ = context;
    if (context) {
        defaults_ = &context->defaults();
        analytics_ = &context->analytics();
    }
    emit contextChanged();
    refresh();
}

} // namespace torvane::settings

#include "moc_MeetingPrompts.cpp" // NOLINT(bugprone-suspicious-include)
