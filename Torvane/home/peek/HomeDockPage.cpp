#include "Torvane/home/peek/HomeDockPage.h"

#include "Torvane/home/log/HomeLogRules.h"

#include <unordered_map>

namespace torvane::home::peek {

namespace {

std::vector<std::string> idsOf(const std::vector<overlays::AmbientDockItem>& items) {
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const auto& item : items) {
        out.push_back(item.id());
    }
    return out;
}

} // namespace

HomeDockPage::HomeDockPage(QObject* parent)
    : QObject(parent)
    , log_(new HomeLog(this))
    , entries_(new HomeLogListModel(this)) {
    // The page's log only serves its cards: the rows and the requests are the page's.
    log_->setListing(false);
    log_->setOnDockPage(true);
}

HomeDockPage::~HomeDockPage() = default;

QString HomeDockPage::threadCount(int count) {
    if (count <= 0) {
        return {};
    }
    return count == 1 ? QStringLiteral("1 thread") : QStringLiteral("%1 threads").arg(count);
}

std::vector<HomeItemList::Shared> HomeDockPage::itemsOf(const HomeItemList& items,
                                                        const std::vector<std::string>& dockIDs) {
    std::unordered_map<std::string, std::size_t> byID;
    byID.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The first item of an id wins.
        byID.try_emplace(items[i].id, i);
    }
    std::vector<HomeItemList::Shared> out;
    out.reserve(dockIDs.size());
    for (const auto& id : dockIDs) {
        if (const auto found = byID.find(id); found != byID.end()) {
            out.push_back(items.shared(found->second));
        }
    }
    return out;
}

QString HomeDockPage::emptyDetail() const {
    return QStringLiteral("See your full history under [All chats](%1)")
        .arg(QString::fromLatin1(allChatsLink));
}

void HomeDockPage::setModel(HomeModel* model) {
    if (model_ == model) {
        return;
    }
    model_ = model;
    log_->setModel(model);
    emit modelChanged();
    start();
}

void HomeDockPage::setDock(overlays::AmbientDockModel* dock) {
    if (dock_ == dock) {
        return;
    }
    dock_ = dock;
    emit dockChanged();
    start();
}

void HomeDockPage::start() {
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    built_ = false;
    if (!model_ || !dock_) {
        return;
    }
    dockIDs_ = idsOf(dock_->items());
    connections_.push_back(connect(dock_, &overlays::AmbientDockModel::itemsChanged, this,
                                   &HomeDockPage::dockItemsChanged));
    // What the cards show: the items, the open thread, the suggestions, the chats' lines.
    const auto again = [this] { scheduleRefresh(); };
    // The spinner goes the moment loading ends, not with the next rows.
    connections_.push_back(
        connect(model_, &HomeModel::isLoadingChanged, this, &HomeDockPage::updateEmpty));
    for (auto signal :
         {&HomeModel::itemsChanged, &HomeModel::selectedIDChanged, &HomeModel::showsThreadChanged,
          &HomeModel::isLoadingChanged, &HomeModel::previewedChanged,
          &HomeModel::suggestionsChanged, &HomeModel::walkthroughThreadIDChanged}) {
        connections_.push_back(connect(model_, signal, this, again));
    }
    for (auto signal : {&chat::ChatModel::displayVersionChanged, &chat::ChatModel::threadsChanged,
                        &chat::ChatModel::summariesChanged}) {
        connections_.push_back(connect(&model_->chat(), signal, this, again));
    }
    connections_.push_back(connect(model_, &HomeModel::navigationRequestChanged, this,
                                   &HomeDockPage::navigationRequested));
    refresh();
    navigationRequested();
}

void HomeDockPage::dockItemsChanged() {
    if (!dock_) {
        return;
    }
    auto ids = idsOf(dock_->items());
    if (ids == dockIDs_) {
        return;
    }
    dockIDs_ = std::move(ids);
    refresh();
}

