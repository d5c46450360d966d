#pragma once
// The identity provider and Google's OAuth endpoints, faked on 127.0.0.1: an authorization page
// that redirects back to the app with a code, a token endpoint that checks PKCE, the provider's
// sign-in, lookup and token-refresh endpoints. Tests set the user and whether the user's tokens
// grant access.

#include "tests/Torvane/identity/LoopbackHttpServer.h"

#include <QCryptographicHash>
#include <QMap>
#include <QUrl>
#include <QUrlQuery>
#include <boost/json.hpp>
#include <optional>
#include <string>

namespace torvane::identity::test {

inline QByteArray b64(const QByteArray& raw) {
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// An unsigned ID token with the given claims (the app never checks the signature).
inline std::string jwt(const boost::json::object& claims) {
    return (b64(R"({"alg":"none"})") + "." +
            b64(QByteArray::fromStdString(boost::json::serialize(claims))) + ".sig")
        .toStdString();
}

class FakeProvider {
public:
    FakeProvider() {
        server.answer = [this](const LoopbackHttpServer::Request& r) { return handle(r); };
    }

    std::optional<LoopbackHttpServer::Answer> handle(const LoopbackHttpServer::Request& r) {
        const QUrl url(QString::fromLatin1(r.target));
        const QUrlQuery q(url);
        if (url.path() == "/o/oauth2/v2/auth") {
            authorizationQuery = q;
            challenge = q.queryItemValue("code_challenge");
            const QString state = stateOverride.value_or(q.queryItemValue("state"));
            // The code travels percent-encoded, as the provider's own redirect writes it.
            const QString answer =
                redirectError ? "?error=" + *redirectError
                              : "?code=" + QString::fromLatin1(QUrl::toPercentEncoding(issuedCode));
            server.location =
                (q.queryItemValue("redirect_uri", QUrl::FullyDecoded) + answer + "&state=" + state)
                    .toLatin1();
            return LoopbackHttpServer::Answer{302, ""};
        }
        if (url.path() == "/token") {
            const auto form = formFields(r.body);
            const auto verifier = form.value("code_verifier").toLatin1();
            redeemedCode = form.value("code");
            if (redeemedCode != issuedCode ||
                b64(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)) !=
                    challenge.toLatin1()) {
                return LoopbackHttpServer::Answer{400, R"({"error":"invalid_grant"})"};
            }
            pkceChecked = true;
            if (googleTokens) {
                return LoopbackHttpServer::Answer{200, *googleTokens};
            }
            // Google's ID token carries the request's nonce back.
            const std::string nonce = authorizationQuery.queryItemValue("nonce").toStdString();
            return LoopbackHttpServer::Answer{
                200, QByteArray::fromStdString(boost::json::serialize(boost::json::object{
                         {"access_token", "g-access"},
                         {"id_token", jwt({{"sub", "g-user"}, {"nonce", nonce}})},
                         {"token_type", "Bearer"},
                         {"expires_in", 3600}}))};
        }
        if (url.path() == "/v1/accounts:signInWithIdp") {
            if (q.queryItemValue("key") != "the-api-key") {
                return LoopbackHttpServer::Answer{400,
                                                  R"({"error":{"message":"API_KEY_INVALID"}})"};
            }
            return LoopbackHttpServer::Answer{
                200, QByteArray::fromStdString(boost::json::serialize(
                         boost::json::object{{"localId", user},
                                             {"idToken", jwt({{"sub", user}, {"access", access}})},
                                             {"refreshToken", "refresh-" + user},
                                             {"expiresIn", "3600"},
                                             {"email", user + "@example.com"},
                                             {"displayName", "Ada"}}))};
        }
        if (url.path() == "/v1/accounts:lookup") {
            return LoopbackHttpServer::Answer{
                200, R"({"users":[{"localId":"x","createdAt":"1714564800000"}]})"};
        }
        if (url.path() == "/v1/token") {
            ++refreshes;
            if (holdRefreshes > 0) {
                --holdRefreshes;
                return std::nullopt;
            }
            return LoopbackHttpServer::Answer{200, refreshAnswer(user, access)};
        }
        return LoopbackHttpServer::Answer{404, "{}"};
    }

    // The fields of an application/x-www-form-urlencoded body, decoded as a token endpoint
    // decodes them: "+" is a blank, and each %XX one byte.
    static QMap<QString, QString> formFields(const QByteArray& body) {
        QMap<QString, QString> fields;
        for (const auto& pair : body.split('&')) {
            const auto equals = pair.indexOf('=');
            auto decode = [](QByteArray text) {
                return QString::fromUtf8(QByteArray::fromPercentEncoding(text.replace('+', ' ')));
            };
            fields.insert(decode(pair.left(equals)),
                          equals < 0 ? QString() : decode(pair.mid(equals + 1)));
        }
        return fields;
    }

    QByteArray refreshAnswer(const std::string& uid, bool grant) {
        return QByteArray::fromStdString(boost::json::serialize(boost::json::object{
            {"id_token", jwt({{"sub", uid}, {"access", grant}, {"n", ++issued}})},
            {"refresh_token", "refresh-" + uid},
            {"expires_in", "3600"},
            {"user_id", uid}}));
    }

    LoopbackHttpServer server;
    std::string user = "u1";
    bool access = true;
    // How many of the next refreshes are held back until the test releases them.
    int holdRefreshes = 0;
    int refreshes = 0;
    int issued = 0;
    bool pkceChecked = false;
    // The authorization code the provider issues, and the one the app redeemed.
    QString issuedCode = "the-code";
    QString redeemedCode;
    QString challenge;
    QUrlQuery authorizationQuery;
    std::optional<QString> stateOverride;
    std::optional<QString> redirectError;
    // The token endpoint's answer instead of Google's own (tokens for the request's nonce).
    std::optional<QByteArray> googleTokens;
};

} // namespace torvane::identity::test
