#pragma once
// What the Home gives the thread views: the rows an item holds besides its chat's messages (the
// times the chat went to the phone, the run and suggestion revisions with what the Home knows of
// their runs, a run the user has just asked for), each thread's reply draft, files and edit, the
// entry the open thread should reveal, the user's first name, the item's mark and the analytics
// the thread reports to. The Home model owns one and hands it to every thread view.
//
// GUI thread only.

#include "Torvane/chat/ChatThreadHome.h"
#include "Torvane/core/Clock.h"
#include "Torvane/home/data/HomeExecutionActivity.h"
#include "Torvane/home/data/HomeItem.h"

#include <memory>

namespace torvane::home {

class HomeModel;

class HomeThreadSource final : public chat::ChatThreadHome {
    Q_OBJECT

public:
    HomeThreadSource(HomeModel& home, identity::NativeAnalytics& analytics,
                     std::shared_ptr<runtime::TimerSource> timers, const identity::Clock& clock,
                     QObject* parent = nullptr);

    // The item's own sources of rows, as the thread's row build reads them.
    static void addSources(HomeModel& home, const HomeItem& item, chat::ChatThreadSources& sources);
    // A run as a thread row shows it.
    static chat::ChatRowRun run(const HomeExecutionActivity& activity);

    void addSources(chat::ChatThreadSources& sources) const override;
    std::string draft(const std::string& itemID) const override;
    void setDraft(const std::string& itemID, std::string text) override;
    std::vector<chat::ComposerAttachment> attachments(const std::string& itemID) const override;
    void setAttachments(const std::string& itemID,
                        std::vector<chat::ComposerAttachment> attachments) override;
    std::optional<Edit> edit(const std::string& itemID) const override;
    void setEdit(const std::string& itemID, Edit edit) override;
    void cancelEditing(const std::string& itemID) override;
    void reply(const std::string& itemID) override;
    void sendEdit(const std::string& itemID) override;
    std::optional<std::string> entryID() const override;
    std::optional<QUuid> expansionRequest() const override;
    std::optional<std::string> firstName() const override;
    std::string symbol(const std::string& itemID) const override;
    std::string words(chat::ChatRowEcho echo) const override;
    identity::NativeAnalytics& analytics() const override { return analytics_; }
    double uptime() const override { return clock_.uptime(); }
    runtime::TimerSource& timers() const override { return *timers_; }

private:
    // The Home's item of that id; an item without a chat when the Home holds none.
    HomeItem itemFor(const std::string& itemID) const;

    HomeModel& home_;
    identity::NativeAnalytics& analytics_;
    std::shared_ptr<runtime::TimerSource> timers_;
    const identity::Clock& clock_;
};

} // namespace torvane::home
