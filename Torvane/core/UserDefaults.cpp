#include "Torvane/core/UserDefaults.h"

#include <QLocale>
#include <cmath>

namespace torvane::identity {

namespace {
QString qkey(const std::string& key) {
    return QString::fromStdString(key);
}
} // namespace

UserDefaults::UserDefaults()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Torvane"), QStringLiteral("Torvane"))) {
}

UserDefaults::UserDefaults(const QString& path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    const QVariant v = settings_->value(qkey(key));
    if (!v.isValid() || v.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return v.toString().toStdString();
}

QVariant UserDefaults::value(const std::string& key) const {
    return settings_->value(qkey(key));
}

void UserDefaults::setValue(const std::string& key, const QVariant& value) {
    settings_->setValue(qkey(key), value);
}

bool UserDefaults::boolValue(const std::string& key) const {
    const QVariant v = settings_->value(qkey(key));
    if (v.typeId() == QMetaType::Bool) {
        return v.toBool();
    }
    // INI files read Booleans back as text.
    return v.typeId() == QMetaType::QString && v.toString() == QLatin1String("true");
}

std::optional<bool> UserDefaults::storedBool(const std::string& key) const {
    const QVariant v = settings_->value(qkey(key));
    if (v.typeId() == QMetaType::Bool) {
        return v.toBool();
    }
    if (v.typeId() == QMetaType::QString) {
        if (v.toString() == QLatin1String("true")) {
            return true;
        }
        if (v.toString() == QLatin1String("false")) {
            return false;
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> UserDefaults::integer(const std::string& key) const {
    const QVariant v = settings_->value(qkey(key));
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::QString: {
        // INI files read numbers back as text.
        bool ok = false;
        const auto n = v.toString().toLongLong(&ok);
        return ok ? std::optional<std::int64_t>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> UserDefaults::number(const std::string& key) const {
    const QVariant v = settings_->value(qkey(key));
    double n = 0;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        n = v.toDouble();
        break;
    case QMetaType::QString: {
        bool ok = false;
        n = v.toString().toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
        break;
    }
    default:
        return std::nullopt;
    }
    return std::isfinite(n) ? std::optional<double>(n) : std::nullopt;
}

void UserDefaults::setNumber(const std::string& key, double value) {
    settings_->setValue(qkey(key), QString::number(value, 'g', QLocale::FloatingPointShortest));
    written();
}

void UserDefaults::setInteger(const std::string& key, std::int64_t value) {
    settings_->setValue(qkey(key), qlonglong(value));
    written();
}

void UserDefaults::set(const std::string& key, const std::string& value) {
    settings_->setValue(qkey(key), QString::fromStdString(value));
    written();
}

void UserDefaults::set(const std::string& key, bool value) {
    settings_->setValue(qkey(key), value);
    written();
}

void UserDefaults::remove(const std::string& key) {
    settings_->remove(qkey(key));
    written();
}

bool UserDefaults::contains(const std::string& key) const {
    return settings_->contains(qkey(key));
}

void UserDefaults::written() {
    if (holds_ > 0) {
        pending_ = true;
        return;
    }
    settings_->sync();
    ++syncs_;
}

void UserDefaults::holdSync() {
    ++holds_;
}

void UserDefaults::releaseSync() {
    if (holds_ == 0 || --holds_ > 0 || !pending_) {
        return;
    }
    pending_ = false;
    settings_->sync();
    ++syncs_;
}

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults;
    return defaults;
}

} // namespace torvane::identity
