#pragma once
// What the Home's search bar decides: its placeholder, the clear button, the Filters button's
// count, tint and spoken value, and the filter popover's open state; and the report of a search
// ("home_searched") one second after the text comes to rest, with the number of items it finds.
// The Home model runs the search itself as its text changes; this bar only reads and reports.
//
// GUI thread only.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeOrganization.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace torvane::home {

class HomeSearchFieldState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY organizationChanged)
    Q_PROPERTY(QString scopeName READ scopeName WRITE setScopeName NOTIFY changed)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(bool showsClear READ showsClear NOTIFY changed)
    Q_PROPERTY(int filterCount READ filterCount NOTIFY changed)
    Q_PROPERTY(QString filtersValue READ filtersValue NOTIFY changed)
    Q_PROPERTY(bool showsFilters READ showsFilters WRITE setShowsFilters NOTIFY showsFiltersChanged)

public:
    explicit HomeSearchFieldState(QObject* parent = nullptr);
    ~HomeSearchFieldState() override;

    static constexpr std::chrono::seconds reportDelay{1};

    // How many items the search finds: the items passing the filters, in the folder scope, and
    // among the shown search's matches while it has a query.
    static int matchCount(HomeModel& model);

    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);
    QString scopeName() const { return scopeName_; }
    void setScopeName(const QString& name);
    QString text() const;
    void setText(const QString& text);
    QString placeholder() const;
    bool showsClear() const { return !text().isEmpty(); }
    int filterCount() const { return model_ ? model_->filters().count() : 0; }
    QString filtersValue() const;
    bool showsFilters() const { return showsFilters_; }
    void setShowsFilters(bool shows);

    Q_INVOKABLE void clear();
    Q_INVOKABLE void toggleFilters();
    // Down or Return in the field: opens the first result, whose id it gives (empty with no
    // result), for the field to hand the keyboard to its row.
    Q_INVOKABLE QString enterResults();

signals:
    void modelChanged();
    void organizationChanged();
    void changed();
    void showsFiltersChanged();

private:
    void textChanged();
    void cancelReport();

    QPointer<HomeModel> model_;
    QPointer<HomeOrganization> organization_;
    QString scopeName_;
    bool showsFilters_ = false;
    std::optional<runtime::TimerSource::TimerId> report_;
    std::vector<QMetaObject::Connection> connections_;
};

// The filter popover's content: the option rows with their counts, the clear button.
class HomeFilterOptionsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    // One map per row: "title", "controlID", "flag" ("dismissed", "expired", "hidden",
    // "results"), "on", and "dividerBefore".
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit HomeFilterOptionsState(QObject* parent = nullptr);

    struct Row {
        std::string title;
        std::string flag;
        bool on = false;
    };
    static std::vector<Row> rowsFor(const HomeFilters& filters, const HomeFilterCounts& counts);
    // The part of a title before its first " · ".
    static std::string controlID(const std::string& title);

    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    QVariantList rows() const;

    // Sets one flag, reported as a toggle of its row.
    Q_INVOKABLE void set(const QString& flag, bool on);
    // Turns all four off.
    Q_INVOKABLE void clear();

signals:
    void modelChanged();
    void changed();

private:
    QPointer<HomeModel> model_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace torvane::home
