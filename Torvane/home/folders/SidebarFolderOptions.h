#pragma once
// The "Folder options" menu beside the new-folder button: how new chats are filed, whether folder
// suggestions show on chat rows, and the sort commands, in three sections whose items, marks,
// notes and enabled states follow the folder model. Choosing a filing item sets that filing
// again also when it is already checked (the two items act as a pair of radio choices); the
// sort items open the confirmation, or the progress of a run that is going.
//
// GUI thread only.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeOrganization.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home {

namespace SidebarFolderOptions {

struct Item {
    enum class Kind { autoFile, manualFile, suggestions, showProgress, resortAll, sortUnfiled };
    Kind kind = Kind::autoFile;
    std::string title;
    // The second line of a check item.
    std::string note;
    bool checkable = false;
    bool checked = false;
    bool enabled = false;
    friend bool operator==(const Item&, const Item&) = default;
};
struct Section {
    std::string header;
    std::vector<Item> items;
    friend bool operator==(const Section&, const Section&) = default;
};

// What the menu reads of the folder model.
struct Reads {
    bool connected = false;
    bool loaded = false;
    organization::Assignment assignment = organization::Assignment::auto_;
    bool showsSuggestions = true;
    std::optional<organization::SortRun> run;
    bool hasFolders = false;
};
Reads readsOf(const HomeOrganization& folders);

// "Folder settings" (the two filing items), "Folder suggestions", "Sort actions" (only "Show
// sorting progress…" while a run is going, else the two sort items).
std::vector<Section> menu(const Reads& reads);

} // namespace SidebarFolderOptions

class SidebarFolderOptionsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY organizationChanged)
    // The Home model, whose analytics report the choices.
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    // [{header, items: [{kind, title, note, checkable, checked, enabled}]}]; kinds "auto",
    // "manual", "suggestions", "showProgress", "resortAll", "sortUnfiled".
    Q_PROPERTY(QVariantList sections READ sections NOTIFY shownChanged)
    Q_PROPERTY(QString name READ name CONSTANT)

public:
    explicit SidebarFolderOptionsState(QObject* parent = nullptr);

    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);
    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    QVariantList sections() const;
    const std::vector<SidebarFolderOptions::Section>& shown() const { return shown_; }
    QString name() const;

    // An item by its kind, as its menu item is chosen; `checked` is the suggestions item's new
    // state (the filing items do not read it).
    Q_INVOKABLE void choose(const QString& kind, bool checked);
    Q_INVOKABLE void refresh();

signals:
    void organizationChanged();
    void modelChanged();
    void shownChanged();

private:
    void capture(const std::string& event, boost::json::object properties);

    QPointer<HomeOrganization> organization_;
    QPointer<HomeModel> model_;
    std::vector<SidebarFolderOptions::Section> shown_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace torvane::home
