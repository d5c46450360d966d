#include "Torvane/core/AppConfiguration.h"

#include "Torvane/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>
#include <array>

namespace torvane::identity {

namespace {

constexpr std::array<const char*, 8> passedThrough = {"PATH",  "HOME",   "USER", "LOGNAME",
                                                      "SHELL", "TMPDIR", "LANG", "LC_ALL"};
constexpr std::array<const char*, 3> environmentNames = {"development", "staging", "production"};
constexpr std::array<const char*, 2> baseURLVariables = {"DATA_API_BASE_URL", "LITELLM_BASE_URL"};

bool isEnvironmentKey(const QString& key) {
    if (key.isEmpty()) {
        return false;
    }
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (i > 0 && digit))) {
            return false;
        }
    }
    return true;
}

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// The scheme exactly as written (the parser would fold its case).
QString rawScheme(const std::string& raw) {
    const auto colon = raw.find(':');
    return colon == std::string::npos ? QString() : QString::fromStdString(raw.substr(0, colon));
}

// Whether the authority of `raw` carries a user part, also an empty one ("http://@host").
bool hasUserInfo(const std::string& raw) {
    const auto start = raw.find("//");
    if (start == std::string::npos) {
        return false;
    }
    const auto end = raw.find_first_of("/?#", start + 2);
    const auto authority = raw.substr(start + 2, end == std::string::npos ? end : end - start - 2);
    return authority.find('@') != std::string::npos;
}

bool isValidBaseURL(const std::string& raw, bool development) {
    const QUrl url(QString::fromStdString(raw), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return false;
    }
    const QString host = url.host();
    if (host.isEmpty()) {
        return false;
    }
    if (hasUserInfo(raw) || !url.userName().isEmpty() || !url.password().isEmpty()) {
        return false;
    }
    const QString scheme = rawScheme(raw);
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return false;
    }
    if (!development) {
        if (scheme != QLatin1String("https")) {
            return false;
        }
        if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
            host == QLatin1String("::1")) {
            return false;
        }
    }
    return true;
}

} // namespace

AppConfiguration::Sources AppConfiguration::Sources::current() {
    Sources s;
    s.bundle = platform::AppBundle::main();
    const auto env = QProcessEnvironment::systemEnvironment();
    for (const auto& key : env.keys()) {
        s.processEnvironment[key.toStdString()] = env.value(key).toStdString();
    }
    s.applicationSupport = defaultApplicationSupportDirectory();
    return s;
}

AppConfiguration AppConfiguration::load() {
    return load(Sources::current());
}

AppConfiguration AppConfiguration::load(const Sources& sources) {
    const auto& bundle = sources.bundle;
    const auto& process = sources.processEnvironment;
    if (!bundle.resourcesPath()) {
        throw ConfigurationError::invalidSetting("Resources");
    }
    const Environment file =
        readEnvironmentFile(QDir(*bundle.resourcesPath()).filePath(QStringLiteral(".env.client")));

    Environment environment;
    if (isPackaged(bundle)) {
        environment = file;
        for (const char* name : passedThrough) {
            if (auto it = process.find(name); it != process.end()) {
                environment[name] = it->second;
            } else {
                environment.erase(name);
            }
        }
    } else {
        environment = process;
        for (const auto& [key, value] : file) {
            environment[key] = value;
        }
    }

    const std::string environmentName = infoString(bundle, "TorvaneEnvironment");
    if (std::find(environmentNames.begin(), environmentNames.end(), environmentName) ==
        environmentNames.end()) {
        throw ConfigurationError::invalidSetting("TorvaneEnvironment");
    }
    const bool development = environmentName == "development";
    for (const char* name : baseURLVariables) {
        const auto it = environment.find(name);
        if (it == environment.end() || !isValidBaseURL(it->second, development)) {
            throw ConfigurationError::invalidSetting(name);
        }
    }
    {
        const auto it = environment.find("OBSERVER_GEMINI_ENRICHMENT");
        const QString value = it == environment.end()
                                  ? QString()
                                  : QString::fromStdString(it->second).trimmed().toLower();
        if (value != QLatin1String("1") && value != QLatin1String("true") &&
            value != QLatin1String("yes")) {
            throw ConfigurationError::invalidSetting("OBSERVER_GEMINI_ENRICHMENT");
        }
    }
    const std::string dataDirectory = infoString(bundle, "TorvaneDataDirectory");
    const QString dataFolder =
        QDir(sources.applicationSupport).filePath(QString::fromStdString(dataDirectory));

    RuntimeConfiguration runtime;
    runtime.appBuild =
        bundle.infoValueString(QStringLiteral("CFBundleVersion")).value_or("unknown").toStdString();
    runtime.appStartedAt = isoSeconds(sources.clock->now());
    runtime.appVersion = bundle.infoValueString(QStringLiteral("CFBundleShortVersionString"))
                             .value_or("unknown")
                             .toStdString();
    runtime.dataApiBaseUrl = normalizedURL(environment.at("DATA_API_BASE_URL"));
    QString root = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    while (root.size() > 1 && root.endsWith(u'/')) {
        root.chop(1);
    }
    runtime.dataRoot = root.toStdString();
    runtime.inferenceBaseUrl = normalizedURL(environment.at("LITELLM_BASE_URL"));
    return AppConfiguration(std::move(runtime), std::move(environment));
}