void HomeDockPage::scheduleRefresh() {
    if (refreshPending_) {
        return;
    }
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (refreshPending_) {
                refresh();
            }
        },
        Qt::QueuedConnection);
}

void HomeDockPage::refresh() {
    refreshPending_ = false;
    if (!model_ || !dock_) {
        return;
    }
    ++builds_;
    auto& model = *model_;
    const auto items = itemsOf(model.items(), dockIDs_);
    const auto now = model.now();
    const auto pane = HomeLogRules::Pane::of(model, log_->sources);
    std::vector<HomeLogDrawn> drawn;
    drawn.reserve(items.size() + 1);
    std::vector<std::string> rowIDs;
    rowIDs.reserve(items.size());
    HomeLogHeading heading{headingID, "Home", threadCount(int(items.size())).toStdString(), {}};
    drawn.push_back(HomeLogDrawn{HomeLogEntry{heading}, {}, false, {}, false, false});
    for (const auto& item : items) {
        HomeLogDrawn d{
            HomeLogEntry{HomeLogRow::row(item, model, now)}, {}, false, {}, false, false};
        d.shows = HomeLogRules::shows(model, *item, log_->sources, pane);
        d.pointedAt = model.walkthroughThreadID() && *model.walkthroughThreadID() == item->id;
        drawn.push_back(std::move(d));
        rowIDs.push_back(item->id);
    }
    entries_->setEntries(std::move(drawn));

    const bool rowsMoved = !built_ || rowIDs != rowIDs_;
    built_ = true;
    if (rowsMoved) {
        rowIDs_ = std::move(rowIDs);
        // The Home's previous and next chat, and archiving the open one, walk the page's order.
        HomeItemList listed;
        listed.reserve(items.size());
        for (const auto& item : items) {
            listed.push_back(item);
        }
        model.listed = std::move(listed);
        emit rowsChanged();
    }
    updateEmpty();
    if (rowsMoved) {
        applyJump();
    }
}

void HomeDockPage::updateEmpty() {
    const auto now = std::pair(showsSpinner(), showsEmpty());
    if (now != empty_) {
        empty_ = now;
        emit emptyChanged();
    }
}

void HomeDockPage::navigationRequested() {
    if (!model_ || !dock_ || !model_->navigationRequest()) {
        return;
    }
    std::optional<HomeItem> target;
    if (const auto& id = model_->navigationTargetID()) {
        for (const auto& item : model_->items()) {
            if (item.id == *id) {
                target = item;
                break;
            }
        }
    }
    if (!target) {
        target = model_->selected();
    }
    if (target && !dock_->shows(*target)) {
        // The log carries the request out: it is left waiting for it.
        model_->setShowsDock(false);
        return;
    }
    pendingJump_ = target ? std::optional(target->id) : std::nullopt;
    model_->navigationDone();
    applyJump();
}

void HomeDockPage::applyJump() {
    if (!pendingJump_) {
        return;
    }
    if (std::find(rowIDs_.begin(), rowIDs_.end(), *pendingJump_) == rowIDs_.end()) {
        return;
    }
    const auto id = QString::fromStdString(*pendingJump_);
    pendingJump_.reset();
    emit scrollRequested(id, QStringLiteral("center"));
}

QString HomeDockPage::open(const QString& url) {
    // Every link of the page's empty state is "All chats"; the address itself is not read.
    Q_UNUSED(url);
    showAllChats();
    return QStringLiteral("handled");
}

void HomeDockPage::showAllChats() {
    if (!model_) {
        return;
    }
    model_->analytics().action("HomeDockView.all_chats", "home", {}, [this] {
        if (model_->folders.showAllChats) {
            model_->folders.showAllChats();
        }
        // Showing a list leaves the dock page.
        model_->setShowing(HomeModel::List::all);
    });
}

} // namespace torvane::home::peek

#include "moc_HomeDockPage.cpp" // NOLINT(bugprone-suspicious-include)
