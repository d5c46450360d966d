#include "Torvane/chat/ComposerModel.h"

#include "Torvane/chat/ChatTextReveal.h"
#include "Torvane/chat/ComposerScreenshot.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/screenshot/ScreenCapture.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QQmlComponent>
#include <QUrl>
#include <chrono>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace torvane::chat {

// ---- the attachment list -------------------------------------------------------------------

ComposerAttachmentList::ComposerAttachmentList(QObject* parent)
    : QAbstractListModel(parent) {}

int ComposerAttachmentList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ComposerAttachmentList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) {
        return {};
    }
    const auto& a = items_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return a.id.toString(QUuid::WithoutBraces);
    case PathRole:
        return a.path;
    case Qt::DisplayRole:
    case NameRole:
        return a.name();
    case DetailRole:
        return a.detail();
    case IsImageRole:
        return a.isImage();
    case ExistsRole:
        return a.exists();
    case FileUrlRole:
        return QUrl::fromLocalFile(a.path);
    case IconNameRole:
        return a.iconName();
    default:
        return {};
    }
}

QHash<int, QByteArray> ComposerAttachmentList::roleNames() const {
    return {{IdRole, "attachmentId"}, {PathRole, "path"},        {NameRole, "name"},
            {DetailRole, "detail"},   {IsImageRole, "isImage"},  {ExistsRole, "exists"},
            {FileUrlRole, "fileUrl"}, {IconNameRole, "iconName"}};
}

void ComposerAttachmentList::append(const std::vector<ComposerAttachment>& files) {
    if (files.empty()) {
        return;
    }
    beginInsertRows({}, count(), count() + static_cast<int>(files.size()) - 1);
    items_.insert(items_.end(), files.begin(), files.end());
    endInsertRows();
    emit countChanged();
}

void ComposerAttachmentList::remove(const QString& id) {
    const QUuid uuid(id);
    bool removed = false;
    for (int row = count() - 1; row >= 0; --row) {
        if (items_[static_cast<std::size_t>(row)].id == uuid) {
            beginRemoveRows({}, row, row);
            items_.erase(items_.begin() + row);
            endRemoveRows();
            removed = true;
        }
    }
    if (removed) {
        emit countChanged();
    }
}

void ComposerAttachmentList::discard(const QString& id) {
    const QUuid uuid(id);
    QStringList own;
    for (const auto& a : items_) {
        if (a.id == uuid && ComposerAttachments::isOwn(a.path)) {
            own << a.path;
        }
    }
    remove(id);
    for (const auto& path : own) {
        ComposerAttachments::discard(path);
    }
}

void ComposerAttachmentList::clear() {
    if (items_.empty()) {
        return;
    }
    beginResetModel();
    items_.clear();
    endResetModel();
    emit countChanged();
}

QStringList ComposerAttachmentList::paths() const {
    QStringList out;
    for (const auto& a : items_) {
        out << a.path;
    }
    return out;
}

void ComposerAttachmentList::show(const QStringList& paths) {
    if (paths == this->paths()) {
        return;
    }
    clear();
    std::vector<ComposerAttachment> files;
    for (const auto& p : paths) {
        files.emplace_back(p);
    }
    append(files);
}

// ---- the drop link -------------------------------------------------------------------------

ComposerDrop::ComposerDrop(QObject* parent)
    : QObject(parent) {}

void ComposerDrop::setSink(ComposerModel* composer) {
    const bool had = canAdd();
    if (sink_) {
        disconnect(sink_, &QObject::destroyed, this, nullptr);
    }
    sink_ = composer;
    if (composer) {
        connect(composer, &QObject::destroyed, this, [this] { emit canAddChanged(); });
    }
    if (had != canAdd()) {
        emit canAddChanged();
    }
}

void ComposerDrop::add(const std::vector<ComposerAttachment>& files) {
    if (sink_) {
        sink_->add(files);
    }
}

// ---- the composer --------------------------------------------------------------------------

ComposerModel::ComposerModel(QObject* parent)
    : QObject(parent) {}

bool ComposerModel::canSendWith(bool isSending, bool allowsEmpty, const QString& text,
                                bool hasAttachmentList, int attachmentCount) {
    if (isSending) {
        return false;
    }
    if (allowsEmpty) {
        return true;
    }
    if (!text.trimmed().isEmpty()) {
        return true;
    }
    if (!hasAttachmentList) {
        return false;
    }
    return attachmentCount > 0;
}

QString ComposerModel::refusalText(const QStringList& refusedNames) {
    const auto limit =
        QString::number(ComposerAttachment::maxBytes / (1024 * 1024)) + QStringLiteral(" MB");
    if (refusedNames.isEmpty()) {
        return {};
    }
    if (refusedNames.size() == 1) {
        return QStringLiteral("\u201C") + refusedNames.front() + QStringLiteral("\u201D is over ") +
               limit + QStringLiteral(", so it can\u2019t be sent.");
    }
    return QString::number(refusedNames.size()) + QStringLiteral(" files are over ") + limit +
           QStringLiteral(", so they can\u2019t be sent.");
}