bool AppConfiguration::isPackaged() {
    return isPackaged(platform::AppBundle::main());
}

bool AppConfiguration::isPackaged(const platform::AppBundle& bundle) {
    if (!bundle.resourcesPath()) {
        return false;
    }
    return QFileInfo::exists(QDir(*bundle.resourcesPath()).filePath(QStringLiteral("RuntimeHost")));
}

bool AppConfiguration::updatesEnabled() {
    return updatesEnabled(platform::AppBundle::main());
}

bool AppConfiguration::updatesEnabled(const platform::AppBundle& bundle) {
    const auto feed =
        bundle.infoValueString(QString::fromLatin1(platform::AppBundle::updateFeedKey));
    return feed && !feed->isEmpty();
}

std::string AppConfiguration::infoString(const std::string& key) {
    return infoString(platform::AppBundle::main(), key);
}

std::string AppConfiguration::infoString(const platform::AppBundle& bundle,
                                         const std::string& key) {
    const auto value = bundle.infoValueString(QString::fromStdString(key));
    if (!value || value->isEmpty()) {
        throw ConfigurationError::invalidSetting(key);
    }
    return value->toStdString();
}

// One variable a line: KEY=value with an optional "export " prefix; blank lines and lines
// beginning with "#" are skipped, as are lines without "=" or with a key outside
// [A-Za-z_][A-Za-z0-9_]*. One pair of matching quotes around the value is removed; nothing else
// is interpreted. A later line of a key wins.
Environment AppConfiguration::parseEnvironmentFile(const QString& text) {
    Environment result;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && !isLineBreak(text[end].unicode())) {
            ++end;
        }
        QString line = text.mid(start, end - start).trimmed();
        // CR LF is one terminator.
        start = (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ? end + 2
                                                                                         : end + 1;
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(QLatin1String("export "))) {
            line = line.mid(7).trimmed();
        }
        const auto eq = line.indexOf(u'=');
        if (eq < 0) {
            continue;
        }
        const QString key = line.left(eq).trimmed();
        if (!isEnvironmentKey(key)) {
            continue;
        }
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.front() == value.back() &&
            (value.front() == u'"' || value.front() == u'\'')) {
            value = value.mid(1, value.size() - 2);
        }
        result[key.toStdString()] = value.toStdString();
    }
    return result;
}

Environment AppConfiguration::readEnvironmentFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileReadError("The file \"" + name.toStdString() +
                            "\" could not be read: " + file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw FileReadError("The file \"" + name.toStdString() +
                            "\" could not be read: " + file.errorString().toStdString());
    }
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        throw FileReadError("The file \"" + name.toStdString() +
                            "\" could not be read: its text is not valid UTF-8.");
    }
    return parseEnvironmentFile(text);
}

std::string AppConfiguration::normalizedURL(const std::string& value) {
    QString s = QString::fromStdString(value).trimmed();
    while (s.endsWith(u'/')) {
        s.chop(1);
    }
    return s.toStdString();
}

QString AppConfiguration::defaultApplicationSupportDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace torvane::identity
