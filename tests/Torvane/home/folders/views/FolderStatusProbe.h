#pragma once
// The sort status and folder menu tests' handle on the folder model (QML singleton
// `StatusProbe` of module FolderViewsTest): the host's folder state with a sort run of a given
// phase shown to the model as the host would push it, and what the model holds afterwards.

#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/runtime/JSONValue.h"

#include <QObject>
#include <QString>
#include <functional>

namespace folder_views_test {

class StatusProbe : public QObject {
    Q_OBJECT

public:
    // `folders` gives the folder model of the tests' current host.
    explicit StatusProbe(std::function<torvane::home::HomeOrganization*()> folders)
        : folders_(std::move(folders)) {}

    // The host's state as shown now, with a run of `kind` ("firstRun", "resortAll", "unfiled")
    // in `phase` ("running", "done", "failed", or "" for none) at `progress`; a finished run
    // carries the summary `chats`, `folders`, `unfiled`.
    Q_INVOKABLE void showSort(const QString& kind, const QString& phase, double progress = 0.5,
                              int chats = 0, int folders = 0, int unfiled = 0) {
        auto* m = folders_();
        auto state = m->shownSnapshot().value_or(torvane::contracts::HomeFoldersSnapshot{});
        // Well past the host's own revisions, which it shows no longer.
        state.revision = m->revision() + 1000;
        if (phase.isEmpty()) {
            state.sort.reset();
        } else {
            torvane::contracts::HomeFolderSort sort;
            sort.id = "sort-1";
            sort.kind = kind == QLatin1String("firstRun")
                            ? torvane::contracts::HomeFolderSortKind::firstRun
                        : kind == QLatin1String("unfiled")
                            ? torvane::contracts::HomeFolderSortKind::unfiled
                            : torvane::contracts::HomeFolderSortKind::resortAll;
            sort.progress = progress;
            if (phase == QLatin1String("done")) {
                sort.phase = torvane::contracts::HomeFolderSortPhase::done;
                sort.summary = torvane::contracts::HomeFolderSortSummary{};
                sort.summary->chats = chats;
                sort.summary->folders = folders;
                sort.summary->unfiled = unfiled;
            } else if (phase == QLatin1String("failed")) {
                sort.phase = torvane::contracts::HomeFolderSortPhase::failed;
                sort.failure = torvane::contracts::HomeFolderSortFailure::noFolders;
            } else {
                sort.phase = torvane::contracts::HomeFolderSortPhase::running;
            }
            state.sort = sort;
        }
        torvane::contracts::CodingPath path;
        m->apply(torvane::runtime::RuntimeEvent::decode(
            boost::json::parse(R"({"type":"homeFolders.updated","snapshot":)" +
                               torvane::runtime::JSONValue::encode(state).text() + "}"),
            path));
    }
    // "sorting", "confirming:<kind>", "choosing" or "".
    Q_INVOKABLE QString modal() const {
        const auto& modal = folders_()->modal();
        if (!modal) {
            return {};
        }
        return std::visit(
            [](const auto& m) -> QString {
                using M = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<M, torvane::home::organization::SortingModal>) {
                    return QStringLiteral("sorting");
                } else if constexpr (std::is_same_v<M,
                                                    torvane::home::organization::ChoosingModal>) {
                    return QStringLiteral("choosing");
                } else {
                    return QStringLiteral("confirming:") +
                           QString::fromLatin1(torvane::contracts::jsonString(m.kind).data());
                }
            },
            *modal);
    }
    // No folder request is open.
    Q_INVOKABLE bool settled() const { return folders_()->unanswered() == 0; }
    // The tests' host was made anew.
    Q_INVOKABLE void restarted() { recentItems_ = false; }
    Q_INVOKABLE void clearModal() { folders_()->hideSortModal(); }
    Q_INVOKABLE void showFirstRun() { folders_()->showFirstRun(); }
    Q_INVOKABLE void confirmSort(const QString& kind) {
        folders_()->confirmSort(kind == QLatin1String("unfiled")
                                    ? torvane::home::organization::SortKind::unfiled
                                    : torvane::home::organization::SortKind::resortAll);
    }
    Q_INVOKABLE bool hasSort() const { return folders_()->sortRun().has_value(); }
    Q_INVOKABLE QString justFiled() const {
        const auto& chat = folders_()->justFiled();
        return chat ? QString::fromStdString(*chat) : QString();
    }
    Q_INVOKABLE bool sortingSheet() const { return folders_()->sortingSheet(); }
    Q_INVOKABLE void setScopeUnfiled() {
        folders_()->setScope(torvane::home::organization::Unfiled{});
    }
    Q_INVOKABLE void setScopeFolder(const QString& id) {
        folders_()->setScope(torvane::home::organization::InFolder{id.toStdString()});
    }
    Q_INVOKABLE void setScopeAll() {
        folders_()->setScope(torvane::home::organization::AllChats{});
    }
    // The host proposes `folderID` for `chatID`, made for the folders as they are now.
    Q_INVOKABLE void propose(const QString& chatID, const QString& folderID) {
        auto* m = folders_();
        auto state = m->shownSnapshot().value_or(torvane::contracts::HomeFoldersSnapshot{});
        state.revision = m->revision() + 1;
        state.manual.classified[chatID.toStdString()] = folderID.toStdString();
        // Proposals show for chats of the last day: the Home's chats count as just revisited.
        if (!recentItems_) {
            recentItems_ = true;
            auto items = m->items;
            m->items = [items] {
                auto out = items ? items() : std::vector<torvane::home::organization::Item>{};
                for (auto& item : out) {
                    item.historyDate =
                        torvane::identity::TimePoint(std::chrono::seconds(4'000'000'000));
                }
                return out;
            };
        }
        state.manual.classifiedFor =
            torvane::home::organization::Book::from(state.manual).signature();
        torvane::contracts::CodingPath path;
        m->apply(torvane::runtime::RuntimeEvent::decode(
            boost::json::parse(R"({"type":"homeFolders.updated","snapshot":)" +
                               torvane::runtime::JSONValue::encode(state).text() + "}"),
            path));
    }
    Q_INVOKABLE void setEnabled(bool on) {
        auto* m = folders_();
        auto state = m->shownSnapshot().value_or(torvane::contracts::HomeFoldersSnapshot{});
        state.revision = m->revision() + 1;
        state.enabled = on;
        torvane::contracts::CodingPath path;
        m->apply(torvane::runtime::RuntimeEvent::decode(
            boost::json::parse(R"({"type":"homeFolders.updated","snapshot":)" +
                               torvane::runtime::JSONValue::encode(state).text() + "}"),
            path));
    }

private:
    std::function<torvane::home::HomeOrganization*()> folders_;
    bool recentItems_ = false;
};

} // namespace folder_views_test
