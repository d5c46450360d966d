#include "Torvane/home/window/HomeSearchFieldState.h"

#include "Torvane/home/data/HomeNavigation.h"

#include <QVariantMap>

namespace torvane::home {

namespace {

std::string trimmedText(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n\r\v\f");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\n\r\v\f") - first + 1);
}

} // namespace

HomeSearchFieldState::HomeSearchFieldState(QObject* parent)
    : QObject(parent) {}

HomeSearchFieldState::~HomeSearchFieldState() {
    cancelReport();
}

int HomeSearchFieldState::matchCount(HomeModel& model) {
    const auto& search = model.shownSearch();
    int count = 0;
    for (const auto& item : model.passingFilters(model.items())) {
        if (model.folders.enabled && model.folders.enabled() && model.folders.includes &&
            !model.folders.includes(item)) {
            continue;
        }
        if (!search.query.empty() && !search.matches.contains(item.id)) {
            continue;
        }
        ++count;
    }
    return count;
}

void HomeSearchFieldState::setModel(HomeModel* model) {
    if (model_ == model) {
        return;
    }
    cancelReport();
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    model_ = model;
    if (model_) {
        connections_.push_back(connect(model_, &HomeModel::searchTextChanged, this,
                                       &HomeSearchFieldState::textChanged));
        connections_.push_back(
            connect(model_, &HomeModel::filtersChanged, this, &HomeSearchFieldState::changed));
    }
    emit modelChanged();
    emit changed();
}

void HomeSearchFieldState::setOrganization(HomeOrganization* organization) {
    if (organization_ != organization) {
        organization_ = organization;
        if (organization_) {
            connect(organization_, &HomeOrganization::settingsChanged, this,
                    &HomeSearchFieldState::changed);
        }
        emit organizationChanged();
        emit changed();
    }
}

void HomeSearchFieldState::setScopeName(const QString& name) {
    if (scopeName_ != name) {
        scopeName_ = name;
        emit changed();
    }
}

QString HomeSearchFieldState::text() const {
    return model_ ? QString::fromStdString(model_->searchText()) : QString();
}

void HomeSearchFieldState::setText(const QString& text) {
    if (model_) {
        model_->setSearchText(text.toStdString());
    }
}

QString HomeSearchFieldState::placeholder() const {
    if (organization_ && organization_->enabled()) {
        return QStringLiteral("Search ") + scopeName_;
    }
    return QStringLiteral("Search Home");
}

QString HomeSearchFieldState::filtersValue() const {
    if (filterCount() == 0) {
        return QStringLiteral("No active filters");
    }
    return QString::fromStdString(model_->filters().summary());
}

void HomeSearchFieldState::setShowsFilters(bool shows) {
    if (showsFilters_ != shows) {
        showsFilters_ = shows;
        emit showsFiltersChanged();
    }
}

void HomeSearchFieldState::cancelReport() {
    if (report_ && model_) {
        model_->timers().cancel(*report_);
    }
    report_.reset();
}

void HomeSearchFieldState::textChanged() {
    emit changed();
    cancelReport();
    const auto query = trimmedText(model_->searchText());
    if (query.empty()) {
        return;
    }
    // The model asks the host once typing pauses; the report waits a second more, so that only
    // a text that came to rest is reported.
    QPointer<HomeSearchFieldState> self(this);
    report_ = model_->timers().start(HomeModel::searchPause + reportDelay, [self] {
        if (!self || !self->model_) {
            return;
        }
        self->report_.reset();
        auto& model = *self->model_;
        const auto query = trimmedText(model.searchText());
        if (query.empty()) {
            return;
        }
        identity::Properties properties;
        properties["characters"] = static_cast<std::int64_t>(QString::fromStdString(query).size());
        properties["matchCount"] = matchCount(model);
        model.analytics().capture("home_searched", properties);
    });
}

QString HomeSearchFieldState::enterResults() {
    if (!model_) {
        return {};
    }
    const auto id = HomeNavigation::showFirst(*model_);
    return id ? QString::fromStdString(*id) : QString();
}

void HomeSearchFieldState::clear() {
    if (!model_) {
        return;
    }
    QPointer<HomeModel> model = model_;
    model_->analytics().action("HomeSearchField.clear_search", "home", {}, [model] {
        if (model) {
            model->setSearchText("");
        }
    });
}

void HomeSearchFieldState::toggleFilters() {
    const bool open = !showsFilters_;
    identity::Properties properties;
    properties["enabled"] = open;
    QPointer<HomeSearchFieldState> self(this);
    auto flip = [self, open] {
        if (self) {
            self->setShowsFilters(open);
        }
    };
    if (model_) {
        model_->analytics().action("HomeSearchField.toggle_filters", "home", properties, flip);
    } else {
        flip();
    }
}

// ---- filter options ----------------------------------------------------------------------------

HomeFilterOptionsState::HomeFilterOptionsState(QObject* parent)
    : QObject(parent) {}

std::vector<HomeFilterOptionsState::Row>
HomeFilterOptionsState::rowsFor(const HomeFilters& f, const HomeFilterCounts& c) {
    const std::string dot = " \u00b7 ";
    return {
        {"Show dismissed" + dot + std::to_string(c.dismissed), "dismissed", f.dismissed},
        {"Show expired" + dot + std::to_string(c.expired), "expired", f.expired},
        {"Show archived" + dot + std::to_string(c.hidden), "hidden", f.hidden},
        {"Only show results" + dot + std::to_string(c.results), "results", f.results},
    };
}

std::string HomeFilterOptionsState::controlID(const std::string& title) {
    return title.substr(0, title.find(" \u00b7 "));
}

void HomeFilterOptionsState::setModel(HomeModel* model) {
    if (model_ == model) {
        return;
    }
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    model_ = model;
    if (model_) {
        connections_.push_back(
            connect(model_, &HomeModel::filtersChanged, this, &HomeFilterOptionsState::changed));
        connections_.push_back(
            connect(model_, &HomeModel::itemsChanged, this, &HomeFilterOptionsState::changed));
    }
    emit modelChanged();
    emit changed();
}

QVariantList HomeFilterOptionsState::rows() const {
    QVariantList out;
    if (!model_) {
        return out;
    }
    for (const auto& row : rowsFor(model_->filters(), model_->filterCounts())) {
        out.push_back(QVariantMap{{"title", QString::fromStdString(row.title)},
                                  {"controlID", QString::fromStdString(controlID(row.title))},
                                  {"flag", QString::fromStdString(row.flag)},
                                  {"on", row.on},
                                  {"dividerBefore", row.flag == "results"}});
    }
    return out;
}

void HomeFilterOptionsState::set(const QString& flag, bool on) {
    if (!model_) {
        return;
    }
    const auto name = flag.toStdString();
    for (const auto& row : rowsFor(model_->filters(), model_->filterCounts())) {
        if (row.flag != name) {
            continue;
        }
        QPointer<HomeModel> model = model_;
        model_->analytics().tracked(controlID(row.title), "home", [model, name](bool value) {
            if (model) {
                model->setFilter(QString::fromStdString(name), value);
            }
        })(on);
        return;
    }
}

void HomeFilterOptionsState::clear() {
    if (!model_) {
        return;
    }
    QPointer<HomeModel> model = model_;
    model_->analytics().action("HomeSearchField.clear", "home", {}, [model] {
        if (model) {
            model->setFilters(HomeFilters{});
        }
    });
}

} // namespace torvane::home

#include "moc_HomeSearchFieldState.cpp" // NOLINT(bugprone-suspicious-include)
