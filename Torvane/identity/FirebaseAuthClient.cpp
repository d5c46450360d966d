#include "Torvane/identity/FirebaseAuthClient.h"

#include "Torvane/core/Errors.h"
#include "Torvane/identity/GoogleSignIn.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::identity {

namespace json = boost::json;

namespace {

std::optional<std::string> stringAt(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (v && v->is_string() && !v->get_string().empty()) {
        return std::string(v->get_string());
    }
    return std::nullopt;
}

std::int64_t secondsAt(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (v && v->is_string()) {
        try {
            return std::stoll(std::string(v->get_string()));
        } catch (...) {
            return 0;
        }
    }
    if (v && v->is_int64()) {
        return v->get_int64();
    }
    return 0;
}

std::string providerMessage(const std::string& body) {
    json::error_code ec;
    const auto doc = json::parse(body, ec);
    if (!ec && doc.is_object()) {
        if (const auto* e = doc.as_object().if_contains("error"); e && e->is_object()) {
            if (auto m = stringAt(e->as_object(), "message")) {
                return *m;
            }
        }
    }
    return "no answer";
}

QUrl withPath(QUrl base, const QString& path, const std::string& apiKey) {
    QString p = base.path();
    while (p.endsWith(u'/')) {
        p.chop(1);
    }
    base.setPath(p + path);
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("key"), QString::fromStdString(apiKey));
    base.setQuery(q);
    return base;
}

std::string lookupRequest(const std::string& idToken) {
    return json::serialize(json::object{{"idToken", idToken}});
}

// The creation date in an account look-up's answer.
std::optional<TimePoint> createdAtOf(const std::string& body) {
    json::error_code ec;
    const auto found = json::parse(body, ec);
    const auto* users = !ec && found.is_object() ? found.as_object().if_contains("users") : nullptr;
    if (!users || !users->is_array() || users->as_array().empty() ||
        !users->as_array()[0].is_object()) {
        return std::nullopt;
    }
    const auto ms = secondsAt(users->as_array()[0].as_object(), "createdAt");
    if (ms <= 0) {
        return std::nullopt;
    }
    return TimePoint(std::chrono::milliseconds(ms));
}

// Turns a transport callback into something to await.
struct PostAwaiter {
    HttpTransport* transport;
    std::string url;
    std::string body;
    HttpTransport::Headers headers;
    std::shared_ptr<std::pair<int, std::string>> reply =
        std::make_shared<std::pair<int, std::string>>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        transport->post(url, std::move(body), headers,
                        [reply = reply, h](int status, const std::string& b) {
                            *reply = {status, b};
                            h.resume();
                        });
    }
    std::pair<int, std::string> await_resume() { return std::move(*reply); }
};

// A GET on this machine, awaited: the status (0 when there was no answer) and the body.
struct GetAwaiter {
    QNetworkAccessManager* network;
    QUrl url;
    std::shared_ptr<std::pair<int, QByteArray>> reply =
        std::make_shared<std::pair<int, QByteArray>>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(10000);
        QNetworkReply* answer = network->get(request);
        QObject::connect(answer, &QNetworkReply::finished, answer, [answer, reply = reply, h] {
            reply->first = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->second = answer->read(64 * 1024);
            answer->deleteLater();
            h.resume();
        });
    }
    std::pair<int, QByteArray> await_resume() { return std::move(*reply); }
};

// A settings file that holds a secret must be this user's and readable by nobody else.
bool privateToThisUser(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

} // namespace

