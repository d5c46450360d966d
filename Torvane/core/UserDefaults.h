#pragma once
// The user's stored preferences that this area keeps, behind one small type that tests point at
// a file of their own.
//
// Every write is seen at once by every reader of the same object, and reaches the file at once:
// another process (the next launch, a helper started right after) may read the file next. While
// a hold is on (`holdSync`), writes stay in the object and reach the file together when the last
// hold ends; a slider's drag holds, so that its every step does not rewrite the file. Whatever
// is still held is written when the object goes, at the app's quit.

#include <QSettings>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace torvane::identity {

class UserDefaults {
public:
    // The app's own preferences.
    UserDefaults();
    // Preferences in an INI file at `path`.
    explicit UserDefaults(const QString& path);

    std::optional<std::string> string(const std::string& key) const;
    bool boolValue(const std::string& key) const;
    // The stored bool; none when the key holds anything else (an INI file keeps a bool as the
    // text "true" or "false", so only those two texts count).
    std::optional<bool> storedBool(const std::string& key) const;
    // The stored whole number; none when nothing is stored or the value is no whole number.
    std::optional<std::int64_t> integer(const std::string& key) const;
    // The stored number; none when nothing is stored or the value does not read as a finite
    // number (an INI file keeps a number as text, so any text that reads as one counts).
    std::optional<double> number(const std::string& key) const;
    // Written as the shortest text that reads back as the same number.
    void setNumber(const std::string& key, double value);
    void set(const std::string& key, const std::string& value);
    void set(const std::string& key, bool value);
    void setInteger(const std::string& key, std::int64_t value);
    // Without this a string literal would convert to bool and be stored as true.
    void set(const std::string& key, const char* value) { set(key, std::string(value)); }
    // Any stored value (a map, a list), invalid when nothing is stored.
    QVariant value(const std::string& key) const;
    // Reaches the file with the next write that does, or at quit.
    void setValue(const std::string& key, const QVariant& value);
    void remove(const std::string& key);
    bool contains(const std::string& key) const;

    // Writes from now on wait for `releaseSync`; holds nest, and the last release writes the
    // file once if anything was written meanwhile.
    void holdSync();
    void releaseSync();
    // How many times the file was written from the writes (tests and benchmarks).
    int syncs() const { return syncs_; }

    static UserDefaults& standard();

private:
    void written();

    std::unique_ptr<QSettings> settings_;
    int holds_ = 0;
    bool pending_ = false;
    int syncs_ = 0;
};

} // namespace torvane::identity
