#pragma once
// The open panel of the synced folders' "Add…": Qt's own file dialog, which picks either files or
// one folder, made to pick several folders and files at once. Whatever is selected in its list
// (folders and files alike, with Ctrl and Shift) and whatever existing paths are typed into its
// name field are chosen together by "Add"; a double click on a folder still opens it.
//
// GUI thread only.

#include <QFileDialog>
#include <QStringList>

class QAbstractItemView;

namespace torvane::settings {

class SyncedFolderChooser final : public QFileDialog {
    Q_OBJECT

public:
    static constexpr const char* message =
        "Choose folders or files for Torvane to keep a read-only copy of.";

    explicit SyncedFolderChooser(QWidget* parent = nullptr);

    // The absolute paths "Add" would choose now, in the list's order, typed ones after them.
    QStringList chosenPaths() const;

signals:
    // "Add" chose these paths (never none).
    void pathsChosen(const QStringList& paths);

public slots:
    void accept() override;

private:
    void updateAddButton();

    QAbstractItemView* list_ = nullptr;
};

} // namespace torvane::settings
