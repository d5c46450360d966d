#include "Torvane/home/folders/HomeFolderSidebarState.h"

#include "Torvane/home/folders/FolderPalette.h"
#include "Torvane/home/folders/HomeFolderCopy.h"
#include "Torvane/home/folders/HomeFolderSidebarFolders.h"
#include "Torvane/home/window/HomeKeys.h"

#include <QVariantList>
#include <algorithm>

namespace torvane::home {

using namespace organization;

namespace HomeFolderSidebarList {

Selection selection(bool showsDock, const Scope& scope, HomeModel::List showing) {
    Selection s;
    if (showsDock) {
        s.home = true;
        return s;
    }
    s.allChats = std::holds_alternative<AllChats>(scope) && showing == HomeModel::List::all;
    s.saved = showing == HomeModel::List::saved;
    s.scheduled = showing == HomeModel::List::scheduled;
    return s;
}

bool pulses(bool introReached, bool noFolders, FolderMode mode, const std::optional<SortRun>& run) {
    const bool running = run && std::holds_alternative<SortRun::Running>(run->phase);
    return introReached && noFolders && mode == FolderMode::manual && !running;
}

bool hintShows(bool introReached, bool noFolders, const std::optional<SortRun>& run) {
    return introReached && noFolders && !run;
}

FolderMenu folderMenu(const HomeOrganization& folders, const std::string& folderID) {
    FolderMenu menu;
    const auto& list = folders.folders();
    const auto at =
        std::find_if(list.begin(), list.end(), [&](const Folder& f) { return f.id == folderID; });
    const auto index = at == list.end() ? 0 : at - list.begin();
    const auto* folder = at == list.end() ? nullptr : &*at;
    menu.describe = HomeFolderCopy::FolderRowMenu::describe(folder && folder->description);
    for (std::size_t i = 0; i < colorNames.size(); ++i) {
        menu.colors.emplace_back(std::string(colorNames[i]),
                                 folder && folder->color == static_cast<std::int64_t>(i));
    }
    menu.canMoveUp = index != 0;
    menu.canMoveDown = index + 1 != static_cast<std::ptrdiff_t>(list.size());
    menu.enabled = folders.canEdit();
    return menu;
}

std::vector<SidebarRowShows> rows(const HomeOrganization& folders,
                                  const std::map<std::string, SidebarFolderChats>& chats,
                                  const std::optional<SidebarOpenThread>& open) {
    std::vector<SidebarRowShows> out;
    const auto& scope = folders.scope();
    const auto chatRows = [&](const std::string& key) {
        const auto found = chats.find(key);
        static const SidebarFolderChats none;
        const auto& entry = found == chats.end() ? none : found->second;
        for (const auto& chat : entry.listed) {
            SidebarRowShows r;
            r.kind = SidebarRowShows::Kind::chat;
            r.key = "chat:" + key + ":" + chat.id;
            r.title = chat.title;
            r.itemID = chat.id;
            r.chatID = chat.chatID;
            r.scopeKey = key;
            r.threadOpen = open && open->isOf(chat);
            out.push_back(std::move(r));
        }
        if (entry.count > SidebarMetrics::firstChats) {
            SidebarRowShows r;
            r.kind = SidebarRowShows::Kind::more;
            r.key = "more:" + key;
            r.scopeKey = key;
            r.showsMore = folders.offersShowMore(key, entry.count);
            r.showsLess = folders.offersShowLess(key, entry.count);
            out.push_back(std::move(r));
        }
    };
    std::set<std::string> seen;
    for (const auto& f : folders.folders()) {
        if (!seen.insert(f.id).second) {
            continue; // a second folder of the same id is the first one's
        }
        SidebarRowShows r;
        r.kind = SidebarRowShows::Kind::folder;
        r.key = "folder:" + f.id;
        r.folderID = f.id;
        r.title = f.name;
        r.color = f.color;
        r.open = folders.isOpen(f.id);
        const auto* inFolder = std::get_if<InFolder>(&scope);
        r.selected = inFolder && inFolder->id == f.id;
        out.push_back(std::move(r));
        if (folders.isOpen(f.id)) {
            chatRows(f.id);
        }
    }
    SidebarRowShows other;
    other.kind = SidebarRowShows::Kind::unfiled;
    other.key = unfiledKey;
    other.title = "Other";
    other.open = folders.isOpen(unfiledKey);
    other.selected = std::holds_alternative<Unfiled>(scope);
    out.push_back(std::move(other));
    if (folders.isOpen(unfiledKey)) {
        chatRows(unfiledKey);
    }
    return out;
}

std::optional<Edge> folderEdge(const std::optional<Drag>& dragging, const DropTarget& target,
                               double y) {
    const auto* folder = dragging ? std::get_if<FolderDrag>(&*dragging) : nullptr;
    const auto* onFolder = std::get_if<FolderTarget>(&target);
    if (!folder || !onFolder || folder->folderID == onFolder->folderID) {
        return std::nullopt;
    }
    return y < dropRowHeight / 2 ? Edge::top : Edge::bottom;
}

double width(double sidebarWidth, double zoom) {
    return sidebarWidth * zoom;
}

} // namespace HomeFolderSidebarList

HomeFolderSidebarState::HomeFolderSidebarState(QObject* parent)
    : QObject(parent)
    , rows_(new HomeFolderSidebarRows(this)) {}

HomeFolderSidebarState::~HomeFolderSidebarState() = default;

void HomeFolderSidebarState::setModel(HomeModel* model) {
    if (model_ == model) {
        return;
    }
    for (const auto& c : modelConnections_) {
        disconnect(c);
    }
    modelConnections_.clear();
    model_ = model;
    if (model_) {
        for (auto signal : {&HomeModel::itemsChanged, &HomeModel::suggestionsChanged,
                            &HomeModel::filtersChanged, &HomeModel::showingChanged,
                            &HomeModel::showsDockChanged, &HomeModel::selectedIDChanged,
                            &HomeModel::showsThreadChanged, &HomeModel::runRequestsChanged}) {
            modelConnections_.push_back(
                connect(model_, signal, this, &HomeFolderSidebarState::scheduleRefresh));
        }
    }
    emit modelChanged();
    scheduleRefresh();
}

void HomeFolderSidebarState::setOrganization(HomeOrganization* organization) {
    if (organization_ == organization) {
        return;
    }
    for (const auto& c : organizationConnections_) {
        disconnect(c);
    }
    organizationConnections_.clear();
    organization_ = organization;
    if (organization_) {
        for (auto signal :
             {&HomeOrganization::settingsChanged, &HomeOrganization::booksChanged,
              &HomeOrganization::sortChanged, &HomeOrganization::scopeChanged,
              &HomeOrganization::expandedFoldersChanged, &HomeOrganization::shownChatsChanged,
              &HomeOrganization::draggingChanged, &HomeOrganization::linkChanged,
              &HomeOrganization::announcementsChanged}) {
            organizationConnections_.push_back(
                connect(organization_, signal, this, &HomeFolderSidebarState::scheduleRefresh));
        }
    }
    emit organizationChanged();
    scheduleRefresh();
}

void HomeFolderSidebarState::setZoom(double zoom) {
    if (zoom != zoom_) {
        zoom_ = zoom;
        emit zoomChanged();
        scheduleRefresh();
    }
}

void HomeFolderSidebarState::scheduleRefresh() {
    if (refreshPending_) {
        return;
    }
    refreshPending_ = true;
    QMetaObject::invokeMethod(this, &HomeFolderSidebarState::refresh, Qt::QueuedConnection);
}

void HomeFolderSidebarState::refresh() {
    refreshPending_ = false;
    Shown shown;
    if (organization_) {
        const auto& org = *organization_;
        shown.width = HomeFolderSidebarList::width(org.sidebarWidth(), zoom_);
        shown.canEdit = org.canEdit();
        const auto run = org.sortRun();
        shown.hasSortRun = run.has_value();
        const bool noFolders = org.folders().empty();
        shown.pulses =
            HomeFolderSidebarList::pulses(org.firstRunReached(), noFolders, org.folderMode(), run);
        shown.hintShows = HomeFolderSidebarList::hintShows(org.firstRunReached(), noFolders, run);
        shown.draggingChat = org.isDraggingChat();
        if (const auto& drag = org.dragging()) {
            if (const auto* folder = std::get_if<FolderDrag>(&*drag)) {
                shown.draggingFolder = folder->folderID;
            }
        }
    }
    std::optional<SidebarOpenThread> open;
    if (model_) {
        shown.selection = HomeFolderSidebarList::selection(
            model_->showsDock(), organization_ ? organization_->scope() : Scope{AllChats{}},
            model_->showing());
        open = HomeFolderSidebarFolders::openThread(*model_);
    }
    if (organization_ && model_) {
        ++computations_;
        chats_ = HomeFolderSidebarFolders::openFolders(*organization_, *model_);
        rows_->setRows(HomeFolderSidebarList::rows(*organization_, chats_, open));
    } else {
        chats_.clear();
        rows_->setRows({});
    }
    if (!(shown == shown_)) {
        shown_ = std::move(shown);
        emit shownChanged();
    }
}

QString HomeFolderSidebarState::folderMenuHelp() const {
    return QString::fromUtf8(HomeFolderCopy::FolderRowMenu::help.data(),
                             qsizetype(HomeFolderCopy::FolderRowMenu::help.size()));
}

// ---- the rows' actions -----------------------------------------------------------------------

void HomeFolderSidebarState::showHome() {
    if (!model_) {
        return;
    }
    QPointer<HomeFolderSidebarState> self(this);
    model_->analytics().action("HomeView.home", "home", {}, [self] {
        if (!self || !self->model_) {
            return;
        }
        if (self->organization_) {
            self->organization_->setScope(AllChats{});
        }
        self->model_->setSearchText({});
        self->model_->setShowing(HomeModel::List::all);
        self->model_->setShowsDock(true);
    });
}

void HomeFolderSidebarState::show(const Scope& scope) {
    if (!model_) {
        return;
    }
    if (organization_) {
        organization_->setScope(scope);
    }
    model_->setShowing(HomeModel::List::all);
    // Choosing a place closes a thread pane that shows an item outside it.
    if (const auto selected = model_->selected();
        selected && model_->showsThread() && organization_ &&
        !organization_->includes({selected->chatID, {}}, scope)) {
        model_->closeThread();
    }
}

void HomeFolderSidebarState::showAllChats() {
    show(AllChats{});
}

void HomeFolderSidebarState::showUnfiled() {
    show(Unfiled{});
}

void HomeFolderSidebarState::showList(const QString& list) {
    const auto named = HomeModel::listNamed(list.toStdString());
    if (!model_ || !named) {
        return;
    }
    QPointer<HomeFolderSidebarState> self(this);
    model_->analytics().action("HomeView." + list.toStdString(), "home", {{"on", true}},
                               [self, shown = *named] {
                                   if (self && self->model_) {
                                       self->model_->setShowing(shown);
                                   }
                               });
}

void HomeFolderSidebarState::showOpening(const QString& folderID) {
    show(InFolder{folderID.toStdString()});
    if (organization_) {
        organization_->toggleOpen(folderID.toStdString());
    }
}

void HomeFolderSidebarState::toggleOpen(const QString& key) {
    if (organization_) {
        organization_->toggleOpen(key.toStdString());
    }
}

void HomeFolderSidebarState::showMore(const QString& key) {
    if (organization_) {
        organization_->showMore(key.toStdString());
    }
}

void HomeFolderSidebarState::showLess(const QString& key) {
    if (organization_) {
        organization_->showLess(key.toStdString());
    }
}

void HomeFolderSidebarState::openChat(const QString& itemID, const QString& scopeKey,
                                      QWindow* window) {
    if (!model_) {
        return;
    }
    const auto id = itemID.toStdString();
    const auto& items = model_->items();
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const HomeItem& i) { return i.id == id; });
    if (found == items.end()) {
        return; // gone from the Home: nothing changes
    }
    const auto item = *found;
    if (organization_) {
        const auto key = scopeKey.toStdString();
        organization_->setScope(key == unfiledKey ? Scope{Unfiled{}} : Scope{InFolder{key}});
    }
    HomeKeys::leaveEmptyBox(window);
    model_->navigate(item);
}

