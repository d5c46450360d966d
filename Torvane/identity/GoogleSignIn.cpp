#include "Torvane/identity/GoogleSignIn.h"

#include "Torvane/identity/FirebaseAuthClient.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QRandomGenerator>

namespace torvane::identity {

namespace {

// How long the authorization page may send nothing before the sign-in gives up on it.
constexpr int pageTimeoutMs = 30'000;

QByteArray randomURLSafe(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The "nonce" claim of an ID token's payload (not verified: it only ties the token to this flow);
// empty when there is none.
QString nonceOf(const QString& idToken) {
    const auto parts = idToken.split(u'.');
    if (parts.size() != 3) {
        return {};
    }
    const auto payload = QJsonDocument::fromJson(
        QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding |
                                                        QByteArray::AbortOnBase64DecodingErrors));
    return payload.object().value(QStringLiteral("nonce")).toString();
}

// Network access that gives the requests to the provider's own addresses (scheme, host and
// port of its endpoints) the stand-in provider's secret, and no other request.
class ProviderNetwork final : public QNetworkAccessManager {
public:
    void setSecret(const std::optional<QByteArray>& secret, const QList<QUrl>& endpoints) {
        secret_ = secret;
        for (const auto& url : endpoints) {
            origins_ << url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                     QUrl::RemoveUserInfo);
        }
    }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& original,
                                 QIODevice* outgoing) override {
        const QUrl origin = original.url().adjusted(QUrl::RemovePath | QUrl::RemoveQuery |
                                                    QUrl::RemoveFragment | QUrl::RemoveUserInfo);
        if (!secret_ || !origins_.contains(origin)) {
            return QNetworkAccessManager::createRequest(op, original, outgoing);
        }
        QNetworkRequest request(original);
        request.setRawHeader(FirebaseOptions::localSecretHeader, *secret_);
        // Never carried on to wherever a redirect points.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        return QNetworkAccessManager::createRequest(op, request, outgoing);
    }

private:
    std::optional<QByteArray> secret_;
    QList<QUrl> origins_;
};

class OAuthFlow final : public SignInFlow {
public:
    OAuthFlow(const AuthorizationRequest& request,
              std::function<void(BrowserSignInClient::Result)> done,
              BrowserSignInClient::BrowserOpener opener)
        : done_(std::move(done))
        , verifier_(randomURLSafe(48))
        , nonce_(randomURLSafe(24)) {
        // The redirect comes to this machine only: the listener is bound to 127.0.0.1 from the
        // start (the handler's plain constructor would listen on every interface).
        handler_ = new QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, this);
        handler_->setCallbackPath(QStringLiteral("/oauth2callback"));
        if (!handler_->isListening()) {
            failLater(SignInFlowError("Could not listen for the sign-in redirect."));
            return;
        }
        const QList<QUrl> endpoints{request.configuration.authorizationEndpoint,
                                    request.configuration.tokenEndpoint};
        network_.setSecret(request.configuration.localSecret, endpoints);
        page_.setSecret(request.configuration.localSecret, endpoints);
        flow_.setNetworkAccessManager(&network_);
        // The flow itself checks the state of a code, but not of an error answer: any page could
        // end the sign-in by sending one to the listener. An error counts only with our state.
        // (Connected before the flow's own handler, so this runs first.)
        QObject::connect(
            handler_, &QAbstractOAuthReplyHandler::callbackReceived, this,
            [this](const QVariantMap& values) {
                // The listener hands the redirect's values as Qt's pretty-decoded
                // query text, in which a "%" of the value itself is still "%25":
                // one decoding gives the code as the provider issued it ("4/0A…").
                code_ =
                    QUrl::fromPercentEncoding(values.value(QStringLiteral("code")).toByteArray());
                const QString error = values.value(QStringLiteral("error")).toString();
                const QString state =
                    QUrl::fromPercentEncoding(values.value(QStringLiteral("state")).toByteArray());
                if (!error.isEmpty() && !state.isEmpty() && state == flow_.state()) {
                    complete(std::make_exception_ptr(
                        SignInFlowError("Google Sign-In failed: " + error.toStdString())));
                }
            });
        flow_.setReplyHandler(handler_);
        flow_.setAuthorizationUrl(request.configuration.authorizationEndpoint);
        flow_.setAccessTokenUrl(request.configuration.tokenEndpoint);
        flow_.setClientIdentifier(request.clientID);
        flow_.setScope(request.scopes.join(u' '));
        flow_.setState(QString::fromLatin1(randomURLSafe(24)));
        const QVariantMap extra = request.additionalParameters;
        const QString challenge = pkceChallenge(verifier_);
        flow_.setModifyParametersFunction(
            [this, extra, challenge](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* p) {
                if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                    p->replace(QStringLiteral("code_challenge"), challenge);
                    p->replace(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
                    p->replace(QStringLiteral("nonce"), QString::fromLatin1(nonce_));
                    for (auto it = extra.begin(); it != extra.end(); ++it) {
                        p->replace(it.key(), it.value());
                    }
                } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                    p->replace(QStringLiteral("code_verifier"), QString::fromLatin1(verifier_));
                    // The flow would encode the still-encoded value once more ("4%252F…"),
                    // which the token endpoint refuses: the code goes out encoded once.
                    p->replace(QStringLiteral("code"), QUrl::toPercentEncoding(code_));
                }
            });
        const bool withoutBrowser = request.configuration.authorizeWithoutBrowser;
        QObject::connect(&flow_, &QAbstractOAuth::authorizeWithBrowser, this,
                         [this, opener, withoutBrowser](const QUrl& url) {
                             if (withoutBrowser && isLoopbackHTTP(url)) {
                                 loadPage(url);
                             } else if (opener) {
                                 opener(url);
                             } else if (!QDesktopServices::openUrl(url)) {
                                 failLater(
                                     SignInFlowError("Could not open the browser to sign in."));
                             }
                         });
        QObject::connect(&flow_, &QAbstractOAuth::granted, this, [this] {
            const QVariantMap tokens = flow_.extraTokens();
            TokenResponse response;
            if (const auto id = tokens.value(QStringLiteral("id_token")).toString();
                !id.isEmpty()) {
                // An ID token made for another sign-in (one replayed into this flow) is refused.
                if (nonceOf(id) != QString::fromLatin1(nonce_)) {
                    complete(std::make_exception_ptr(
                        SignInFlowError("Google Sign-In returned an ID token that was not made for "
                                        "this sign-in.")));
                    return;
                }
                response.idToken = id;
            }
            if (!flow_.token().isEmpty()) {
                response.accessToken = flow_.token();
            }
            complete(response);
        });
        QObject::connect(&flow_, &QAbstractOAuth::requestFailed, this, [this] {
            complete(std::make_exception_ptr(SignInFlowError("Google Sign-In failed.")));
        });
        // A failed code redemption.
        QObject::connect(&network_, &QNetworkAccessManager::finished, this,
                         [this](QNetworkReply* reply) {
                             const int status =
                                 reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                             if (reply->error() != QNetworkReply::NoError || status >= 400) {
                                 complete(std::make_exception_ptr(SignInFlowError(
                                     "Google Sign-In could not redeem the authorization code.")));
                             }
                         });
        flow_.grant();
    }

    // A flow dropped unfinished still answers its caller, once.
    ~OAuthFlow() override { cancel(); }

    void cancel() override {
        complete(std::make_exception_ptr(SignInFlowError("The sign-in was cancelled.")));
    }

    QString redirectURL() const { return handler_->callback(); }

