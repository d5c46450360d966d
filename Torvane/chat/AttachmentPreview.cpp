#include "Torvane/chat/AttachmentPreview.h"

#include <QFile>
#include <QMimeDatabase>
#include <QStringDecoder>

namespace torvane::chat {

namespace {

struct ShownText {
    QString text;
    bool cut = false;
};

// The start of a text file as the preview shows it. Only a regular file is opened (a pipe or a
// device would block or never end); its type is told by its name and its first bytes; a NUL byte
// or bytes that are not UTF-8 make it no text, so a binary file keeps its icon.
ShownText textOf(const QString& path) {
    const ComposerAttachment file(path);
    if (path.isEmpty() || file.isImage() || !file.isRegularFile()) {
        return {};
    }
    static const QMimeDatabase types;
    if (!types.mimeTypeForFile(path).inherits(QStringLiteral("text/plain"))) {
        return {};
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        return {};
    }
    const auto bytes = in.read(AttachmentPreview::textLimit);
    if (bytes.contains('\0')) {
        return {};
    }
    // Stateful: a character cut in two at the limit is held back, not taken for an error.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return {};
    }
    return {std::move(text), !in.atEnd()};
}

} // namespace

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

QString AttachmentPreview::iconName() const {
    return previewing_.isEmpty() ? QString() : ComposerAttachment(previewing_).iconName();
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
    auto shown = textOf(path);
    if (path == previewing_ && index == index_ && count == count_ && shown.text == text_ &&
        shown.cut == textCut_) {
        return;
    }
    previewing_ = path;
    index_ = index;
    count_ = count;
    text_ = std::move(shown.text);
    textCut_ = shown.cut;
    emit previewingChanged();
}

} // namespace torvane::chat

#include "moc_AttachmentPreview.cpp" // NOLINT(bugprone-suspicious-include)
