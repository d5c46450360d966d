// What the feedback form, the "Share feedback" links and the slow-task prompt decide, on a store
// and analytics of the test's own: when Send is possible, the form's words, its events, the
// links' one report per error and where they open, and the prompt's delay on hand-moved time.

#include "Torvane/kit/FeedbackLinkState.h"
#include "Torvane/sharing/FeedbackForm.h"
#include "Torvane/sharing/SlowFeedbackState.h"
#include "tests/Torvane/sharing/SharingTestSupport.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace torvane::sharing {
namespace {

using testing::app;
using Attachment = FeedbackRequest::Attachment;
using Trigger = FeedbackRequest::Trigger;
using testing::RecordedAnalytics;

// A form on the request, reporting to `a`.
std::unique_ptr<FeedbackForm> formOf(RecordedAnalytics& a, FeedbackRequest request) {
    app();
    a.store.open(std::move(request));
    auto form = std::make_unique<FeedbackForm>();
    form->setStore(&a.store);
    return form;
}

std::vector<std::string> controls(const RecordedAnalytics& a) {
    std::vector<std::string> out;
    for (const auto& p : a.sent("ui_action")) {
        out.emplace_back(p.at("controlId").as_string());
    }
    return out;
}

TEST(FeedbackFormTest, SendNeedsTextOrAnOutcomeAndAnalytics) {
    RecordedAnalytics a;
    auto form = formOf(a, FeedbackRequest(Trigger::message, std::nullopt, "chat-1"));
    QSignalSpy canSend(form.get(), &FeedbackForm::canSendChanged);
    struct Step {
        const char* what;
        QString text;
        QString outcome;
        QString category;
        bool canSend;
    };
    for (const auto& s : std::vector<Step>{
             {"blank", " \n\t ", "unspecified", "problem", false},
             {"a category alone", " \n\t ", "unspecified", "idea", false},
             {"Yes", " \n\t ", "succeeded", "idea", true},
             {"No", "", "failed", "idea", true},
             {"back to no outcome", "", "unspecified", "idea", false},
             {"words", "It broke.", "unspecified", "idea", true},
         }) {
        form->setText(s.text);
        form->setOutcome(s.outcome);
        form->setCategory(s.category);
        EXPECT_EQ(form->canSend(), s.canSend) << s.what;
    }
    EXPECT_EQ(canSend.count(), 3);
    // The choices are reported as the user makes them; the first value is not a change.
    EXPECT_EQ(controls(a), (std::vector<std::string>{"feedback_category", "feedback_outcome",
                                                     "feedback_outcome", "feedback_outcome"}));

    RecordedAnalytics off(false);
    auto unavailable = formOf(off, FeedbackRequest(Trigger::menu));
    unavailable->setText("Words");
    EXPECT_FALSE(unavailable->available());
    EXPECT_FALSE(unavailable->canSend()) << "without analytics nothing can be sent";
}

TEST(FeedbackFormTest, TextIsCutToItsFirst4000Characters) {
    RecordedAnalytics a;
    auto form = formOf(a, FeedbackRequest(Trigger::menu));
    form->setText(QString(5000, QLatin1Char('a')));
    EXPECT_EQ(form->text().size(), 4000);
    // Characters, not code units: a flag is one character of four units.
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    QString flags;
    for (int i = 0; i < 4001; ++i) {
        flags += flag;
    }
    form->setText(flags);
    EXPECT_EQ(form->text().size(), 4000 * flag.size());
    QSignalSpy changed(form.get(), &FeedbackForm::textChanged);
    form->setText(form->text() + flag);
    EXPECT_EQ(changed.count(), 1) << "the editor is told to show the cut text again";
    EXPECT_EQ(form->text().size(), 4000 * flag.size());
}

// The user is told: the length once the limit nears, and that a text was shortened, which the
// editor showing the shortened text back does not take away.
TEST(FeedbackFormTest, TheLengthShowsNearTheLimitAndAShorteningIsSaid) {
    RecordedAnalytics a;
    auto form = formOf(a, FeedbackRequest(Trigger::menu));
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    struct Case {
        QString text;
        QString note;
    };
    const std::vector<Case> cases = {
        {QString(3599, QLatin1Char('a')), ""},
        {QString(3600, QLatin1Char('a')), "3,600 of 4,000 characters"},
        {flag.repeated(3700), "3,700 of 4,000 characters"},
        {QString(4000, QLatin1Char('a')), "4,000 of 4,000 characters"},
        {QString(4001, QLatin1Char('a')), "Shortened to the first 4,000 characters."},
        {QString(3999, QLatin1Char('a')), "3,999 of 4,000 characters"},
        {flag.repeated(4001), "Shortened to the first 4,000 characters."},
        {QString(), ""},
    };
    for (const auto& c : cases) {
        form->setText(c.text);
        EXPECT_EQ(form->lengthNote(), c.note) << c.text.size();
    }
    QSignalSpy note(form.get(), &FeedbackForm::lengthNoteChanged);
    form->setText(QString(4001, QLatin1Char('b')));
    form->setText(form->text()); // the editor shows the cut text, and gives it back
    EXPECT_EQ(form->lengthNote(), "Shortened to the first 4,000 characters.");
    EXPECT_EQ(note.count(), 1);
}

TEST(FeedbackFormTest, TheHeadingPlaceholderAndDisclosureFollowTheRequest) {
    app();
    EXPECT_EQ(FeedbackForm::disclosureOf(false, std::nullopt),
              "Sends what you write here and app diagnostics. No screenshots or conversation "
              "content are attached.");
    EXPECT_EQ(FeedbackForm::disclosureOf(true, Attachment::Kind::chat),
              "Sends what you write here, what you saw, this chat, and app diagnostics. No "
              "screenshots are attached.");
    EXPECT_EQ(FeedbackForm::disclosureOf(false, Attachment::Kind::message),
              "Sends what you write here, this message, and app diagnostics. No screenshots are "
              "attached.");
    struct Case {
        Trigger trigger;
        QString title;
        QString placeholder;
    };
    for (const auto& c : std::vector<Case>{
             {Trigger::error, "Did something go wrong?", "What happened?"},
             {Trigger::slow, "Taking longer than usual?", "What happened?"},
             {Trigger::toolbar, "Send feedback", "Tell us what you think\u2026"},
             {Trigger::menu, "Send feedback", "Tell us what you think\u2026"},
             {Trigger::message, "Send feedback", "Tell us what you think\u2026"},
         }) {
        RecordedAnalytics a;
        auto form = formOf(a, FeedbackRequest(c.trigger));
        EXPECT_EQ(form->title(), c.title);
        EXPECT_EQ(form->placeholder(), c.placeholder);
        EXPECT_EQ(form->isAboutProblem(), c.placeholder == "What happened?");
        EXPECT_FALSE(form->hasChat()) << "no outcome to ask without a chat";
    }
}

TEST(FeedbackFormTest, LeavingTheAttachmentOutDimsItAndSendsNone) {
    RecordedAnalytics a;
    auto form = formOf(a, FeedbackRequest(Trigger::message, "Shown", "chat-1", "run-1",
                                          Attachment(Attachment::Kind::message, "The reply")));
    EXPECT_EQ(form->attachmentLabel(), "Include this message");
    EXPECT_TRUE(form->disclosure().contains("this message"));
    form->setIncludesAttachment(false);
    EXPECT_FALSE(form->disclosure().contains("this message"));
    EXPECT_FALSE(form->disclosure().contains("conversation content"))
        << "what the user saw still goes along";
    form->appeared();
    form->setText("Wrong answer");
    form->send();
    EXPECT_TRUE(form->sent());
    EXPECT_EQ(form->title(), "Thanks for your feedback");
    EXPECT_FALSE(form->canSend()) << "sent once";
    const auto report = a.sent("feedback_submitted").at(0);
    EXPECT_EQ(report.at("attachment"), "");
    EXPECT_FALSE(report.contains("attachedText"));
    EXPECT_EQ(report.at("chatId"), "chat-1");
    const auto attachment = a.sent("ui_action");
    EXPECT_EQ(attachment[0].at("controlId"), "feedback_attachment");
    EXPECT_EQ(attachment[0].at("enabled"), false);
    form->disappeared();
    EXPECT_TRUE(a.sent("feedback_dismissed").empty()) << "a sent form leaves without one";
    EXPECT_EQ(controls(a).back(), "FeedbackView.send");
}

TEST(FeedbackFormTest, CancelRightAfterOpeningIsOneDismissalAndNoReport) {
    RecordedAnalytics a;
    auto form = formOf(a, FeedbackRequest(Trigger::error, "It failed."));
    form->appeared();
    form->appeared();
    form->cancel();
    form.reset(); // the window closes
    EXPECT_EQ(a.sent("feedback_opened").size(), 1u);
    EXPECT_EQ(a.sent("feedback_dismissed").size(), 1u);
    EXPECT_TRUE(a.sent("feedback_submitted").empty());
    EXPECT_EQ(a.sent("feedback_opened")[0].at("reportId"),
              a.sent("feedback_dismissed")[0].at("reportId"));
    EXPECT_EQ(controls(a), (std::vector<std::string>{"FeedbackView.cancel"}));
}

TEST(FeedbackFormTest, AFormKeepsTheRequestItWasMadeFor) {
    RecordedAnalytics a;
    auto form = formOf(a, FeedbackRequest(Trigger::error, "First"));
    a.store.open(FeedbackRequest(Trigger::slow, "Second"));
    form->setStore(&a.store);
    EXPECT_EQ(form->shown(), "First");
}

// ---- links ----------------------------------------------------------------------------------

// A link as QML makes it: its values set, then completed.
std::unique_ptr<FeedbackLinkState> linkOf(RecordedAnalytics& a, const QString& shown,
                                          const QString& chat, int line = 10,
                                          const QString& trigger = QStringLiteral("error"),
                                          bool onScreen = true) {
    app();
    auto link = std::make_unique<FeedbackLinkState>();
    link->setStore(&a.store);
    link->classBegin();
    link->setTrigger(trigger);
    link->setOnScreen(onScreen);
    link->setShown(shown);
    link->setChatID(chat);
    link->setFileID(QStringLiteral("Tests/FeedbackViewsStateTest.cpp"));
    link->setLine(line);
    link->componentComplete();
    return link;
}

TEST(FeedbackLinkTest, AnErrorIsReportedOncePerSourceChatAndText) {
    RecordedAnalytics a;
    // The set of reported errors is the process's: texts of this test alone.
    const QString text = QStringLiteral("The link could not be made. (report once)");
    auto first = linkOf(a, text, "chat-1", 21);
    auto second = linkOf(a, text, "chat-1", 21);
    EXPECT_EQ(a.sent("error_shown").size(), 1u);
    auto otherChat = linkOf(a, text, "chat-2", 21);
    EXPECT_EQ(a.sent("error_shown").size(), 2u);
    second->setShown(text + " Again.");
    EXPECT_EQ(a.sent("error_shown").size(), 3u) << "a changed text is another error";
    const auto report = a.sent("error_shown")[0];
    EXPECT_EQ(report.at("source"), "FeedbackViewsStateTest.cpp:21");
    EXPECT_EQ(report.at("chatId"), "chat-1");

    auto silent = linkOf(a, QString(), "chat-1", 22);
    auto off = linkOf(a, text + " (hidden)", "chat-1", 23, QStringLiteral("error"), false);
    EXPECT_EQ(a.sent("error_shown").size(), 3u) << "nothing shown, nothing reported";
    silent->open();
    EXPECT_EQ(a.store.opened(), 1) << "a link without a text still opens feedback";
    EXPECT_EQ(a.store.current().trigger, Trigger::error);
    EXPECT_FALSE(a.store.current().shown);
    EXPECT_EQ(a.store.current().chatID, "chat-1") << "the chat of the view around it";
    const auto opens = a.sent("ui_action");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].at("controlId"), "FeedbackLink.open");
    EXPECT_EQ(opens[0].at("surface"), "feedback");
    EXPECT_EQ(opens[0].at("trigger"), "error");
}

