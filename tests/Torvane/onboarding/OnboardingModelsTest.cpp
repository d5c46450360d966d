// The onboarding models on the onboarding interface alone, without the app's session: this test
// links nothing of the session, so a model that reaches past the interface no longer builds here.

#include "Torvane/onboarding/InviteLinkModel.h"
#include "tests/Torvane/onboarding/FakeOnboardingSession.h"

#include <QGuiApplication>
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

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