private:
    // Loads an authorization page that answers at once with its redirect to the listener, as the
    // browser would; redirects are followed to this machine only.
    // The redirects are followed here, one at a time, so that the provider's secret goes to the
    // provider alone.
    void loadPage(const QUrl& url, int redirects = 0) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        // A page that sends nothing for this long has hung: the sign-in fails and can be tried
        // again, rather than waiting for good.
        request.setTransferTimeout(pageTimeoutMs);
        QNetworkReply* reply = page_.get(request);
        QObject::connect(reply, &QNetworkReply::finished, this, [this, reply, url, redirects] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QUrl to =
                url.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
            if (status >= 300 && status < 400 && !to.isEmpty() && to != url) {
                if (isLoopbackHTTP(to) && redirects < 5) {
                    loadPage(to, redirects + 1);
                    return;
                }
                complete(std::make_exception_ptr(
                    SignInFlowError("The sign-in page sent the sign-in off this machine.")));
                return;
            }
            if (reply->error() != QNetworkReply::NoError || status >= 400) {
                complete(std::make_exception_ptr(
                    SignInFlowError("The sign-in page did not answer with a sign-in (HTTP " +
                                    std::to_string(status) + ").")));
            }
        });
    }

    void failLater(SignInFlowError error) {
        QMetaObject::invokeMethod(
            this, [this, error] { complete(std::make_exception_ptr(error)); },
            Qt::QueuedConnection);
    }

    void complete(BrowserSignInClient::Result result) {
        if (!done_) {
            return;
        }
        auto done = std::exchange(done_, nullptr);
        if (handler_) {
            handler_->close();
        }
        done(std::move(result));
    }

    std::function<void(BrowserSignInClient::Result)> done_;
    QByteArray verifier_;
    QByteArray nonce_;
    // The authorization code of the last redirect, decoded.
    QString code_;
    ProviderNetwork network_;
    // Loads the authorization page when no browser is needed for it.
    ProviderNetwork page_;
    QOAuth2AuthorizationCodeFlow flow_;
    QOAuthHttpServerReplyHandler* handler_ = nullptr;
};

} // namespace

QString pkceChallenge(const QByteArray& verifier) {
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool isLoopbackHTTP(const QUrl& url) {
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        return false;
    }
    if (url.host() == QLatin1String("localhost")) {
        return true;
    }
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

BrowserSignInClient::BrowserSignInClient(BrowserOpener opener)
    : opener_(std::move(opener)) {}

std::shared_ptr<SignInFlow> BrowserSignInClient::present(const AuthorizationRequest& request,
                                                         std::function<void(Result)> completion) {
    return std::make_shared<OAuthFlow>(request, std::move(completion), opener_);
}

AuthorizationRequest googleIdentityAuthorizationRequest(const QString& clientID,
                                                        const OAuthServiceConfiguration& google) {
    if (clientID.isEmpty()) {
        throw BadURLError();
    }
    AuthorizationRequest request;
    request.configuration = google;
    request.clientID = clientID;
    request.scopes = {QStringLiteral("openid"), QStringLiteral("email"), QStringLiteral("profile")};
    request.responseType = QStringLiteral("code");
    request.additionalParameters = {
        {QStringLiteral("include_granted_scopes"), QStringLiteral("false")}};
    return request;
}

} // namespace torvane::identity
