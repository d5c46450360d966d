#pragma once
// The tabs of a mock browser as rows that come and go one by one, so a tab that a scene adds
// fades in alone and the others stay: each row's title, whether it is one of the product's
// tabs, whether it is the selected one, and whether the product's group chip stands before it
// (before the first tab of each run of product tabs). An `active` index with no tab selects
// none. GUI thread only.

#include <QAbstractListModel>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace torvane::onboarding::demos {

struct DemoTab {
    QString title;
    bool isTorvane = false;
    friend bool operator==(const DemoTab&, const DemoTab&) = default;
};

// For each tab, whether the group chip stands before it.
std::vector<bool> demoGroupBefore(const std::vector<DemoTab>& tabs);

class DemoTabModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The tabs as a scene gives them: a list of {title, isTorvane}.
    Q_PROPERTY(QVariantList tabs READ tabList WRITE setTabList NOTIFY tabsChanged)
    Q_PROPERTY(int active READ active WRITE setActive NOTIFY activeChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1, IsTorvaneRole, SelectedRole, GroupBeforeRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<DemoTab>& tabs() const { return tabs_; }
    // Keeps the rows the old and the new list begin and end with; the rows between go and come.
    void setTabs(std::vector<DemoTab> tabs);
    QVariantList tabList() const;
    void setTabList(const QVariantList& tabs);
    int active() const { return active_; }
    void setActive(int active);

signals:
    void tabsChanged();
    void activeChanged();

private:
    void refreshRoles(const std::vector<bool>& groupsBefore, int oldActive);

    std::vector<DemoTab> tabs_;
    std::vector<bool> groupBefore_;
    int active_ = -1;
};

} // namespace torvane::onboarding::demos