// ---- folders ---------------------------------------------------------------------------------

void HomeFolderSidebarState::newFolder() {
    if (organization_) {
        organization_->setPrompt(NewFolderPrompt{});
    }
}

void HomeFolderSidebarState::rename(const QString& folderID) {
    if (organization_) {
        organization_->setPrompt(RenameFolderPrompt{folderID.toStdString()});
    }
}

void HomeFolderSidebarState::describe(const QString& folderID) {
    if (organization_) {
        organization_->setPrompt(DescribeFolderPrompt{folderID.toStdString()});
    }
}

void HomeFolderSidebarState::recolor(const QString& folderID, int color) {
    if (organization_) {
        organization_->recolor(folderID.toStdString(), color);
    }
}

void HomeFolderSidebarState::moveFolder(const QString& folderID, int offset) {
    if (organization_) {
        organization_->moveFolder(folderID.toStdString(), offset);
    }
}

void HomeFolderSidebarState::remove(const QString& folderID) {
    if (organization_) {
        organization_->requestRemove(folderID.toStdString());
    }
}

QVariantMap HomeFolderSidebarState::folderMenu(const QString& folderID) const {
    if (!organization_) {
        return {};
    }
    const auto menu = HomeFolderSidebarList::folderMenu(*organization_, folderID.toStdString());
    QVariantList colors;
    for (const auto& [name, checked] : menu.colors) {
        colors << QVariantMap{{"name", QString::fromStdString(name)}, {"checked", checked}};
    }
    return {{"describe", QString::fromStdString(menu.describe)},
            {"canMoveUp", menu.canMoveUp},
            {"canMoveDown", menu.canMoveDown},
            {"enabled", menu.enabled},
            {"colors", colors}};
}