TEST(FeedbackLinkTest, WithoutAnalyticsALinkIsAbsentAndReportsNothing) {
    RecordedAnalytics a(false);
    auto link = linkOf(a, QStringLiteral("Unconfigured failure."), "chat-1");
    EXPECT_FALSE(link->available());
    EXPECT_TRUE(a.sent("error_shown").empty());
    QSignalSpy available(link.get(), &FeedbackLinkState::availableChanged);
    a.analytics.configure({{"POSTHOG_API_KEY", "k"}}, "d");
    EXPECT_EQ(available.count(), 1);
    EXPECT_EQ(a.sent("error_shown").size(), 1u) << "reported once it shows";
}

TEST(FeedbackLinkTest, TheSlowPromptOpensASlowRequest) {
    RecordedAnalytics a;
    auto link =
        linkOf(a, QStringLiteral("Still connecting: starting"), {}, 30, QStringLiteral("slow"));
    link->open();
    EXPECT_EQ(a.store.current().trigger, Trigger::slow);
    EXPECT_EQ(a.store.current().shown, "Still connecting: starting");
    EXPECT_FALSE(a.store.current().chatID);
    EXPECT_EQ(a.sent("ui_action").at(0).at("trigger"), "slow");
    EXPECT_TRUE(a.sent("error_shown").empty()) << "only errors are reported";
}

