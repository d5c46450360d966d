#pragma once
// The QML and JavaScript files an engine was asked to load, by file name: for the view tests
// that check a part's file loads only with its first need. Install it on the engine before the
// first file loads; it must outlive the engine's loads. Header-only; any thread.

#include <QMutex>
#include <QMutexLocker>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QUrl>

namespace torvane::testing {

class LoadedQmlFiles : public QQmlAbstractUrlInterceptor {
public:
    void install(QQmlEngine& engine) { engine.addUrlInterceptor(this); }

    bool loaded(const QString& fileName) const {
        QMutexLocker lock(&mutex_);
        return names_.contains(fileName);
    }

    QUrl intercept(const QUrl& url, DataType type) override {
        if (type == QmlFile || type == JavaScriptFile) {
            QMutexLocker lock(&mutex_);
            names_.insert(url.fileName());
        }
        return url;
    }

private:
    mutable QMutex mutex_;
    QSet<QString> names_;
};

} // namespace torvane::testing