// ---- drag and drop ---------------------------------------------------------------------------

std::optional<DropTarget> HomeFolderSidebarState::targetOf(const QString& target,
                                                           const QString& folderID) const {
    if (target == QLatin1String("folder")) {
        return FolderTarget{folderID.toStdString()};
    }
    if (target == QLatin1String("unfiled")) {
        return UnfiledTarget{};
    }
    if (target == QLatin1String("newFolder")) {
        return NewFolderTarget{};
    }
    return std::nullopt;
}

bool HomeFolderSidebarState::accepts(const QString& target, const QString& folderID) const {
    const auto t = targetOf(target, folderID);
    return organization_ && t && organization_->accepts(*t);
}

bool HomeFolderSidebarState::drop(const QString& target, const QString& folderID, bool after) {
    const auto t = targetOf(target, folderID);
    return organization_ && t && organization_->drop(*t, after);
}

QString HomeFolderSidebarState::folderEdge(const QString& folderID, double y) const {
    if (!organization_) {
        return {};
    }
    const auto edge = HomeFolderSidebarList::folderEdge(organization_->dragging(),
                                                        FolderTarget{folderID.toStdString()}, y);
    if (!edge) {
        return {};
    }
    return *edge == HomeFolderSidebarList::Edge::top ? QStringLiteral("top")
                                                     : QStringLiteral("bottom");
}

} // namespace torvane::home

#include "moc_HomeFolderSidebarState.cpp" // NOLINT(bugprone-suspicious-include)
