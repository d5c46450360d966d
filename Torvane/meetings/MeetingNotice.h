#pragma once
// The fixed texts the dock's meeting card and the meeting page share: what the recorder is doing
// or asking, and the consent notice shown before a recording starts (the one Markdown text among
// them: its "Privacy Policy" is a link).

#include <QString>
#include <QUrl>

namespace torvane::meetings::MeetingNotice {

inline constexpr const char* paused = "Not recording. Resume or stop when you're ready.";
inline constexpr const char* stillGoing = "Is this meeting still going?";
inline constexpr const char* stillGoingStop = "If not, recording stops in a minute.";
inline constexpr const char* keepRecording = "Yes, keep recording";
inline constexpr const char* stayPaused = "Yes, stay paused";

// The app-info keys of the maker's name and its privacy policy.
inline constexpr const char* makerNameKey = "TorvaneMakerName";
inline constexpr const char* privacyURLKey = "TorvanePrivacyURL";

// The maker's name from the app info; "Torvane" when the build names none.
QString makerName();
// The privacy policy from the app info, else (a build without pages of its own) from
// TORVANE_PRIVACY_URL; only a web address counts, a plain one only on this machine. Empty when
// there is none.
QUrl privacyPolicyURL();
// The consent notice for a maker and a policy: three sentences in one paragraph, the last with
// the policy's link (plain words when there is no address). The name is escaped for Markdown.
QString consent(const QString& maker, const QUrl& policy);
// The same with the app's own maker and policy.
QString consent();

} // namespace torvane::meetings::MeetingNotice
