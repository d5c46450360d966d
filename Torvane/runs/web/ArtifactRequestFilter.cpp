#include "Torvane/runs/web/ArtifactRequestFilter.h"

#include "Torvane/runs/ArtifactAccess.h"

#include <QLoggingCategory>
#include <QWebEngineUrlRequestInfo>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

namespace torvane::runs {

Q_LOGGING_CATEGORY(requestLog, "torvane.artifact")

void ArtifactRequestFilter::Interceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    QString folder;
    {
        std::lock_guard lock(mutex);
        folder = root;
    }
    if (!ArtifactAccess::mayLoad(url, folder)) {
        qCInfo(requestLog).noquote()
            << "[artifact] refused a request outside the artifact's folder:"
            << url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
        info.block(true);
    }
}

ArtifactRequestFilter::ArtifactRequestFilter(QObject* parent)
    : QObject(parent)
    , interceptor_(std::make_unique<Interceptor>()) {}

ArtifactRequestFilter::~ArtifactRequestFilter() {
    // The profile may outlive this filter in the QML tree: it must not call a freed interceptor.
    if (profile_) {
        profile_->setUrlRequestInterceptor(nullptr);
    }
}

QObject* ArtifactRequestFilter::profile() const {
    return profile_.data();
}

void ArtifactRequestFilter::setProfile(QObject* profile) {
    auto* webProfile = qobject_cast<QQuickWebEngineProfile*>(profile);
    if (webProfile == profile_) {
        return;
    }
    if (profile_) {
        profile_->setUrlRequestInterceptor(nullptr);
    }
    profile_ = webProfile;
    if (profile_) {
        profile_->setUrlRequestInterceptor(interceptor_.get());
    }
    emit profileChanged();
}

QString ArtifactRequestFilter::root() const {
    std::lock_guard lock(interceptor_->mutex);
    return interceptor_->root;
}

void ArtifactRequestFilter::setRoot(const QString& root) {
    {
        std::lock_guard lock(interceptor_->mutex);
        if (interceptor_->root == root) {
            return;
        }
        interceptor_->root = root;
    }
    emit rootChanged();
}

} // namespace torvane::runs

#include "moc_ArtifactRequestFilter.cpp" // NOLINT(bugprone-suspicious-include)
