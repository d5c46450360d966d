#pragma once
// The composer's screenshot: the app's window steps aside, the screen's picture is read on a
// worker, the user drags out the area to keep over that picture (Escape cancels), the window
// comes back in every case, and the area is written as a new "Screenshot" PNG attachment.

#include "Torvane/chat/ComposerAttachment.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRect>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace torvane::chat {

// A press, drag and release over the screen's picture, in the picture's pixels.
class AreaSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with the screenshot.")
    Q_PROPERTY(QRectF area READ area NOTIFY areaChanged)
    Q_PROPERTY(QSize pictureSize READ pictureSize CONSTANT)

public:
    explicit AreaSelection(QSize pictureSize, QObject* parent = nullptr);

    // The rectangle between two corners, in whole pixels, cut to the picture; empty when
    // nothing of it lies on the picture.
    static QRect between(QPointF from, QPointF to, QSize picture);

    QRectF area() const { return area_; }
    QSize pictureSize() const { return picture_; }

    Q_INVOKABLE void press(QPointF at);
    Q_INVOKABLE void move(QPointF to);
    // Ends the drag: an area of at least 2 × 2 pixels is taken; a click without a drag keeps
    // the selection going.
    Q_INVOKABLE void release();
    Q_INVOKABLE void cancel();

signals:
    void areaChanged();
    // The area taken, or none when cancelled; said once.
    void finished(std::optional<QRect> area);

private:
    void finish(std::optional<QRect> area);

    QSize picture_;
    std::optional<QPointF> pressedAt_;
    QRectF area_;
    bool done_ = false;
};

// The screen's picture drawn to fill the selector window.
class ScreenPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ScreenPicture(QQuickItem* parent = nullptr);
    void setImage(QImage image);
    void paint(QPainter* painter) override;

private:
    QImage image_;
};

namespace ComposerAttachments {

struct ScreenshotSteps {
    // Takes the app's window out of the picture, and brings it back.
    std::function<void()> hide;
    std::function<void()> restore;
    // Reads the screen; runs on a worker thread.
    std::function<std::optional<QImage>()> capture;
    // Lets the user pick the area of the picture; none when cancelled.
    std::function<QCoro::Task<std::optional<QRect>>(QImage)> pickArea;
    // The pause after the window stepped aside, so that it is gone from the screen.
    std::function<QCoro::Task<void>()> settle;
};

// The screenshot as a new attachment, or none when the screen could not be read, the user
// cancelled, or the file could not be written. The window is restored in every case.
QCoro::Task<std::optional<ComposerAttachment>> takeScreenshot(ScreenshotSteps steps,
                                                              QString folder = {});

// Steps that hide `window` (when shown) and show it again.
void hideWhileTaking(ScreenshotSteps& steps, QPointer<QWindow> window);

} // namespace ComposerAttachments

} // namespace torvane::chat
