// What the phone section shows of a pairing snapshot, the pairing link it encodes, the QR
// code's pixels, and the actions its buttons report.

#include "Torvane/settings/sections/PhonePairing.h"

#include "Torvane/settings/sections/SessionPhonePairing.h"
#include "tests/Torvane/settings/sections/FakePhonePairing.h"
#include "tests/Torvane/settings/sections/SettingsHarness.h"

#include <QSignalSpy>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace torvane::settings;
using namespace torvane::settings::testing;
using torvane::contracts::PhoneSnapshot;
using torvane::contracts::PhoneState;

// The message text goes into the address percent-encoded: characters that would end the
// number, start another field or a fragment stay inside their part.
TEST(PhonePairingTest, ThePairingLinkEncodesItsParts) {
    struct Case {
        std::string number;
        std::string token;
        const char* link;
    };
    const Case cases[] = {
        {"+15550100", "abc123", "sms:+15550100?&body=LINK%20abc123"},
        {"+1 555 0100", "a b", "sms:+1%20555%200100?&body=LINK%20a%20b"},
        {"5550100", "x&body=STOP#frag?y=1",
         "sms:5550100?&body=LINK%20x%26body%3DSTOP%23frag%3Fy%3D1"},
        {"555?body=evil", "t", "sms:555%3Fbody%3Devil?&body=LINK%20t"},
        {"555", "é", "sms:555?&body=LINK%20%C3%A9"},
    };
    for (const auto& c : cases) {
        const QString link = PhonePairing::smsLink(c.number, c.token);
        EXPECT_EQ(link.toStdString(), c.link) << c.token;
        // Read back, the body is exactly "LINK " and the token.
        const QUrl url(link);
        EXPECT_EQ(QUrlQuery(url.query()).queryItemValue("body", QUrl::FullyDecoded).toStdString(),
                  "LINK " + c.token);
    }
}

TEST(PhonePairingTest, TheQRCodeHasItsModulesAndMarginAndIsTheSameEachTime) {
    const QString message = PhonePairing::smsLink("+15550100", "pair_token_1");
    const QImage image = PhonePairing::qrImage(message);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image, PhonePairing::qrImage(message));
    // A square of whole 8-pixel modules and two 16-pixel margins; a code of this length at
    // level M is version 3 (29 modules).
    EXPECT_EQ(image.width(), image.height());
    EXPECT_EQ(image.width(), 29 * 8 + 32);
    for (int i = 0; i < image.width(); ++i) {
        for (const QPoint p : {QPoint(i, 0), QPoint(i, 15), QPoint(0, i), QPoint(15, i)}) {
            ASSERT_EQ(image.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
        }
    }
    // The finder pattern's corner module is dark, a whole module of it.
    for (int y = 16; y < 24; ++y) {
        for (int x = 16; x < 24; ++x) {
            ASSERT_EQ(image.pixel(x, y), qRgb(0, 0, 0));
        }
    }
    EXPECT_NE(PhonePairing::qrImage(message + "x"), image);
    EXPECT_TRUE(PhonePairing::qrImage("").isNull());
}