void ComposerModel::setText(const QString& text) {
    if (text_ == text) {
        return;
    }
    text_ = text;
    emit textChanged();
    update();
}

void ComposerModel::setSending(bool sending) {
    if (isSending_ == sending) {
        return;
    }
    isSending_ = sending;
    emit isSendingChanged();
    update();
}

void ComposerModel::setAllowsEmpty(bool allows) {
    if (allowsEmpty_ == allows) {
        return;
    }
    allowsEmpty_ = allows;
    emit allowsEmptyChanged();
    update();
}

void ComposerModel::setLocked(bool locked) {
    if (locked_ == locked) {
        return;
    }
    locked_ = locked;
    emit lockedChanged();
}

void ComposerModel::setAttachments(ComposerAttachmentList* list) {
    if (attachments_ == list) {
        return;
    }
    disconnect(countConnection_);
    attachments_ = list;
    if (list) {
        countConnection_ =
            connect(list, &ComposerAttachmentList::countChanged, this, &ComposerModel::update);
    }
    if (drop_) {
        drop_->setSink(list ? this : nullptr);
    }
    emit attachmentsChanged();
    update();
}

void ComposerModel::setDrop(ComposerDrop* drop) {
    if (drop_ == drop) {
        return;
    }
    drop_ = drop;
    // Dropped files reach the latest composer with an attachment list.
    if (drop && attachments_) {
        drop->setSink(this);
    }
    emit dropChanged();
}

void ComposerModel::update() {
    const bool can = canSendWith(isSending_, allowsEmpty_, text_, !attachments_.isNull(),
                                 attachments_ ? attachments_->count() : 0);
    if (can != canSend_) {
        canSend_ = can;
        emit canSendChanged();
    }
}

void ComposerModel::setRefused(QString text) {
    if (refused_ == text) {
        return;
    }
    refused_ = std::move(text);
    emit refusedChanged();
}

void ComposerModel::add(const std::vector<ComposerAttachment>& files) {
    if (!attachments_) {
        return;
    }
    std::vector<ComposerAttachment> taken;
    QStringList refused;
    QStringList notFiles;
    for (const auto& file : files) {
        const auto size = file.bytes();
        if (file.exists() && !file.isRegularFile()) {
            notFiles << file.name();
        } else if (size && *size > ComposerAttachment::maxBytes) {
            refused << file.name();
        } else {
            taken.push_back(file);
        }
    }
    attachments_->append(taken);
    QStringList texts;
    if (!refused.isEmpty()) {
        texts << refusalText(refused);
    }
    if (notFiles.size() == 1) {
        texts << QStringLiteral("\u201C") + notFiles.front() +
                     QStringLiteral("\u201D is not a file, so it can\u2019t be sent.");
    } else if (notFiles.size() > 1) {
        texts << QString::number(notFiles.size()) +
                     QStringLiteral(" items are not files, so they can\u2019t be sent.");
    }
    setRefused(texts.join(QLatin1Char(' ')));
}

void ComposerModel::addPaths(const QStringList& paths) {
    std::vector<ComposerAttachment> files;
    for (const auto& p : paths) {
        files.emplace_back(p);
    }
    add(files);
}

void ComposerModel::addUrls(const QList<QUrl>& urls) {
    QStringList paths;
    for (const auto& url : urls) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    addPaths(paths);
}

bool ComposerModel::returnPressed(int modifiers, bool composing) {
    if ((modifiers & Qt::ShiftModifier) != 0 || composing) {
        return false;
    }
    if (canSend_) {
        submit();
    }
    return true;
}

void ComposerModel::setChats(ChatModel* chats) {
    if (chats_ != chats) {
        chats_ = chats;
        emit reportingChanged();
    }
}

void ComposerModel::setControlId(const QString& id) {
    if (controlId_ != id) {
        controlId_ = id;
        emit reportingChanged();
    }
}

void ComposerModel::setSurface(const QString& surface) {
    if (surface_ != surface) {
        surface_ = surface;
        emit reportingChanged();
    }
}

void ComposerModel::setChatID(const QString& id) {
    if (chatID_ != id) {
        chatID_ = id;
        emit reportingChanged();
    }
}

void ComposerModel::submit() {
    setRefused({});
    if (!chats_) {
        emit sendRequested();
        return;
    }
    identity::Properties properties;
    properties["characters"] = characterCount(text_);
    if (attachments_ && attachments_->count() > 0) {
        properties["attachments"] = attachments_->count();
    }
    if (!chatID_.isEmpty()) {
        properties["chatId"] = chatID_.toStdString();
    }
    QPointer<ComposerModel> self(this);
    chats_->analytics().action(controlId_.toStdString(), surface_.toStdString(), properties,
                               [self] {
                                   if (self) {
                                       emit self->sendRequested();
                                   }
                               });
}

bool ComposerModel::paste(const QMimeData& data) {
    if (!attachments_) {
        return false;
    }
    auto files = ComposerAttachments::read(data, false);
    if (!files) {
        return false;
    }
    add(*files);
    return true;
}

