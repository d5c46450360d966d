#include "Torvane/core/AppConfiguration.h"

#include "Torvane/core/Errors.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace torvane::identity;
using torvane::identity::test::failureText;
using torvane::platform::AppBundle;

namespace {

// A resources folder with an app-info record and a ".env.client".
class BundleFixture {
public:
    BundleFixture() {
        info_ = QJsonObject{{"TorvaneEnvironment", "production"},
                            {"TorvaneDataDirectory", "Torvane"},
                            {"TorvaneKeychainService", "app.torvane.test"},
                            {"CFBundleVersion", "42"},
                            {"CFBundleShortVersionString", "1.2.3"}};
        envFile_ = "DATA_API_BASE_URL=https://api.example.com/\n"
                   "LITELLM_BASE_URL=https://llm.example.com\n"
                   "OBSERVER_GEMINI_ENRICHMENT=1\n";
    }
    QString resources() const { return dir_.filePath("share/torvane"); }
    void setInfo(const QString& key, const QJsonValue& v) { info_[key] = v; }
    void removeInfo(const QString& key) { info_.remove(key); }
    void setEnvFile(const QByteArray& text) { envFile_ = text; }
    void dropEnvFile() { envFile_.reset(); }
    void packaged() { packaged_ = true; }

    AppConfiguration::Sources sources(Environment process = {}) {
        QDir().mkpath(resources());
        QFile info(QDir(resources()).filePath("AppInfo.json"));
        info.open(QIODevice::WriteOnly);
        info.write(QJsonDocument(info_).toJson());
        info.close();
        QFile::remove(QDir(resources()).filePath(".env.client"));
        if (envFile_) {
            QFile env(QDir(resources()).filePath(".env.client"));
            env.open(QIODevice::WriteOnly);
            env.write(*envFile_);
        }
        if (packaged_) {
            QDir().mkpath(QDir(resources()).filePath("RuntimeHost"));
        }
        AppConfiguration::Sources s;
        s.bundle = AppBundle::fromResources(resources());
        s.processEnvironment = std::move(process);
        s.applicationSupport = dir_.filePath("data");
        s.clock = &clock;
        return s;
    }

