// What the exclusions editor decides, on the privacy model and the stand-in host: what a
// submission excludes, what stays in the field, and which user action each control reports.

#include "Torvane/permissions/PrivacyExclusionsEditor.h"
#include "tests/Torvane/permissions/PrivacyHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane::permissions;
using namespace torvane::permissions::testing;

namespace {

class ExclusionsEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        diary = h.folders.entry("system", "applications/org.example.Diary.desktop", "Diary");
        h.folders.entry("system", "applications/org.example.DiaryPlus.desktop", "Diary Plus");
        await(h.model->load());
        await(h.model->loadInstalledApps());
        editor.setModel(h.model.get());
    }
    // What the host was asked to exclude, as "kind:value".
    std::vector<std::string> excluded() {
        std::vector<std::string> out;
        for (const auto& r : h.requests("privacy.setExcluded")) {
            const auto& p = r.at("params").as_object();
            out.push_back(std::string(p.at("kind").as_string()) + ":" +
                          std::string(p.at("value").as_string()));
        }
        return out;
    }
    std::vector<QString> suggestions() const {
        std::vector<QString> out;
        for (const auto& row : editor.suggestions()->rows()) {
            out.push_back(row["name"].toString());
        }
        return out;
    }

    PrivacyHarness h;
    std::string diary;
    PrivacyExclusionsEditor editor;
};

} // namespace

TEST_F(ExclusionsEditorTest, BlankTextOffersNothingAndSubmitsNothing) {
    for (const char* text : {"", "   ", "\n\t"}) {
        editor.setDraft(text);
        EXPECT_FALSE(editor.canAdd()) << '"' << text << '"';
        EXPECT_TRUE(suggestions().empty());
        editor.add();
        editor.submitFromField();
    }
    h.drain();
    EXPECT_TRUE(excluded().empty());
    EXPECT_EQ(h.probe.actions().size(), 3u) << "each Add press is still a user action";
}

TEST_F(ExclusionsEditorTest, AddExcludesTheBestMatchingAppAndEmptiesTheField) {
    QSignalSpy focus(&editor, &PrivacyExclusionsEditor::focusField);
    editor.setDraft("diary");
    EXPECT_TRUE(editor.canAdd());
    EXPECT_EQ(suggestions(), (std::vector<QString>{"Diary", "Diary Plus"}));
    editor.add();
    ASSERT_TRUE(spinUntil([&] { return editor.draft().isEmpty(); }));
    EXPECT_EQ(excluded(), std::vector<std::string>{"app:org.example.diary"});
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(h.model->exclusions()->count(), 1);

    // Once excluded, an app is suggested no more; a click on a suggestion takes that one.
    editor.setDraft("Dia");
    EXPECT_EQ(suggestions(), std::vector<QString>{"Diary Plus"});
    editor.chooseApp("org.example.diaryplus");
    ASSERT_TRUE(spinUntil([&] { return editor.draft().isEmpty(); }));
    EXPECT_EQ(excluded(),
              (std::vector<std::string>{"app:org.example.diary", "app:org.example.diaryplus"}));
    EXPECT_EQ(h.probe.actions(),
              (std::vector<std::string>{"PrivacyExclusions.add", "PrivacyExclusions.choose_app"}));
    const auto added = h.probe.events("ui_action").front();
    EXPECT_EQ(added.at("surface"), "settings");
}

TEST_F(ExclusionsEditorTest, OtherTextGoesToTheHostAsAWebsiteWithOnlyTheOuterSpacesRemoved) {
    for (const char* text :
         {"  News.Example.org/World ", "https://mail.example.com", "Mystery thing"}) {
        editor.setDraft(text);
        EXPECT_TRUE(suggestions().empty());
        editor.submitFromField();
        ASSERT_TRUE(spinUntil([&] { return editor.draft().isEmpty(); })) << text;
    }
    EXPECT_EQ(excluded(), (std::vector<std::string>{"website:News.Example.org/World",
                                                    "website:https://mail.example.com",
                                                    "website:Mystery thing"}));
    EXPECT_TRUE(h.probe.actions().empty()) << "Return is no user action";
}

TEST_F(ExclusionsEditorTest, AFailedAddKeepsTheTextAndTypingClearsTheError) {
    ::unlink(diary.c_str()); // uninstalled since the scan
    editor.setDraft("Diary");
    editor.add();
    ASSERT_TRUE(spinUntil([&] { return h.model->errorMessage().has_value(); }));
    EXPECT_EQ(h.model->errorMessage(), PrivacyModel::goneAppText);
    EXPECT_EQ(editor.draft(), "Diary");
    EXPECT_TRUE(excluded().empty());
    editor.setDraft("Diary ");
    EXPECT_FALSE(h.model->errorMessage());
}

TEST_F(ExclusionsEditorTest, RemoveAndRetryRunThroughTheModelAsUserActions) {
    editor.setDraft("example.com");
    editor.submitFromField();
    // The host's push may show the entry before the save's own reply ends the save; a removal
    // while the save runs would rightly be refused.
    ASSERT_TRUE(spinUntil([&] { return editor.draft().isEmpty() && !h.model->isSaving(); }));
    ASSERT_EQ(h.model->exclusions()->count(), 1);
    const auto id = h.model->exclusions()->rows().front()["id"].toString();
    EXPECT_EQ(id, "website:example.com");
    editor.remove("website:nowhere.example"); // not listed: nothing happens
    editor.remove(id);
    ASSERT_TRUE(spinUntil([&] { return h.model->exclusions()->count() == 0; }));
    EXPECT_EQ(h.received("privacy.removeEntry"), 1u);
    editor.retry();
    ASSERT_TRUE(h.waitFor("privacy.snapshot", 2));
    EXPECT_EQ(h.probe.actions(),
              (std::vector<std::string>{"PrivacyExclusions.remove", "PrivacyExclusions.retry"}));
}