bool ComposerModel::pasteClipboard() {
    const auto* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) {
        return false;
    }
    if (paste(*data)) {
        return true;
    }
    // The editor pastes the text itself.
    if (chats_ && data->hasText()) {
        chats_->analytics().action("paste", surface_.toStdString(),
                                   {{"characters", characterCount(data->text())}});
    }
    return false;
}

void ComposerModel::chooseFiles() {
    // Qt's file dialog goes through the desktop portal where the session has one.
    auto* dialog = new QFileDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Attach"));
    QPointer<ComposerModel> self(this);
    connect(dialog, &QFileDialog::filesSelected, this,
            [self](const QStringList& paths) { self->addPaths(paths); });
    connect(dialog, &QFileDialog::rejected, this, [self] { self->add({}); });
    dialog->open();
}

void ComposerModel::takeScreenshot(QWindow* window) {
    QPointer<QQmlEngine> engine(qmlEngine(this));
    ComposerAttachments::ScreenshotSteps steps;
    steps.capture = []() -> std::optional<QImage> {
        static const auto screen = platform::connectScreenCapture();
        if (!screen) {
            return std::nullopt;
        }
        return screen->captureScreen();
    };
    steps.settle = []() -> QCoro::Task<void> {
        using namespace std::chrono_literals;
        co_await QCoro::sleepFor(150ms);
    };
    steps.pickArea = [engine](QImage picture) -> QCoro::Task<std::optional<QRect>> {
        if (!engine) {
            co_return std::nullopt;
        }
        auto* selection = new AreaSelection(picture.size());
        QQmlComponent component(
            engine, QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Chat/ScreenAreaSelector.qml")));
        QObject* selector = component.createWithInitialProperties(
            {{QStringLiteral("selection"), QVariant::fromValue(selection)}});
        if (!selector) {
            qWarning("[composer] the screenshot area selector failed: %s",
                     qPrintable(component.errorString()));
            delete selection;
            co_return std::nullopt;
        }
        if (auto* shown = selector->findChild<ScreenPicture*>(QStringLiteral("screenPicture"))) {
            shown->setImage(picture);
        }
        auto finished = qCoro(selection, &AreaSelection::finished);
        const std::optional<QRect> area = co_await finished;
        selector->deleteLater();
        selection->deleteLater();
        co_return area;
    };
    ComposerAttachments::hideWhileTaking(steps, QPointer<QWindow>(window));
    [](QPointer<ComposerModel> self,
       ComposerAttachments::ScreenshotSteps steps) -> QCoro::Task<void> {
        auto taking = ComposerAttachments::takeScreenshot(std::move(steps));
        const auto taken = co_await taking;
        if (self && taken) {
            self->add({*taken});
        }
    }(QPointer<ComposerModel>(this), std::move(steps));
}

// ---- the drop zone -------------------------------------------------------------------------

ComposerDropTarget::ComposerDropTarget(QQuickItem* parent)
    : QQuickItem(parent) {
    setFlag(ItemAcceptsDrops, true);
}

void ComposerDropTarget::setDrop(ComposerDrop* drop) {
    if (drop_ == drop) {
        return;
    }
    drop_ = drop;
    emit dropChanged();
}

void ComposerDropTarget::setTargeted(bool targeted) {
    if (targeted_ == targeted) {
        return;
    }
    targeted_ = targeted;
    emit targetedChanged();
}

bool ComposerDropTarget::offered(const QMimeData& data) {
    for (const auto& url : data.urls()) {
        if (url.isLocalFile()) {
            return true;
        }
    }
    if (data.hasImage()) {
        return true;
    }
    const auto readable = QImageReader::supportedMimeTypes();
    for (const auto& format : data.formats()) {
        if (format.startsWith(QLatin1String("image/")) && readable.contains(format.toUtf8())) {
            return true;
        }
    }
    return false;
}

void ComposerDropTarget::hover(QDragMoveEvent* event) {
    if (!isEnabled() || !drop_ || !drop_->canAdd() || !offered(*event->mimeData())) {
        event->ignore();
        setTargeted(false);
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setTargeted(true);
}

void ComposerDropTarget::dragEnterEvent(QDragEnterEvent* event) {
    hover(event);
}

// Every move must be taken again too, or the drag is refused at the next move of the pointer.
void ComposerDropTarget::dragMoveEvent(QDragMoveEvent* event) {
    hover(event);
}

void ComposerDropTarget::dragLeaveEvent(QDragLeaveEvent* event) {
    setTargeted(false);
    event->accept();
}

void ComposerDropTarget::dropEvent(QDropEvent* event) {
    setTargeted(false);
    auto files = ComposerAttachments::read(*event->mimeData(), true);
    if (!files || !drop_) {
        event->ignore();
        return;
    }
    drop_->add(*files);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace torvane::chat

#include "moc_ComposerModel.cpp" // NOLINT(bugprone-suspicious-include)