    test::ManualClock clock{1'772'356'500}; // 2026-03-01T09:15:00Z

private:
    QTemporaryDir dir_;
    QJsonObject info_;
    std::optional<QByteArray> envFile_;
    bool packaged_ = false;
};

std::string failureOf(const AppConfiguration::Sources& s) {
    try {
        AppConfiguration::load(s);
    } catch (const ConfigurationError& e) {
        return e.setting();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
    return "";
}

} // namespace

TEST(EnvironmentFile, ParsesTheFileRules) {
    const QString text = QString::fromUtf8("   export   NAME = \"a b\"   \n"
                                           "# comment\n"
                                           "   # indented comment\n"
                                           "SINGLE='x y'\n"
                                           "MIXED=\"x'\n"
                                           "ONEQUOTE=\"\n"
                                           "EMPTYQ=\"\"\n"
                                           "EQ=a=b\n"
                                           "HASH=v # not a comment\n"
                                           "1DIGIT=x\n"
                                           "HAS-DASH=x\n"
                                           "export TWO WORDS=x\n"
                                           "NOEQUALS\n"
                                           "exportGLUED=x\n"
                                           "Export CAPS=x\n"
                                           "DUP=first\r\n"
                                           "DUP=second\r"
                                           "NEL=1\u0085LS=2\u2028PS=3\u2029"
                                           "INNER=a\"b\"c\n");
    const Environment env = AppConfiguration::parseEnvironmentFile(text);
    const Environment expected = {
        {"NAME", "a b"},
        {"SINGLE", "x y"},
        {"MIXED", "\"x'"},
        {"ONEQUOTE", "\""},
        {"EMPTYQ", ""},
        {"EQ", "a=b"},
        {"HASH", "v # not a comment"},
        {"exportGLUED", "x"},
        {"DUP", "second"},
        {"NEL", "1"},
        {"LS", "2"},
        {"PS", "3"},
        {"INNER", "a\"b\"c"},
    };
    EXPECT_EQ(env, expected);
}

TEST(EnvironmentFile, MissingOrNonUtf8FileFailsWithTheFileError) {
    QTemporaryDir dir;
    EXPECT_EQ(failureText<FileReadError>(
                  [&] { AppConfiguration::readEnvironmentFile(dir.filePath(".env.client")); }),
              "The file \".env.client\" could not be read: No such file or directory");
    QFile f(dir.filePath("bad"));
    f.open(QIODevice::WriteOnly);
    f.write("A=\xff\xfe\n");
    f.close();
    EXPECT_EQ(failureText<FileReadError>(
                  [&] { AppConfiguration::readEnvironmentFile(dir.filePath("bad")); }),
              "The file \"bad\" could not be read: its text is not valid UTF-8.");
}

TEST(AppConfiguration, LoadsTheRecordAndTheHostEnvironment) {
    BundleFixture b;
    const auto config = AppConfiguration::load(b.sources({{"PATH", "/bin"}, {"OTHER", "o"}}));
    EXPECT_EQ(config.runtime.appBuild, "42");
    EXPECT_EQ(config.runtime.appVersion, "1.2.3");
    EXPECT_EQ(config.runtime.appStartedAt, "2026-03-01T09:15:00Z");
    EXPECT_EQ(config.runtime.dataApiBaseUrl, "https://api.example.com");
    EXPECT_EQ(config.runtime.inferenceBaseUrl, "https://llm.example.com");
    EXPECT_EQ(config.runtime.dataRoot,
              QDir::cleanPath(b.sources().applicationSupport + "/Torvane").toStdString());
    EXPECT_FALSE(QDir(QString::fromStdString(config.runtime.dataRoot)).exists())
        << "loading never creates the data folder";
    // Unpackaged: the whole process environment plus the file.
    EXPECT_EQ(config.subprocessEnvironment.at("OTHER"), "o");
    EXPECT_EQ(config.subprocessEnvironment.at("PATH"), "/bin");
    EXPECT_EQ(config.subprocessEnvironment.at("OBSERVER_GEMINI_ENRICHMENT"), "1");
}

TEST(AppConfiguration, EachLoadTakesAFreshStartTime) {
    BundleFixture b;
    auto s = b.sources();
    const auto first = AppConfiguration::load(s);
    b.clock.advance(1);
    auto second = AppConfiguration::load(s);
    EXPECT_NE(first.runtime.appStartedAt, second.runtime.appStartedAt);
    second.runtime.appStartedAt = first.runtime.appStartedAt;
    EXPECT_EQ(first, second);
}

TEST(AppConfiguration, PackagedBuildPassesOnlyTheEightProcessVariables) {
    BundleFixture b;
    b.packaged();
    b.setEnvFile(
        "DATA_API_BASE_URL=https://api.example.com\nLITELLM_BASE_URL=https://l.example.com\n"
        "OBSERVER_GEMINI_ENRICHMENT=yes\nPATH=/file/bin\nHOME=/file/home\nKEEP=file\n");
    const auto s = b.sources({{"HOME", "/proc/home"}, {"SECRET", "x"}, {"KEEP", "process"}});
    EXPECT_TRUE(AppConfiguration::isPackaged(s.bundle));
    const auto env = AppConfiguration::load(s).subprocessEnvironment;
    EXPECT_FALSE(env.contains("PATH")) << "the file's PATH goes when the app has none";
    EXPECT_EQ(env.at("HOME"), "/proc/home");
    EXPECT_EQ(env.at("KEEP"), "file");
    EXPECT_FALSE(env.contains("SECRET"));
}

TEST(AppConfiguration, UnpackagedBuildLetsTheFileWin) {
    BundleFixture b;
    b.setEnvFile(
        "DATA_API_BASE_URL=https://api.example.com\nLITELLM_BASE_URL=https://l.example.com\n"
        "OBSERVER_GEMINI_ENRICHMENT=1\nSHARED=file\n");
    const auto env = AppConfiguration::load(b.sources({{"SHARED", "process"}, {"ONLY", "p"}}))
                         .subprocessEnvironment;
    EXPECT_EQ(env.at("SHARED"), "file");
    EXPECT_EQ(env.at("ONLY"), "p");
}

TEST(AppConfiguration, ProcessEnvironmentMaySupplyRequiredVariablesWhenUnpackaged) {
    BundleFixture b;
    b.setEnvFile("# nothing here\n");
    EXPECT_EQ(failureOf(b.sources({{"DATA_API_BASE_URL", "https://a.example.com"},
                                   {"LITELLM_BASE_URL", "https://b.example.com"},
                                   {"OBSERVER_GEMINI_ENRICHMENT", "true"}})),
              "");
}

TEST(AppConfiguration, ValidatesBaseURLs) {
    struct Case {
        const char* environment;
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"production", "https://api.example.com", true},
        {"staging", "https://localhost", false},
        {"staging", "http://api.example.com", false},
        {"production", "https://127.0.0.1", false},
        {"production", "https://[::1]:8443", false},
        {"development", "http://127.0.0.1:8001/", true},
        {"development", "http://localhost:8001", true},
        {"development", "https://user:pw@api.example.com", false},
        {"production", "https://user@api.example.com", false},
        {"development", "http://@api.example.com", false},
        {"development", "ftp://api.example.com", false},
        {"development", "HTTP://api.example.com", false},
        {"development", "api.example.com", false},
        {"development", "https://", false},
        {"development", "", false},
    };
    for (const auto& c : cases) {
        BundleFixture b;
        b.setInfo("TorvaneEnvironment", c.environment);
        b.setEnvFile(QByteArray("DATA_API_BASE_URL=") + c.url +
                     "\nLITELLM_BASE_URL=https://l.example.com\nOBSERVER_GEMINI_ENRICHMENT=1\n");
        EXPECT_EQ(failureOf(b.sources()), c.ok ? "" : "DATA_API_BASE_URL")
            << c.environment << " " << c.url;
    }
}

TEST(AppConfiguration, NormalisesTrailingSlashes) {
    BundleFixture b;
    b.setInfo("TorvaneEnvironment", "development");
    b.setEnvFile(
        "DATA_API_BASE_URL=http://127.0.0.1:8001/\nLITELLM_BASE_URL=https://l.example.com/v1///\n"
        "OBSERVER_GEMINI_ENRICHMENT=1\n");
    const auto config = AppConfiguration::load(b.sources());
    EXPECT_EQ(config.runtime.dataApiBaseUrl, "http://127.0.0.1:8001");
    EXPECT_EQ(config.runtime.inferenceBaseUrl, "https://l.example.com/v1");
}

TEST(AppConfiguration, RequiresEnrichmentSwitchedOn) {
    const std::pair<const char*, bool> cases[] = {
        {"OBSERVER_GEMINI_ENRICHMENT=  Yes  ", true}, {"OBSERVER_GEMINI_ENRICHMENT=TRUE", true},
        {"OBSERVER_GEMINI_ENRICHMENT=0", false},      {"OBSERVER_GEMINI_ENRICHMENT=no", false},
        {"OBSERVER_GEMINI_ENRICHMENT=off", false},    {"# missing", false},
    };
    for (const auto& [line, ok] : cases) {
        BundleFixture b;
        b.setEnvFile(QByteArray("DATA_API_BASE_URL=https://a.example.com\n"
                                "LITELLM_BASE_URL=https://l.example.com\n") +
                     line + "\n");
        EXPECT_EQ(failureOf(b.sources()), ok ? "" : "OBSERVER_GEMINI_ENRICHMENT") << line;
    }
}

TEST(AppConfiguration, FailsOnTheFirstBadSettingWithItsText) {
    {
        AppConfiguration::Sources s;
        s.bundle = AppBundle();
        EXPECT_EQ(failureOf(s), "Resources");
    }
    {
        BundleFixture b;
        b.dropEnvFile();
        EXPECT_TRUE(failureOf(b.sources()).starts_with("other: The file \".env.client\""));
    }
    for (const QJsonValue& bad : {QJsonValue("Production"), QJsonValue(""), QJsonValue(3)}) {
        BundleFixture b;
        b.setInfo("TorvaneEnvironment", bad);
        EXPECT_EQ(failureOf(b.sources()), "TorvaneEnvironment");
    }
    {
        BundleFixture b;
        b.removeInfo("TorvaneDataDirectory");
        EXPECT_EQ(failureOf(b.sources()), "TorvaneDataDirectory");
    }
    {
        BundleFixture b;
        b.setEnvFile("LITELLM_BASE_URL=https://l.example.com\nOBSERVER_GEMINI_ENRICHMENT=1\n");
        try {
            AppConfiguration::load(b.sources());
            FAIL();
        } catch (const ConfigurationError& e) {
            EXPECT_STREQ(e.what(), "The app contains missing or invalid configuration for "
                                   "DATA_API_BASE_URL. Reinstall Torvane.");
        }
    }
}

TEST(AppConfiguration, VersionAndBuildFallBackToUnknown) {
    BundleFixture b;
    b.removeInfo("CFBundleVersion");
    b.setInfo("CFBundleShortVersionString", 7);
    const auto config = AppConfiguration::load(b.sources());
    EXPECT_EQ(config.runtime.appBuild, "unknown");
    EXPECT_EQ(config.runtime.appVersion, "unknown");
    b.setInfo("CFBundleVersion", "");
    EXPECT_EQ(AppConfiguration::load(b.sources()).runtime.appBuild, "");
}

TEST(AppConfiguration, UpdatesAndInfoStrings) {
    BundleFixture b;
    EXPECT_FALSE(AppConfiguration::updatesEnabled(b.sources().bundle));
    b.setInfo("UpdateFeedURL", "");
    EXPECT_FALSE(AppConfiguration::updatesEnabled(b.sources().bundle));
    b.setInfo("UpdateFeedURL", " ");
    EXPECT_TRUE(AppConfiguration::updatesEnabled(b.sources().bundle));
    EXPECT_EQ(AppConfiguration::infoString(b.sources().bundle, "TorvaneKeychainService"),
              "app.torvane.test");
    EXPECT_EQ(failureText<ConfigurationError>(
                  [&] { AppConfiguration::infoString(b.sources().bundle, "Nope"); }),
              "The app contains missing or invalid configuration for Nope. Reinstall Torvane.");
}

TEST(AppBundle, ResourcesSitBesideTheProgramsFolder) {
    EXPECT_EQ(AppBundle::resourcesPathFor("/usr/bin/Torvane"), "/usr/share/torvane");
    EXPECT_EQ(AppBundle::resourcesPathFor("/work/build/bin/Torvane"), "/work/build/share/torvane");
    // The build tree's own resources read as a bundle.
    const auto built =
        AppBundle::fromResources(qEnvironmentVariable("TORVANE_BINARY_DIR") + "/share/torvane");
    ASSERT_TRUE(built.resourcesPath());
    EXPECT_EQ(built.infoValueString("TorvaneEnvironment"), QString("development"));
    EXPECT_FALSE(AppConfiguration::isPackaged(built));
}
