// Backend requests made through the runtime host, and the invite, waitlist and access
// operations built on them.

#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/session/AppSessionError.h"
#include "Torvane/session/SessionSupport.h"

#include <QPointer>
#include <QString>
#include <QTextBoundaryFinder>
#include <regex>

namespace torvane::session {

namespace {

using identity::AppTask;
using identity::Properties;

constexpr const char* genericFailure = "Something went wrong. Please try again.";

// At most the first `count` characters (grapheme clusters) of a text.
std::string prefixCharacters(const std::string& text, int count) {
    const QString q = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, q);
    int end = 0;
    for (int i = 0; i < count; ++i) {
        const auto next = finder.toNextBoundary();
        if (next < 0) {
            return text;
        }
        end = static_cast<int>(next);
    }
    return q.left(end).toStdString();
}

// How a failed request is named for analytics: the link's case, or the error's text when that
// reads as a name; "runtime" for anything longer or with other characters.
std::string runtimeErrorName(const std::exception_ptr& error) {
    std::string name;
    try {
        std::rethrow_exception(error);
    } catch (const runtime::RuntimeClientError& e) {
        name = e.errorTypeName();
    } catch (const std::exception& e) {
        name = e.what();
    } catch (...) {
    }
    static const std::regex plain("^[A-Za-z0-9_()-]{1,60}$");
    return std::regex_match(name, plain) ? name : "runtime";
}

} // namespace

AppTask<std::string> AppSession::dataAPI(std::string path,
                                         std::optional<std::map<std::string, std::string>> body,
                                         std::optional<std::string> token) {
    QPointer<AppSession> self(this);
    const double started = deps_.clock->uptime();
    Properties extra;
    // Reports the failure at its stage (a cancelled token fetch excepted) and raises it.
    const auto fail = [&](std::exception_ptr error, const char* stage) {
        if (!isCancellation(error) && self) {
            auto properties = classification(error);
            for (const auto& kv : extra) {
                properties[kv.key()] = kv.value();
            }
            properties["method"] = path;
            properties["stage"] = stage;
            properties["durationMs"] = (deps_.clock->uptime() - started) * 1000.0;
            analytics_.capture("data_api_failed", properties);
        }
        return error;
    };

    auto service = identity_;
    if (!service) {
        std::rethrow_exception(
            fail(std::make_exception_ptr(AppSessionError::missingIdentity()), "setup"));
    }
    if (!device_) {
        std::rethrow_exception(
            fail(std::make_exception_ptr(AppSessionError::missingDevice()), "setup"));
    }
    const std::string deviceID = device_->id;
    if (!token) {
        const auto& session = service->session();
        if (!session) {
            std::rethrow_exception(
                fail(std::make_exception_ptr(AppSessionError::missingIdentity()), "setup"));
        }
        auto fetching = attempt(service->idToken(session->userId));
        auto fetched = co_await fetching;
        if (fetched.error) {
            std::rethrow_exception(fail(fetched.error, "token"));
        }
        if (!self) {
            throw identity::TaskCancelled();
        }
        token = std::move(*fetched.value);
    }

    auto calling = attempt(runtime::RuntimeCalls::dataApiCall(
        *runtime_, runtime::DataAPICall{path, *token, deviceID, std::move(body)}));
    auto called = co_await calling;
    if (!self) {
        throw identity::TaskCancelled();
    }
    if (called.error) {
        extra["runtimeError"] = runtimeErrorName(called.error);
        std::rethrow_exception(
            fail(std::make_exception_ptr(AppSessionError::runtimeCall()), "request"));
    }
    auto& reply = *called.value;
    if (reply.status >= 200 && reply.status <= 299) {
        co_return std::move(reply.body);
    }
    std::optional<std::string> detail;
    try {
        detail = contracts::decodeText<BackendFailure>(reply.body).detail;
    } catch (...) {
        // Not the backend's explanation (an HTML error page, say): the generic text shows.
    }
    extra["hasDetail"] = detail.has_value();
    extra["bodyBytes"] = static_cast<std::int64_t>(reply.body.size());
    extra["contentType"] = prefixCharacters(reply.contentType, 60);
    extra["serverHeader"] = prefixCharacters(reply.server, 60);
    std::rethrow_exception(fail(std::make_exception_ptr(AppSessionError::dataAPI(
                                    detail.value_or(genericFailure), reply.status)),
                                "response"));
}

AppTask<void> AppSession::redeemInvite() {
    QPointer<AppSession> self(this);
    auto check = onboardingAnalytics_->check("invite_redeem");
    std::exception_ptr failure;
    try {
        // Trimmed at both ends: a valid code typed or pasted with a space or a line break
        // around it is still that code. A blank one goes too, and the backend's answer shows.
        const std::string code = QString::fromStdString(inviteCode_).trimmed().toStdString();
        auto redeemed = dataAPI("invites/redeem",
                                std::map<std::string, std::string>{{"code", code}}, std::nullopt);
        co_await redeemed;
        if (!self) {
            co_return;
        }
        // Emptied before the refresh, so that a failing refresh does not send the code again.
        setInviteCode("");
        if (auto service = identity_) {
            auto refreshed = service->refreshAccess();
            co_await refreshed;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (!failure) {
        check("succeeded", {});
        co_return;
    }
    check(isCancellation(failure) ? "cancelled" : "failed", classification(failure));
    std::rethrow_exception(failure);
}

AppTask<void> AppSession::refreshAccess() {
    auto service = identity_;
    if (!service) {
        co_return;
    }
    // A failure shows nothing: the gate stays until a token grants access.
    auto refreshed = attempt(service->refreshAccess());
    co_await refreshed;
}

AppTask<void> AppSession::bumpWaitlist(std::string answer) {
    QPointer<AppSession> self(this);
    auto sending = attempt(
        dataAPI("invites/heard-from",
                std::map<std::string, std::string>{{"answer", std::move(answer)}}, std::nullopt));
    const auto sent = co_await sending;
    if (sent.error && self) {
        auto properties = classification(sent.error);
        properties["workflow"] = "waitlist_bump";
        analytics_.capture("native_failure", properties);
    }
}

AppTask<InviteLink> AppSession::loadInviteLink() {
    auto read = dataAPI("invites", std::nullopt, std::nullopt);
    const std::string bytes = co_await read;
    co_return contracts::decodeText<InviteLink>(bytes);
}

} // namespace torvane::session
