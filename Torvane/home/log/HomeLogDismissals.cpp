#include "Torvane/home/log/HomeLogDismissals.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace torvane::home {

HomeLogDismissals::HomeLogDismissals(identity::UserDefaults& defaults)
    : defaults_(defaults) {
    const auto text = defaults_.string(key);
    if (!text) {
        return;
    }
    // Anything but an object whose values are all strings counts as no dismissal; the next
    // dismissal writes the map anew.
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(*text));
    const auto object = doc.object();
    std::map<std::string, std::string> read;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) {
            return;
        }
        read[it.key().toStdString()] = it.value().toString().toStdString();
    }
    versions_ = std::move(read);
}

void HomeLogDismissals::dismiss(const std::string& itemID, const std::string& version,
                                const std::set<std::string>& existing) {
    versions_[itemID] = version;
    std::erase_if(versions_, [&](const auto& entry) {
        return entry.first != itemID && !existing.contains(entry.first);
    });
    write();
}

bool HomeLogDismissals::prune(const std::set<std::string>& existing) {
    const auto removed = std::erase_if(
        versions_, [&](const auto& entry) { return !existing.contains(entry.first); });
    if (removed > 0) {
        write();
    }
    return removed > 0;
}

void HomeLogDismissals::write() {
    QJsonObject object;
    for (const auto& [id, version] : versions_) {
        object.insert(QString::fromStdString(id), QString::fromStdString(version));
    }
    defaults_.set(key, QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString());
}

} // namespace torvane::home