TEST(PhonePairingTest, TheSectionShowsTheSnapshot) {
    FakePhonePairing phone;
    EXPECT_FALSE(phone.available());
    EXPECT_EQ(phone.stateText(), "");

    phone.show(PhoneSnapshot{.state = PhoneState::off});
    EXPECT_FALSE(phone.available()) << "no number, no section";
    phone.show(PhoneSnapshot{.number = "+15550100", .state = PhoneState::off});
    EXPECT_TRUE(phone.available());
    EXPECT_TRUE(phone.footer().startsWith("Text Torvane from your iPhone or Android phone"));

    phone.show(PhoneSnapshot{.number = "+15550100", .state = PhoneState::pairing});
    EXPECT_EQ(phone.codeLine(), "LINK ");
    EXPECT_EQ(phone.pairingLink(), "") << "no token, no QR code";
    EXPECT_EQ(phone.instruction(),
              "Scan this with your phone's camera and send the message it opens, or in Messages "
              "send this to +15550100:");
    EXPECT_EQ(phone.footer(), "The code works for ten minutes.");
    phone.show(PhoneSnapshot{
        .code = "123456", .number = "+15550100", .state = PhoneState::pairing, .token = "tok"});
    EXPECT_EQ(phone.codeLine(), "LINK 123456");
    EXPECT_EQ(phone.pairingLink(), "sms:+15550100?&body=LINK%20tok");

    for (const auto state : {PhoneState::confirm, PhoneState::connecting}) {
        phone.show(PhoneSnapshot{.handle = "+4915112345", .number = "+15550100", .state = state});
        EXPECT_EQ(phone.handle(), "+4915112345");
        EXPECT_TRUE(phone.footer().startsWith("Connect only if this is your number."));
    }
    phone.show(PhoneSnapshot{.number = "+15550100", .state = PhoneState::paired});
    EXPECT_EQ(phone.handle(), "");
    EXPECT_TRUE(phone.footer().startsWith("Torvane answers texts from this number"));
}

TEST(PhonePairingTest, EachButtonReportsItsActionAndRunsItsStep) {
    FakePhonePairing phone;
    for (const char* action : {"connect", "confirm", "cancel", "disconnect", "unknown"}) {
        phone.press(action);
    }
    EXPECT_EQ(phone.steps,
              (std::vector<std::string>{"startPairing", "confirm", "cancel", "disconnect"}));
    EXPECT_EQ(phone.probe.actions(),
              (std::vector<std::string>{
                  "WorkspaceSettingsView.phone_connect", "WorkspaceSettingsView.phone_confirm",
                  "WorkspaceSettingsView.phone_cancel", "WorkspaceSettingsView.phone_disconnect"}));
}

// The section on the session's phone model: what the model holds is what the section reads, its
// changes reach the section, and the buttons run the model's calls under the model's analytics.
TEST(PhonePairingTest, TheSessionsPhoneModelServesTheSection) {
    SettingsHarness h;
    PhoneSettingsModel model(
        *h.client, PhoneSettingsModel::Dependencies{h.timers, &torvane::identity::Clock::system(),
                                                    &h.probe.analytics});
    SessionPhonePairing pairing;
    EXPECT_FALSE(pairing.available()) << "no model, nothing to show";
    pairing.press("connect");
    EXPECT_TRUE(h.probe.actions().empty()) << "no model, nothing done";

    pairing.setModel(&model);
    QSignalSpy changed(&pairing, &PhonePairing::changed);
    EXPECT_TRUE(await(model.load()).value);
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(pairing.available());
    EXPECT_EQ(pairing.stateText(), "off");

    pairing.press("connect");
    ASSERT_TRUE(
        spinUntil([&] { return pairing.stateText() == "pairing" && !pairing.isLoading(); }));
    EXPECT_EQ(pairing.codeLine(), "LINK 482913");
    ASSERT_TRUE(model.phone() && model.phone()->token);
    EXPECT_EQ(pairing.pairingLink(), PhonePairing::smsLink("+1 555 0100", *model.phone()->token));
    EXPECT_EQ(h.probe.actions(), std::vector<std::string>{"WorkspaceSettingsView.phone_connect"});
    EXPECT_EQ(h.requests("phone.startPairing").size(), 1u);

    pairing.press("cancel");
    ASSERT_TRUE(spinUntil([&] { return pairing.stateText() == "off"; }));
    EXPECT_EQ(h.probe.actions(), (std::vector<std::string>{"WorkspaceSettingsView.phone_connect",
                                                           "WorkspaceSettingsView.phone_cancel"}));

    pairing.setModel(nullptr);
    EXPECT_FALSE(pairing.available());
    EXPECT_TRUE(pairing.stateText().isEmpty());
}
