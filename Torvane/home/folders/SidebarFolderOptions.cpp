#include "Torvane/home/folders/SidebarFolderOptions.h"

#include "Torvane/home/folders/HomeFolderCopy.h"

#include <QVariantMap>

namespace torvane::home {

using namespace organization;

namespace SidebarFolderOptions {

Reads readsOf(const HomeOrganization& folders) {
    Reads r;
    r.connected = folders.connected();
    r.loaded = folders.loaded();
    r.assignment = folders.assignment();
    r.showsSuggestions = folders.showsSuggestions();
    r.run = folders.sortRun();
    r.hasFolders = !folders.folders().empty();
    return r;
}

std::vector<Section> menu(const Reads& reads) {
    namespace copy = HomeFolderCopy::FolderOptions;
    const bool live = reads.connected && reads.loaded;
    std::vector<Section> out;

    Section filing{std::string(copy::newChatsSection), {}};
    for (const auto a : {Assignment::auto_, Assignment::manual}) {
        filing.items.push_back(
            {a == Assignment::auto_ ? Item::Kind::autoFile : Item::Kind::manualFile,
             std::string(title(a)), std::string(note(a)), true, reads.assignment == a, live});
    }
    out.push_back(std::move(filing));

    out.push_back(
        {std::string(copy::suggestionsSection),
         {{Item::Kind::suggestions, std::string(copy::showSuggestions),
           std::string(suggestionsNote(reads.assignment)), true, reads.showsSuggestions, true}}});

    Section sort{std::string(copy::sortSection), {}};
    if (reads.run && std::holds_alternative<SortRun::Running>(reads.run->phase)) {
        sort.items.push_back(
            {Item::Kind::showProgress, std::string(copy::showProgress), {}, false, false, true});
    } else {
        sort.items.push_back(
            {Item::Kind::resortAll, std::string(copy::resortAll), {}, false, false, live});
        sort.items.push_back({Item::Kind::sortUnfiled,
                              std::string(copy::sortUnfiled),
                              {},
                              false,
                              false,
                              live && reads.hasFolders});
    }
    out.push_back(std::move(sort));
    return out;
}

} // namespace SidebarFolderOptions

namespace {

using Kind = SidebarFolderOptions::Item::Kind;

constexpr std::pair<Kind, const char*> kindNames[] = {
    {Kind::autoFile, "auto"},           {Kind::manualFile, "manual"},
    {Kind::suggestions, "suggestions"}, {Kind::showProgress, "showProgress"},
    {Kind::resortAll, "resortAll"},     {Kind::sortUnfiled, "sortUnfiled"},
};

QString nameOf(Kind kind) {
    for (const auto& [k, name] : kindNames) {
        if (k == kind) {
            return QString::fromLatin1(name);
        }
    }
    return {};
}

std::optional<Kind> kindNamed(const QString& name) {
    for (const auto& [k, n] : kindNames) {
        if (name == QLatin1String(n)) {
            return k;
        }
    }
    return std::nullopt;
}

} // namespace

SidebarFolderOptionsState::SidebarFolderOptionsState(QObject* parent)
    : QObject(parent) {
    refresh();
}

void SidebarFolderOptionsState::setOrganization(HomeOrganization* organization) {
    if (!followOrganization(organization_, organization, connections_, this,
                            &SidebarFolderOptionsState::refresh,
                            {&HomeOrganization::settingsChanged, &HomeOrganization::booksChanged,
                             &HomeOrganization::sortChanged, &HomeOrganization::linkChanged})) {
        return;
    }
    emit organizationChanged();
    refresh();
}

void SidebarFolderOptionsState::setModel(HomeModel* model) {
    if (model_ != model) {
        model_ = model;
        emit modelChanged();
    }
}

void SidebarFolderOptionsState::refresh() {
    auto next = organization_
                    ? SidebarFolderOptions::menu(SidebarFolderOptions::readsOf(*organization_))
                    : std::vector<SidebarFolderOptions::Section>{};
    if (next != shown_) {
        shown_ = std::move(next);
        emit shownChanged();
    }
}

QVariantList SidebarFolderOptionsState::sections() const {
    QVariantList out;
    for (const auto& s : shown_) {
        QVariantList items;
        for (const auto& i : s.items) {
            items.push_back(QVariantMap{{QStringLiteral("kind"), nameOf(i.kind)},
                                        {QStringLiteral("title"), QString::fromStdString(i.title)},
                                        {QStringLiteral("note"), QString::fromStdString(i.note)},
                                        {QStringLiteral("checkable"), i.checkable},
                                        {QStringLiteral("checked"), i.checked},
                                        {QStringLiteral("enabled"), i.enabled}});
        }
        out.push_back(QVariantMap{{QStringLiteral("header"), QString::fromStdString(s.header)},
                                  {QStringLiteral("items"), items}});
    }
    return out;
}

QString SidebarFolderOptionsState::name() const {
    const auto n = HomeFolderCopy::FolderOptions::name;
    return QString::fromUtf8(n.data(), qsizetype(n.size()));
}

void SidebarFolderOptionsState::capture(const std::string& event, boost::json::object properties) {
    if (model_) {
        model_->analytics().capture(event, properties);
    }
}

void SidebarFolderOptionsState::choose(const QString& kind, bool checked) {
    const auto k = kindNamed(kind);
    if (!organization_ || !k) {
        return;
    }
    // An item the menu does not offer now (disabled, or not in the sort section) does nothing.
    const SidebarFolderOptions::Item* offered = nullptr;
    for (const auto& s : shown_) {
        for (const auto& i : s.items) {
            if (i.kind == *k) {
                offered = &i;
            }
        }
    }
    if (!offered || !offered->enabled) {
        return;
    }
    auto& org = *organization_;
    switch (*k) {
    case Kind::autoFile:
    case Kind::manualFile: {
        const auto a = *k == Kind::autoFile ? Assignment::auto_ : Assignment::manual;
        org.setAssignment(a);
        capture("home_organization_assignment", {{"value", std::string(contracts::jsonString(a))}});
        break;
    }
    case Kind::suggestions:
        org.setShowsSuggestions(checked);
        capture("home_organization_suggestions", {{"shown", checked}});
        break;
    case Kind::showProgress:
        org.showSortModal();
        break;
    case Kind::resortAll:
        org.confirmSort(SortKind::resortAll);
        break;
    case Kind::sortUnfiled:
        org.confirmSort(SortKind::unfiled);
        break;
    }
}

} // namespace torvane::home

#include "moc_SidebarFolderOptions.cpp" // NOLINT(bugprone-suspicious-include)
