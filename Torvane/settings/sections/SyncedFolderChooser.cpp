#include "Torvane/settings/sections/SyncedFolderChooser.h"

#include "Torvane/kit/WidgetPalette.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace torvane::settings {

namespace {

// The widgets' style is set before the first widget is made, and this panel may be the first.
QWidget* styled(QWidget* parent) {
    messages::useWidgetStyle();
    return parent;
}

} // namespace

SyncedFolderChooser::SyncedFolderChooser(QWidget* parent)
    : QFileDialog(styled(parent)) {
    // Qt's own panel: the desktop's panels pick files or a folder, never both.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setWindowTitle(QString::fromUtf8(message));
    setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
    list_ = findChild<QAbstractItemView*>(QStringLiteral("listView"));
    for (auto* view : findChildren<QAbstractItemView*>()) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    // The dialog enables "Add" only for files; after each of its own updates, a selection of
    // folders enables it too.
    const auto later = [this] { QTimer::singleShot(0, this, [this] { updateAddButton(); }); };
    if (list_ && list_->selectionModel()) {
        connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, later);
    }
    if (auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        connect(field, &QLineEdit::textChanged, this, later);
    }
    connect(this, &QFileDialog::directoryEntered, this, later);
}

QStringList SyncedFolderChooser::chosenPaths() const {
    QStringList out;
    if (list_ && list_->selectionModel()) {
        if (const auto* files = qobject_cast<const QFileSystemModel*>(list_->model())) {
            for (const auto& row : list_->selectionModel()->selectedRows()) {
                const QString path = files->filePath(row);
                if (!path.isEmpty() && !out.contains(path)) {
                    out << path;
                }
            }
        }
    }
    // Names typed into the field count once they exist; an empty field adds nothing of its own
    // (the dialog would answer with the folder it shows).
    const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (field && !field->text().trimmed().isEmpty()) {
        for (const auto& typed : selectedFiles()) {
            if (QFileInfo::exists(typed) && !out.contains(typed)) {
                out << typed;
            }
        }
    }
    return out;
}

void SyncedFolderChooser::updateAddButton() {
    auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    auto* add = box ? box->button(QDialogButtonBox::Open) : nullptr;
    if (add && !chosenPaths().isEmpty()) {
        add->setEnabled(true);
    }
}

void SyncedFolderChooser::accept() {
    const auto chosen = chosenPaths();
    if (chosen.isEmpty()) {
        // A typed folder to go to, or nothing: the dialog's own handling.
        QFileDialog::accept();
        return;
    }
    emit pathsChosen(chosen);
    done(QDialog::Accepted);
}

} // namespace torvane::settings

#include "moc_SyncedFolderChooser.cpp" // NOLINT(bugprone-suspicious-include)
