#include "Torvane/chat/AttachmentPreview.h"

namespace torvane::chat {

AttachmentPreview::AttachmentPreview(QObject* parent)
    : QObject(parent) {}

void AttachmentPreview::setAttachments(ComposerAttachmentList* attachments) {
    if (attachments_ == attachments) {
        return;
    }
    attachments_ = attachments;
    emit attachmentsChanged();
}

QStringList AttachmentPreview::files() const {
    QStringList files;
    if (!attachments_) {
        return files;
    }
    for (const auto& attachment : attachments_->items()) {
        if (attachment.exists()) {
            files.push_back(attachment.path);
        }
    }
    return files;
}

QUrl AttachmentPreview::url() const {
    return previewing_.isEmpty() ? QUrl() : QUrl::fromLocalFile(previewing_);
}

QString AttachmentPreview::name() const {
    return previewing_.isEmpty() ? QString() : ComposerAttachment(previewing_).name();
}

QString AttachmentPreview::detail() const {
    return previewing_.isEmpty() ? QString() : ComposerAttachment(previewing_).detail();
}

bool AttachmentPreview::isImage() const {
    return !previewing_.isEmpty() && ComposerAttachment(previewing_).isImage();
}

bool AttachmentPreview::open(const QString& path) {
    const auto listed = files();
    if (!listed.contains(path)) {
        return false;
    }
    show(path, listed);
    return true;
}

bool AttachmentPreview::step(int by) {
    if (previewing_.isEmpty()) {
        return false;
    }
    const auto listed = files();
    const auto at = listed.indexOf(previewing_);
    // The file shown went meanwhile: the list starts over at its first file.
    const auto next = at < 0 ? 0 : at + by;
    if (next < 0 || next >= listed.size() || (at >= 0 && by == 0)) {
        show(previewing_, listed);
        return false;
    }
    show(listed.at(next), listed);
    return true;
}

void AttachmentPreview::close() {
    show({}, {});
}

void AttachmentPreview::show(const QString& path, const QStringList& files) {
    const int index = path.isEmpty() ? -1 : static_cast<int>(files.indexOf(path));
    const int count = path.isEmpty() ? 0 : static_cast<int>(files.size());
    if (path == previewing_ && index == index_ && count == count_) {
        return;
    }
    previewing_ = path;
    index_ = index;
    count_ = count;
    emit previewingChanged();
}

} // namespace torvane::chat