std::optional<FirebaseOptions> FirebaseOptions::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    json::error_code ec;
    const auto doc = json::parse(file.readAll().toStdString(), ec);
    if (ec || !doc.is_object()) {
        return std::nullopt;
    }
    const auto& o = doc.as_object();
    FirebaseOptions opt;
    opt.apiKey = stringAt(o, "API_KEY").value_or("");
    opt.projectID = stringAt(o, "PROJECT_ID").value_or("");
    opt.googleAppID = stringAt(o, "GOOGLE_APP_ID").value_or("");
    opt.clientID = stringAt(o, "CLIENT_ID").value_or("");
    opt.bundleID = stringAt(o, "BUNDLE_ID").value_or("");
    if (auto v = stringAt(o, "AUTH_URI")) {
        opt.authorizationEndpoint = QUrl(QString::fromStdString(*v));
    }
    if (auto v = stringAt(o, "TOKEN_URI")) {
        opt.tokenEndpoint = QUrl(QString::fromStdString(*v));
    }
    if (auto v = stringAt(o, "IDENTITY_TOOLKIT_URI")) {
        opt.identityToolkitURL = QUrl(QString::fromStdString(*v));
    }
    if (auto v = stringAt(o, "SECURE_TOKEN_URI")) {
        opt.secureTokenURL = QUrl(QString::fromStdString(*v));
    }
    // A real provider's page asks the user: it is always shown in the browser.
    const auto* direct = o.if_contains("AUTHORIZE_WITHOUT_BROWSER");
    opt.authorizeWithoutBrowser = direct && direct->is_bool() && direct->get_bool() &&
                                  isLoopbackHTTP(opt.authorizationEndpoint);
    if (auto secret = stringAt(o, "LOCAL_SECRET")) {
        const bool local =
            isLoopbackHTTP(opt.authorizationEndpoint) && isLoopbackHTTP(opt.tokenEndpoint) &&
            isLoopbackHTTP(opt.identityToolkitURL) && isLoopbackHTTP(opt.secureTokenURL);
        if (!privateToThisUser(path)) {
            return std::nullopt; // a secret others could read is no secret
        }
        if (local) {
            opt.localSecret = std::move(secret);
        }
    }
    return opt;
}

FirebaseAuthClient::FirebaseAuthClient(FirebaseOptions options, KeychainStore keychain,
                                       HttpTransport& transport, const Clock& clock)
    : options_(std::move(options))
    , keychain_(std::move(keychain))
    , transport_(transport)
    , clock_(clock) {}

FirebaseAuthClient::~FirebaseAuthClient() = default;

json::object FirebaseAuthClient::claimsOf(const std::string& token) {
    const auto first = token.find('.');
    const auto second = first == std::string::npos ? first : token.find('.', first + 1);
    if (second == std::string::npos) {
        return {};
    }
    const QByteArray payload = QByteArray::fromBase64(
        QByteArray::fromStdString(token.substr(first + 1, second - first - 1)),
        QByteArray::Base64UrlEncoding);
    json::error_code ec;
    const auto doc = json::parse(payload.toStdString(), ec);
    return !ec && doc.is_object() ? doc.as_object() : json::object{};
}

AppTask<void> FirebaseAuthClient::load() {
    if (loaded_) {
        co_return;
    }
    const auto epoch = epoch_;
    std::weak_ptr<int> alive = alive_;
    // A keychain that fails now (locked, not answering) is asked again next time rather than
    // taken to hold no user.
    const auto text = co_await keychain_.string(keychain_.service(), keychainAccount);
    if (alive.expired()) {
        throw TaskCancelled();
    }
    // Another read got there first, or a sign-in or sign-out has since decided the user.
    if (loaded_ || epoch != epoch_) {
        co_return;
    }
    loaded_ = true;
    if (!text) {
        co_return;
    }
    json::error_code ec;
    const auto doc = json::parse(*text, ec);
    if (ec || !doc.is_object()) {
        co_return; // an unreadable record is treated as no user; the next sign-in replaces it
    }
    const auto& o = doc.as_object();
    auto uid = stringAt(o, "uid");
    auto refresh = stringAt(o, "refreshToken");
    if (!uid || !refresh) {
        co_return;
    }
    Stored s;
    s.user.uid = *uid;
    s.user.email = stringAt(o, "email");
    s.user.displayName = stringAt(o, "displayName");
    s.user.photoURL = stringAt(o, "photoUrl");
    if (const auto* c = o.if_contains("createdAt"); c && c->is_int64()) {
        s.user.createdAt = TimePoint(std::chrono::milliseconds(c->get_int64()));
    }
    s.refreshToken = *refresh;
    stored_ = s;
    user_ = s.user;
}

AppTask<void> FirebaseAuthClient::store(Stored s) {
    json::object o{{"uid", s.user.uid}, {"refreshToken", s.refreshToken}};
    if (s.user.email) {
        o["email"] = *s.user.email;
    }
    if (s.user.displayName) {
        o["displayName"] = *s.user.displayName;
    }
    if (s.user.photoURL) {
        o["photoUrl"] = *s.user.photoURL;
    }
    if (s.user.createdAt) {
        o["createdAt"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                             s.user.createdAt->time_since_epoch())
                             .count();
    }
    // Replaced in place: a failed write must not lose the stored sign-in.
    co_await keychain_.replace(json::serialize(o), keychain_.service(), keychainAccount);
}

