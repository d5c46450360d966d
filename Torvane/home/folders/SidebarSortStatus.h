#pragma once
// The sort run's block in the folder sidebar: what it shows for the run the folder model holds
// (its mark and title by phase and kind, the progress bar of a running run, the summary of a
// finished one or the reason of a failed one, "Undo" or "Try Again", and the close mark of a
// finished or failed run), and what its buttons and a click on the block do. A click elsewhere
// on the block brings up the sort-progress modal; the buttons take their own clicks.
//
// GUI thread only.

#include "Torvane/home/folders/HomeOrganization.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home {

namespace SidebarSortStatusRules {

// The mark before the title: the spinner of a running run, the green check of a finished one,
// the orange warning of a failed one.
enum class Mark { spinner, done, failed };
// The one button under the text.
enum class Button { undo, retry };

struct Shows {
    Mark mark = Mark::spinner;
    std::string title;
    // The summary or the reason; empty while running, when the progress bar shows instead.
    std::string detail;
    bool showsProgress = false;
    Button button = Button::undo;
    std::string buttonText;
    bool closes = false;
    friend bool operator==(const Shows&, const Shows&) = default;
};
Shows shows(const organization::SortRun& run);

// A click on the block brings up the sort-progress modal, unless it is up already.
bool opensModal(const std::optional<organization::FolderModal>& modal);

// The marks' side and the close mark's hit square, in points at zoom 1.
inline constexpr double mark = 13;
inline constexpr double closeSide = 20;

} // namespace SidebarSortStatusRules

class SidebarSortStatusState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY organizationChanged)
    // A run is held: the block is there.
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    // "spinner", "done" or "failed".
    Q_PROPERTY(QString mark READ mark NOTIFY shownChanged)
    Q_PROPERTY(QString title READ title NOTIFY shownChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY shownChanged)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY shownChanged)
    Q_PROPERTY(double progress READ progress NOTIFY shownChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY shownChanged)
    Q_PROPERTY(bool closes READ closes NOTIFY shownChanged)
    Q_PROPERTY(QString help READ help CONSTANT)
    Q_PROPERTY(QString dismissText READ dismissText CONSTANT)

public:
    explicit SidebarSortStatusState(QObject* parent = nullptr);

    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);

    bool shown() const { return shows_.has_value(); }
    QString mark() const;
    QString title() const;
    QString detail() const;
    bool showsProgress() const { return shows_ && shows_->showsProgress; }
    double progress() const { return progress_; }
    QString buttonText() const;
    bool closes() const { return shows_ && shows_->closes; }
    QString help() const;
    QString dismissText() const;

    // "Undo" or "Try Again", by the run's phase.
    Q_INVOKABLE void press();
    // The close mark.
    Q_INVOKABLE void dismiss();
    // A click elsewhere on the block.
    Q_INVOKABLE void showDetails();
    Q_INVOKABLE void refresh();

signals:
    void organizationChanged();
    void shownChanged();

private:
    QPointer<HomeOrganization> organization_;
    std::optional<SidebarSortStatusRules::Shows> shows_;
    double progress_ = 0;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace torvane::home
