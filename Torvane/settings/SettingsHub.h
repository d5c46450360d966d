#pragma once
// The state of one Settings window: the selected tab (kept in the preferences under
// "settingsTab"), the developer pages pushed onto the detail column, the sidebar's search with
// the result the user chose, and the jump that scrolls the chosen row to the top of its page
// and lights it up for a moment. Developer mode comes from the context, so the Developer tab
// shows or goes the moment it is switched anywhere.
//
// A jump takes three steps, 80, 330 and 930 ms after the choice: each asks the view to scroll
// the row to the top (scrollRequested) and sets the highlight; 1.5 s after the last the
// highlight clears. A newer jump cancels the steps of the older one.
//
// Properties notify only on a real change. GUI thread only.

#include "Torvane/settings/SettingsContext.h"
#include "Torvane/settings/SettingsIndex.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>
#include <vector>

namespace torvane::settings {

class SettingsHub : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::settings::SettingsContext* context READ context WRITE setContext NOTIFY
                   contextChanged)
    // The selected tab's raw value ("general", "privacy", ...).
    Q_PROPERTY(QString tab READ tabValue WRITE setTabValue NOTIFY tabChanged)
    Q_PROPERTY(QString tabTitle READ tabTitle NOTIFY tabChanged)
    Q_PROPERTY(bool devMode READ devMode NOTIFY devModeChanged)
    // The sidebar's tabs: [{"key", "title", "icon"}].
    Q_PROPERTY(QVariantList tabs READ tabsValue NOTIFY devModeChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The trimmed query is not empty: the sidebar lists results (or the placeholder).
    Q_PROPERTY(bool searching READ searching NOTIFY queryChanged)
    // The results by tab: [{"tab", "title", "items": [{"title", "anchor"}]}].
    Q_PROPERTY(QVariantList results READ resultsValue NOTIFY resultsChanged)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY resultsChanged)
    // The chosen result's title; empty when none is chosen.
    Q_PROPERTY(QString result READ result NOTIFY resultChanged)
    // The developer pages pushed, as raw values.
    Q_PROPERTY(QStringList path READ path NOTIFY pathChanged)
    // The detail column's title: the last pushed page's, else the tab's.
    Q_PROPERTY(QString navigationTitle READ navigationTitle NOTIFY navigationTitleChanged)
    // The anchor of the row shown highlighted; empty for none.
    Q_PROPERTY(QString highlight READ highlight NOTIFY highlightChanged)

public:
    static constexpr std::chrono::milliseconds jumpSteps[] = {std::chrono::milliseconds(80),
                                                              std::chrono::milliseconds(250),
                                                              std::chrono::milliseconds(600)};
    static constexpr std::chrono::milliseconds highlightHold{1500};

    explicit SettingsHub(QObject* parent = nullptr);
    ~SettingsHub() override;

    SettingsContext* context() const { return context_; }
    void setContext(SettingsContext* context);

    SettingsTab tab() const { return tab_; }
    void setTab(SettingsTab tab);
    bool devMode() const { return context_ && context_->devMode(); }
    std::vector<SettingsTab> tabs() const { return visibleTabs(devMode()); }

    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    bool searching() const;
    const std::vector<SettingsSearchItem>& results() const { return results_; }
    QString result() const;

    // Chooses a result by its title (a title not among the results is ignored).
    Q_INVOKABLE void choose(const QString& title);
    // Return in the search field: the first result, when there is one.
    Q_INVOKABLE void submit();

    // The developer page opens a destination; "Back" closes the last one.
    Q_INVOKABLE void push(const QString& destination);
    Q_INVOKABLE void back();
    Q_INVOKABLE static QString destinationTitle(const QString& destination);

    QStringList path() const;
    QString navigationTitle() const;
    QString highlight() const;
    QString tabValue() const;
    // A raw value that names no visible tab is ignored.
    void setTabValue(const QString& raw);
    QString tabTitle() const;
    int resultCount() const { return static_cast<int>(results_.size()); }

signals:
    void contextChanged();
    void tabChanged();
    void devModeChanged();
    void queryChanged();
    void resultsChanged();
    void resultChanged();
    void pathChanged();
    void navigationTitleChanged();
    void highlightChanged();
    // The view scrolls the row marked with `anchor` to the top of the page.
    void scrollRequested(const QString& anchor);

private:
    QVariantList tabsValue() const;
    QVariantList resultsValue() const;

    void devModeSwitched();
    void refreshResults();
    void setResult(std::optional<SettingsSearchItem> item);
    void setPath(std::vector<SettingsDestination> path);
    void setHighlight(std::optional<SettingsAnchor> anchor);
    void jump(SettingsAnchor anchor);
    void jumpStep(SettingsAnchor anchor, std::size_t step);
    void cancelJump();
    void navigated(std::string_view destination);

    QPointer<SettingsContext> context_;
    SettingsTab tab_ = SettingsTab::general;
    QString query_;
    std::vector<SettingsSearchItem> results_;
    std::optional<SettingsSearchItem> result_;
    std::vector<SettingsDestination> path_;
    std::optional<SettingsAnchor> highlight_;
    // The jump's pending step, when one is under way.
    std::optional<runtime::TimerSource::TimerId> jumpTimer_;
};

} // namespace torvane::settings
