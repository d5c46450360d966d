#pragma once
// The software-update feed: an appcast (RSS with the sparkle namespace) whose items name a
// build, its channel, release notes and one download with its Ed25519 signature. Only items of
// the default channel or of a channel the user may receive count, and only builds newer than
// the running one.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvane::shell {

struct UpdateItem {
    QString title;
    // The build number that orders releases, and the version shown to people.
    QString version;
    QString displayVersion;
    // Empty: the default channel, which everyone receives.
    QString channel;
    QString notes;
    QUrl download;
    qint64 length = 0;
    // The Ed25519 signature of the download, base64.
    QByteArray signature;
};

class UpdateFeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace UpdateFeed {

// The items of an appcast; throws UpdateFeedError when the text is not one.
std::vector<UpdateItem> parse(const QByteArray& xml);
// Negative, zero or positive as `a` is older than, the same as or newer than `b`; dotted
// numbers compare part by part as numbers.
int compareVersions(const QString& a, const QString& b);
// The newest item newer than `currentVersion` among those the channels allow.
std::optional<UpdateItem> newest(const std::vector<UpdateItem>& items,
                                 const QString& currentVersion,
                                 const std::set<std::string>& allowedChannels);

} // namespace UpdateFeed

namespace UpdateSignature {

// Whether `signature` (base64) is the Ed25519 signature of `data` under `publicKey` (the raw
// 32-byte key, base64).
bool verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);

} // namespace UpdateSignature

} // namespace torvane::shell
