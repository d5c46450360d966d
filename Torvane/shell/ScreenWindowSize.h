#pragma once
// Each screen of the main window keeps a size of its own: the Home grows the window to fit the
// Home, and the screen after it (the signed-out screen after a sign-out, say) takes back the size
// it had, or the window's default size the first time, instead of keeping the Home's. A screen
// that sizes the window itself (the Home) takes the size it last had, or is left to size it.
// The new size keeps the frame's centre, inside the visible area of the window's screen.
//
// The main window places one: `ScreenWindowSize { window: w; screenName: ...; ... }`.
// GUI thread only.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <map>

namespace torvane::shell {

class ScreenWindowSize : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(QString screenName READ screenName WRITE setScreenName NOTIFY screenNameChanged)
    Q_PROPERTY(QSize defaultSize READ defaultSize WRITE setDefaultSize NOTIFY defaultSizeChanged)
    Q_PROPERTY(QStringList selfSized READ selfSized WRITE setSelfSized NOTIFY selfSizedChanged)

public:
    explicit ScreenWindowSize(QObject* parent = nullptr);

    QWindow* window() const { return window_; }
    void setWindow(QWindow* window);
    QString screenName() const { return screenName_; }
    void setScreenName(const QString& name);
    QSize defaultSize() const { return defaultSize_; }
    void setDefaultSize(const QSize& size);
    QStringList selfSized() const { return selfSized_; }
    void setSelfSized(const QStringList& names);

    // The client geometry of a window of client geometry `client` with `edges` of frame, resized
    // to `size` about its frame's centre and kept inside `visible`.
    static QRect resizedAboutCentre(const QRect& client, const QMargins& edges, QSize size,
                                    const QRect& visible);

signals:
    void windowChanged();
    void screenNameChanged();
    void defaultSizeChanged();
    void selfSizedChanged();

private:
    void resize(QSize size);

    QPointer<QWindow> window_;
    QString screenName_;
    QSize defaultSize_;
    QStringList selfSized_;
    std::map<QString, QSize> sizes_;
};

} // namespace torvane::shell