TEST(SlowFeedbackTest, ThePromptWaitsItsDelayOnScreenAndShowsWhileTheWaitLasts) {
    app();
    RecordedAnalytics a;
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    SlowFeedbackState prompt;
    prompt.setStore(&a.store);
    prompt.timers = timers;
    prompt.setAfter(30000);
    prompt.setOnScreen(true);
    timers->advance(std::chrono::seconds(29));
    EXPECT_FALSE(prompt.shows());
    // Leaving the screen before the delay ends starts a full delay on return.
    prompt.setOnScreen(false);
    prompt.setOnScreen(true);
    timers->advance(std::chrono::seconds(29));
    EXPECT_FALSE(prompt.shows());
    timers->advance(std::chrono::seconds(1));
    EXPECT_TRUE(prompt.shows());
    prompt.setWaiting(false);
    EXPECT_FALSE(prompt.shows());
    prompt.setWaiting(true);
    EXPECT_TRUE(prompt.shows()) << "once late, the prompt returns at once";

    SlowFeedbackState never;
    never.setStore(&a.store);
    never.timers = timers;
    never.setWaiting(false);
    never.setOnScreen(true);
    timers->advance(std::chrono::seconds(60));
    EXPECT_TRUE(never.late());
    EXPECT_FALSE(never.shows()) << "never while nothing is waited for";

    RecordedAnalytics off(false);
    SlowFeedbackState unavailable;
    unavailable.setStore(&off.store);
    unavailable.timers = timers;
    unavailable.setOnScreen(true);
    timers->advance(std::chrono::seconds(60));
    EXPECT_FALSE(unavailable.shows());
}

} // namespace
} // namespace torvane::sharing
