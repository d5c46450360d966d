#include "Torvane/settings/SettingsHub.h"

namespace torvane::settings {

namespace {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

SettingsHub::SettingsHub(QObject* parent)
    : QObject(parent) {}

SettingsHub::~SettingsHub() {
    cancelJump();
}

void SettingsHub::setContext(SettingsContext* context) {
    if (context == context_) {
        return;
    }
    cancelJump();
    if (context_) {
        disconnect(context_, nullptr, this, nullptr);
    }
    context_ = context;
    const auto title = navigationTitle();
    if (context_) {
        // The stored tab, read without reporting: the window is only opening.
        const auto stored = context_->defaults().string(SettingsContext::tabKey);
        auto tab = stored ? settingsTab(*stored) : std::nullopt;
        if (!tab || (*tab == SettingsTab::developer && !context_->devMode())) {
            tab = SettingsTab::general;
        }
        if (*tab != tab_) {
            tab_ = *tab;
            emit tabChanged();
        }
        connect(context_, &SettingsContext::devModeChanged, this, &SettingsHub::devModeSwitched);
    }
    emit contextChanged();
    emit devModeChanged();
    refreshResults();
    if (navigationTitle() != title) {
        emit navigationTitleChanged();
    }
}

// ---- tabs and the navigation path -------------------------------------------------------

void SettingsHub::setTab(SettingsTab tab) {
    if (tab == tab_) {
        return;
    }
    tab_ = tab;
    if (context_) {
        context_->defaults().set(SettingsContext::tabKey, std::string(rawValue(tab)));
    }
    emit tabChanged();
    const bool hadPath = !path_.empty();
    path_.clear();
    navigated(title(tab));
    if (hadPath) {
        emit pathChanged();
        navigated(title(tab));
    }
    emit navigationTitleChanged();
}

void SettingsHub::devModeSwitched() {
    emit devModeChanged();
    refreshResults();
    if (!devMode() && tab_ == SettingsTab::developer) {
        setTab(SettingsTab::general);
    }
}

QString SettingsHub::tabValue() const {
    return qt(rawValue(tab_));
}

void SettingsHub::setTabValue(const QString& raw) {
    const auto tab = settingsTab(utf8(raw));
    if (!tab || (*tab == SettingsTab::developer && !devMode())) {
        return;
    }
    setTab(*tab);
}

QString SettingsHub::tabTitle() const {
    return qt(title(tab_));
}

QVariantList SettingsHub::tabsValue() const {
    QVariantList out;
    for (const auto tab : tabs()) {
        out.push_back(QVariantMap{
            {"key", qt(rawValue(tab))}, {"title", qt(title(tab))}, {"icon", qt(icon(tab))}});
    }
    return out;
}

void SettingsHub::push(const QString& destination) {
    const auto d = settingsDestination(utf8(destination));
    if (!d) {
        return;
    }
    auto next = path_;
    next.push_back(*d);
    setPath(std::move(next));
}

void SettingsHub::back() {
    if (!context_) {
        return;
    }
    context_->analytics().action("settings_back", SettingsContext::surface, {}, [this] {
        if (!path_.empty()) {
            auto next = path_;
            next.pop_back();
            setPath(std::move(next));
        }
    });
}

void SettingsHub::setPath(std::vector<SettingsDestination> path) {
    if (path == path_) {
        return;
    }
    path_ = std::move(path);
    emit pathChanged();
    emit navigationTitleChanged();
    navigated(path_.empty() ? title(tab_) : title(path_.back()));
}

QString SettingsHub::destinationTitle(const QString& destination) {
    const auto d = settingsDestination(utf8(destination));
    return d ? qt(title(*d)) : QString();
}

QStringList SettingsHub::path() const {
    QStringList out;
    for (const auto d : path_) {
        out << qt(rawValue(d));
    }
    return out;
}

QString SettingsHub::navigationTitle() const {
    return path_.empty() ? tabTitle() : qt(title(path_.back()));
}

void SettingsHub::navigated(std::string_view destination) {
    if (context_) {
        context_->analytics().action("settings_navigation", SettingsContext::surface,
                                     {{"destination", std::string(destination)}});
    }
}

// ---- search --------------------------------------------------------------------------------

void SettingsHub::setQuery(const QString& query) {
    if (query == query_) {
        return;
    }
    query_ = query;
    emit queryChanged();
    setResult(std::nullopt);
    refreshResults();
}

bool SettingsHub::searching() const {
    return !trimmedQuery(utf8(query_)).empty();
}

void SettingsHub::refreshResults() {
    auto next = searchResults(utf8(query_), devMode());
    if (next != results_) {
        results_ = std::move(next);
        emit resultsChanged();
    }
}

QVariantList SettingsHub::resultsValue() const {
    QVariantList sections;
    for (const auto tab : tabs()) {
        QVariantList items;
        for (const auto& item : results_) {
            if (item.tab() == tab) {
                items.push_back(QVariantMap{{"title", QString::fromStdString(item.title)},
                                            {"anchor", qt(rawValue(item.anchor))}});
            }
        }
        if (!items.isEmpty()) {
            sections.push_back(QVariantMap{
                {"tab", qt(rawValue(tab))}, {"title", qt(title(tab))}, {"items", items}});
        }
    }
    return sections;
}

QString SettingsHub::result() const {
    return result_ ? QString::fromStdString(result_->title) : QString();
}

void SettingsHub::choose(const QString& title) {
    const auto wanted = utf8(title);
    for (const auto& item : results_) {
        if (item.title == wanted) {
            setResult(item);
            return;
        }
    }
}

void SettingsHub::submit() {
    if (!results_.empty()) {
        setResult(results_.front());
    }
}

void SettingsHub::setResult(std::optional<SettingsSearchItem> item) {
    if (item == result_) {
        return;
    }
    result_ = std::move(item);
    emit resultChanged();
    if (!result_) {
        return;
    }
    if (context_) {
        context_->analytics().action("settings_search", SettingsContext::surface,
                                     {{"result", result_->title}});
    }
    const auto anchor = result_->anchor;
    setTab(result_->tab());
    jump(anchor);
}

// ---- the jump to a row ----------------------------------------------------------------------

void SettingsHub::jump(SettingsAnchor anchor) {
    cancelJump();
    if (context_) {
        jumpStep(anchor, 0);
    }
}

// Each wait starts when the one before has ended, as the steps must come in their order even
// when a busy loop lets several fall due at once.
void SettingsHub::jumpStep(SettingsAnchor anchor, std::size_t step) {
    QPointer<SettingsHub> self(this);
    if (step < std::size(jumpSteps)) {
        jumpTimer_ = context_->timers().start(jumpSteps[step], [self, anchor, step] {
            if (!self || !self->context_) {
                return;
            }
            self->jumpTimer_.reset();
            emit self->scrollRequested(qt(rawValue(anchor)));
            self->setHighlight(anchor);
            self->jumpStep(anchor, step + 1);
        });
        return;
    }
    jumpTimer_ = context_->timers().start(highlightHold, [self] {
        if (self) {
            self->jumpTimer_.reset();
            self->setHighlight(std::nullopt);
        }
    });
}

void SettingsHub::cancelJump() {
    if (context_ && jumpTimer_) {
        context_->timers().cancel(*jumpTimer_);
    }
    jumpTimer_.reset();
}

void SettingsHub::setHighlight(std::optional<SettingsAnchor> anchor) {
    if (anchor != highlight_) {
        highlight_ = anchor;
        emit highlightChanged();
    }
}

QString SettingsHub::highlight() const {
    return highlight_ ? qt(rawValue(*highlight_)) : QString();
}

} // namespace torvane::settings

#include "moc_SettingsHub.cpp" // NOLINT(bugprone-suspicious-include)
