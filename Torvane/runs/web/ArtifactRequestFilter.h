#pragma once
// The request filter of an artifact's web page: on the page's profile, it refuses every request
// (frames, images, scripts, fetches, the page itself) outside the folder the page may read, so a
// symbolic link out of the folder reads nothing. It refuses everything until it is given a
// folder.
//
// It is the one part of the page's code that needs the web engine's own types. The app loads the
// web engine (Chromium, tens of megabytes) only when the first page opens, so this lives in a QML
// module of its own that the engine loads from disk on first use (Torvane.Runs.Web); the page's
// controller, in the app, reaches it only through its properties.
//
// GUI thread only; the web engine may ask it about requests on its own thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEngineUrlRequestInterceptor>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <mutex>

class QQuickWebEngineProfile;

namespace torvane::runs {

class ArtifactRequestFilter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The page's profile (a WebEngineProfile), whose requests this filter judges.
    Q_PROPERTY(QObject* profile READ profile WRITE setProfile NOTIFY profileChanged)
    // The real path of the folder the page may read; empty refuses every file.
    Q_PROPERTY(QString root READ root WRITE setRoot NOTIFY rootChanged)

public:
    explicit ArtifactRequestFilter(QObject* parent = nullptr);
    ~ArtifactRequestFilter() override;

    QObject* profile() const;
    void setProfile(QObject* profile);
    QString root() const;
    void setRoot(const QString& root);

signals:
    void profileChanged();
    void rootChanged();

private:
    class Interceptor final : public QWebEngineUrlRequestInterceptor {
    public:
        void interceptRequest(QWebEngineUrlRequestInfo& info) override;
        mutable std::mutex mutex;
        QString root;
    };

    QPointer<QQuickWebEngineProfile> profile_;
    std::unique_ptr<Interceptor> interceptor_;
};

} // namespace torvane::runs