AppTask<std::optional<FirebaseUser>> FirebaseAuthClient::currentUser() {
    std::weak_ptr<int> alive = alive_;
    co_await load();
    if (alive.expired()) {
        throw TaskCancelled();
    }
    co_return user_;
}

void FirebaseAuthClient::notify() {
    const auto user = user_;
    auto listeners = listeners_;
    for (auto& [handle, listener] : listeners) {
        listener(user);
    }
}

void FirebaseAuthClient::setToken(std::string token, std::int64_t expiresIn) {
    idToken_ = std::move(token);
    expiresAt_ = clock_.now() + std::chrono::seconds(expiresIn > 0 ? expiresIn : 3600);
}

AppTask<std::pair<int, std::string>> FirebaseAuthClient::post(QUrl url, std::string body) {
    HttpTransport::Headers headers;
    if (options_.localSecret) {
        co_await proveProvider();
        if (isLoopbackHTTP(url)) {
            headers.emplace_back(FirebaseOptions::localSecretHeader, *options_.localSecret);
        }
    }
    // A named awaiter: the compiler mishandles temporaries with members inside co_await.
    PostAwaiter awaiter{&transport_, url.toString().toStdString(), std::move(body),
                        std::move(headers)};
    auto reply = co_await awaiter;
    co_return reply;
}

AppTask<void> FirebaseAuthClient::proveProvider() {
    if (!options_.localSecret || proven_) {
        co_return;
    }
    std::weak_ptr<int> alive = alive_;
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), 8);
    const QByteArray challenge =
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QUrl url = options_.identityToolkitURL;
    QString p = url.path();
    while (p.endsWith(u'/')) {
        p.chop(1);
    }
    url.setPath(p + QStringLiteral("/identity"));
    url.setQuery(QStringLiteral("challenge=") + QString::fromLatin1(challenge));
    GetAwaiter awaiter{&PostHogClient::network(), url};
    const auto [status, body] = co_await awaiter;
    if (alive.expired()) {
        throw TaskCancelled();
    }
    const QByteArray expected =
        QMessageAuthenticationCode::hash("torvane-local-identity:" + challenge,
                                         QByteArray::fromStdString(*options_.localSecret),
                                         QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    json::error_code ec;
    const auto doc = json::parse(body.toStdString(), ec);
    const auto proof =
        !ec && doc.is_object() ? stringAt(doc.as_object(), "proof") : std::optional<std::string>();
    // Compared in full whatever the answer, so its time tells nothing.
    const QByteArray given = proof ? QByteArray::fromStdString(*proof) : QByteArray();
    bool same = status == 200 && given.size() == expected.size();
    unsigned char differs = 0;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        differs |= static_cast<unsigned char>(expected[i] ^ (i < given.size() ? given[i] : 0));
    }
    if (!same || differs != 0) {
        throw AuthenticationError::unprovenProvider();
    }
    proven_ = true;
}

AppTask<FirebaseUser> FirebaseAuthClient::signIn(std::string googleIDToken,
                                                 std::string googleAccessToken) {
    std::weak_ptr<int> alive = alive_;
    co_await load();
    if (alive.expired()) {
        throw TaskCancelled();
    }
    const auto epoch = ++epoch_;
    QUrlQuery postBody;
    postBody.addQueryItem(QStringLiteral("id_token"), QString::fromStdString(googleIDToken));
    postBody.addQueryItem(QStringLiteral("access_token"),
                          QString::fromStdString(googleAccessToken));
    postBody.addQueryItem(QStringLiteral("providerId"), QStringLiteral("google.com"));
    const auto body = json::serialize(json::object{
        {"postBody", postBody.toString(QUrl::FullyEncoded).toStdString()},
        {"requestUri", "http://127.0.0.1"},
        {"returnSecureToken", true},
        {"returnIdpCredential", true},
    });
    const auto response =
        co_await post(withPath(options_.identityToolkitURL,
                               QStringLiteral("/v1/accounts:signInWithIdp"), options_.apiKey),
                      body);
    const int status = response.first;
    const std::string& answer = response.second;
    if (alive.expired() || epoch != epoch_) {
        throw TaskCancelled();
    }
    json::error_code ec;
    const auto doc = json::parse(answer, ec);
    if (status < 200 || status >= 300 || ec || !doc.is_object()) {
        throw FirebaseAuthError("The sign-in with the identity provider failed (" +
                                providerMessage(answer) + ").");
    }
    const auto& o = doc.as_object();
    auto uid = stringAt(o, "localId");
    auto idToken = stringAt(o, "idToken");
    auto refresh = stringAt(o, "refreshToken");
    if (!uid || !idToken || !refresh) {
        throw FirebaseAuthError("The identity provider's answer lacks the user or its tokens.");
    }
    Stored s;
    s.user.uid = *uid;
    s.user.email = stringAt(o, "email");
    s.user.displayName = stringAt(o, "displayName");
    s.user.photoURL = stringAt(o, "photoUrl");
    s.refreshToken = *refresh;
    // The account's creation date comes from a look-up; without it the user simply has none.
    const QUrl lookupURL = withPath(options_.identityToolkitURL,
                                    QStringLiteral("/v1/accounts:lookup"), options_.apiKey);
    const std::string lookupBody = lookupRequest(*idToken);
    const auto lookup = co_await post(lookupURL, lookupBody);
    if (alive.expired() || epoch != epoch_) {
        throw TaskCancelled();
    }
    if (lookup.first >= 200 && lookup.first < 300) {
        s.user.createdAt = createdAtOf(lookup.second);
    }
    co_await store(s);
    if (alive.expired() || epoch != epoch_) {
        throw TaskCancelled();
    }
    stored_ = s;
    user_ = s.user;
    setToken(*idToken, secondsAt(o, "expiresIn"));
    notify();
    co_return s.user;
}

