#pragma once
// The invite link's places in the Settings window: "Invite friends" in the Account page's slot
// and "Give others time back too" in the Time Back page's, after the time saved. Called once at
// start-up, before the first window (GUI thread).

namespace torvane::onboarding {

void registerSettingsSections();

} // namespace torvane::onboarding
