// The onboarding models on the onboarding interface alone, without the app's session: this test
// links nothing of the session, so a model that reaches past the interface no longer builds here.

#include "Torvane/onboarding/InviteLinkModel.h"
#include "Torvane/onboarding/PrivacyStepModel.h"
#include "tests/Torvane/onboarding/FakeOnboardingSession.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace torvane;
using onboarding::InviteLink;
using onboarding::testing::FakeOnboardingSession;

namespace {

identity::AppTask<InviteLink> loaded(InviteLink link) {
    co_return link;
}

identity::AppTask<InviteLink> failed(std::string text) {
    throw std::runtime_error(text);
    co_return InviteLink{};
}

} // namespace

TEST(InviteLinkModelAlone, AFailedReloadKeepsTheLinkLoadedBeforeAndARetryClearsItsError) {
    FakeOnboardingSession session;
    onboarding::InviteLinkModel link;
    link.setSession(&session);

    session.nextInviteLink = [] { return loaded({2, "https://torvane.invalid/i/mine"}); };
    link.load();
    ASSERT_TRUE(link.hasInvite());
    EXPECT_EQ(link.remaining(), 2);

    session.nextInviteLink = [] { return failed("The backend did not answer."); };
    link.load();
    EXPECT_EQ(link.error(), "The backend did not answer.");
    EXPECT_TRUE(link.hasInvite()) << "the link loaded before stays";
    EXPECT_EQ(link.url(), "https://torvane.invalid/i/mine");

    session.nextInviteLink = [] { return loaded({1, "https://torvane.invalid/i/mine"}); };
    link.load();
    EXPECT_TRUE(link.error().isEmpty());
    EXPECT_EQ(link.remaining(), 1);
    EXPECT_EQ(session.inviteLinkLoads, 3);
}

TEST(PrivacyStepModelAlone, TheSavePanelsAnswerNamesTheFileTypedWholeOrInItsFolder) {
    const QString home = QDir::homePath();
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/u/Downloads"));
    struct Case {
        const char* name;
        QUrl file;
        QUrl folder;
        QString chosen;
    };
    const std::vector<Case> cases = {
        {"a name in the panel's folder",
         QUrl::fromLocalFile(QStringLiteral("/home/u/Downloads/code.txt")), folder,
         QStringLiteral("/home/u/Downloads/code.txt")},
        // Qt's own panel: the folder's path, a slash and what was typed, as a bare path.
        {"a bare path", QUrl(QStringLiteral("/home/u/Downloads/code.txt")), folder,
         QStringLiteral("/home/u/Downloads/code.txt")},
        {"a full path typed as the name", QUrl(QStringLiteral("/home/u/Downloads//srv/k/code.txt")),
         folder, QStringLiteral("/srv/k/code.txt")},
        {"a path from home typed as the name",
         QUrl(QStringLiteral("/home/u/Downloads/~/keys/code.txt")), folder,
         home + QStringLiteral("/keys/code.txt")},
        {"a folder inside the panel's", QUrl(QStringLiteral("/home/u/Downloads/keys/code.txt")),
         folder, QStringLiteral("/home/u/Downloads/keys/code.txt")},
        {"a name with a tilde inside", QUrl(QStringLiteral("/home/u/Downloads/a~/code.txt")),
         folder, QStringLiteral("/home/u/Downloads/a~/code.txt")},
        {"a native panel's file in another folder",
         QUrl::fromLocalFile(QStringLiteral("/srv/k/code.txt")), folder,
         QStringLiteral("/srv/k/code.txt")},
        {"no folder told", QUrl::fromLocalFile(QStringLiteral("/srv/k/code.txt")), QUrl(),
         QStringLiteral("/srv/k/code.txt")},
        {"cancelled", QUrl(), folder, QString()},
        {"not a local file", QUrl(QStringLiteral("https://example.invalid/code.txt")), folder,
         QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(onboarding::PrivacyStepModel::chosenFile(c.file, c.folder), c.chosen) << c.name;
    }
}

TEST(PrivacyStepModelAlone, TheSavePanelOpensInAFolderThatExists) {
    QTemporaryDir home;
    const QByteArray own = qgetenv("HOME");
    const QByteArray ownDownloads = qgetenv("XDG_DOWNLOAD_DIR");
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_DOWNLOAD_DIR");
    EXPECT_EQ(onboarding::PrivacyStepModel::saveFolder(), home.path()) << "a fresh home";
    QDir(home.path()).mkdir(QStringLiteral("Downloads"));
    EXPECT_EQ(onboarding::PrivacyStepModel::saveFolder(), home.filePath("Downloads"));
    qputenv("HOME", own);
    if (!ownDownloads.isNull()) {
        qputenv("XDG_DOWNLOAD_DIR", ownDownloads);
    }
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