AppTask<void> FirebaseAuthClient::signOut() {
    std::weak_ptr<int> alive = alive_;
    co_await load();
    if (alive.expired()) {
        throw TaskCancelled();
    }
    ++epoch_;
    const bool hadUser = user_.has_value();
    stored_.reset();
    user_.reset();
    idToken_.clear();
    co_await keychain_.remove(keychain_.service(), keychainAccount);
    if (alive.expired()) {
        throw TaskCancelled();
    }
    if (hadUser) {
        notify();
    }
}

AppTask<IDTokenResult> FirebaseAuthClient::idTokenResult(std::string uid, bool forceRefresh) {
    std::weak_ptr<int> alive = alive_;
    co_await load();
    if (alive.expired()) {
        throw TaskCancelled();
    }
    if (!stored_ || stored_->user.uid != uid) {
        throw AuthenticationError::signedOut();
    }
    if (!forceRefresh && !idToken_.empty() && clock_.now() + refreshMargin < expiresAt_) {
        co_return IDTokenResult{idToken_, claimsOf(idToken_)};
    }
    const auto epoch = epoch_;
    const auto body = json::serialize(json::object{
        {"grant_type", "refresh_token"},
        {"refresh_token", stored_->refreshToken},
    });
    const auto response = co_await post(
        withPath(options_.secureTokenURL, QStringLiteral("/v1/token"), options_.apiKey), body);
    const int status = response.first;
    const std::string& answer = response.second;
    // A reply for a user who has since signed out, or been replaced, is dropped.
    if (alive.expired() || epoch != epoch_ || !stored_ || stored_->user.uid != uid) {
        throw TaskCancelled();
    }
    json::error_code ec;
    const auto doc = json::parse(answer, ec);
    if (status < 200 || status >= 300 || ec || !doc.is_object()) {
        throw FirebaseAuthError("The identity provider did not renew the sign-in (" +
                                providerMessage(answer) + ").");
    }
    const auto& o = doc.as_object();
    auto idToken = stringAt(o, "id_token");
    if (!idToken) {
        throw AuthenticationError::identityMismatch();
    }
    if (auto refresh = stringAt(o, "refresh_token"); refresh && *refresh != stored_->refreshToken) {
        stored_->refreshToken = *refresh;
        co_await store(*stored_);
        if (alive.expired() || epoch != epoch_ || !stored_ || stored_->user.uid != uid) {
            throw TaskCancelled();
        }
    }
    const bool changed = *idToken != idToken_;
    setToken(*idToken, secondsAt(o, "expires_in"));
    if (changed) {
        notify();
    }
    co_return IDTokenResult{idToken_, claimsOf(idToken_)};
}

int FirebaseAuthClient::addIDTokenListener(Listener listener) {
    const int handle = nextListener_++;
    listeners_[handle] = std::move(listener);
    return handle;
}

void FirebaseAuthClient::removeIDTokenListener(int handle) {
    listeners_.erase(handle);
}

} // namespace torvane::identity
