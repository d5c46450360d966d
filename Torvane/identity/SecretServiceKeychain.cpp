#include "Torvane/identity/SecretServiceKeychain.h"

#include "Torvane/identity/SecretServiceCrypto.h"
#include "Torvane/identity/SecretServicePrompt.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace torvane::identity {

namespace {

using Attributes = QMap<QString, QString>;
using Paths = QList<QDBusObjectPath>;

const QString secretsName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString sessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString transferAlgorithm = QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7");
const QString noObject = QStringLiteral("/");

// Items look as QtKeychain, which the app used before, wrote them, so that the items existing
// users have are found, replaced and removed: the service in "server", the account in "user",
// the schema below, the bytes base64-encoded under "type" "base64" (older text items hold their
// UTF-8 under "plaintext"), labelled with the service and sent as text/plain.
const QString schemaAttribute = QStringLiteral("xdg:schema");
const QString schemaName = QStringLiteral("org.qt.keychain");
const QString serviceAttribute = QStringLiteral("server");
const QString accountAttribute = QStringLiteral("user");
const QString typeAttribute = QStringLiteral("type");
const QString base64Type = QStringLiteral("base64");
const QString contentType = QStringLiteral("text/plain");

// The keychain's own codes for what the Secret Service did not do.
constexpr std::int32_t notAvailable = -25291;
constexpr std::int32_t userCanceled = -128;

// Ends a call with `status`; thrown inside a call, answered by it.
struct CallFailed {
    KeychainStatus status;
};

[[noreturn]] void fail(std::int32_t code, std::string text) {
    throw CallFailed{KeychainStatus{code, std::move(text)}};
}

// The end of one call: its answer, or the answer limit passing first, whichever comes first.
// The call's work reads it through activeCall() while it runs.
struct CallEnd {
    std::optional<KeychainBackend::Item> item;
    std::coroutine_handle<> waiter;
    Scheduler* timers = nullptr;
    std::chrono::milliseconds step{0};
    // The answer limit has passed.
    bool givenUp = false;
    // Set while the work waits for the user's answer to a prompt: wakes that wait.
    std::function<void()> stopWaitingForPrompt;
    // The answer limit, called off by the answer.
    Scheduled limit;

    void settle(KeychainBackend::Item answer) {
        if (item) {
            return; // the other way ended it first
        }
        item = std::move(answer);
        limit.cancel();
        if (auto h = std::exchange(waiter, nullptr)) {
            h.resume();
        }
    }
    // The answer limit: a call that waits for the user to unlock the keyring stops waiting and
    // says the keyring is locked; any other answers that it had no answer in time.
    void timeUp() {
        if (item) {
            return;
        }
        givenUp = true;
        if (auto wake = std::exchange(stopWaitingForPrompt, nullptr)) {
            settle({KeychainStatus{KeychainStatus::locked, SecretServiceKeychain::lockedText},
                    std::nullopt});
            wake();
            return;
        }
        settle({KeychainStatus{KeychainStatus::noAnswer, SecretServiceKeychain::noAnswerText},
                std::nullopt});
    }
};

// The call whose work runs now: calls reach the service one at a time.
std::shared_ptr<CallEnd>& activeCall() {
    static std::shared_ptr<CallEnd> call;
    return call;
}

// The answer to one message, or the step limit passing first.
struct StepEnd {
    std::optional<QDBusMessage> reply;
    std::coroutine_handle<> waiter;
    // The step limit, called off by the reply.
    Scheduled limit;

    void settle(QDBusMessage answer) {
        if (reply) {
            return;
        }
        reply = std::move(answer);
        limit.cancel();
        if (auto h = std::exchange(waiter, nullptr)) {
            h.resume();
        }
    }
};

struct StepEndAwaiter {
    std::shared_ptr<StepEnd> end;

    bool await_ready() const noexcept { return end->reply.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { end->waiter = h; }
    QDBusMessage await_resume() { return std::move(*end->reply); }
};

void registerTypes() {
    static std::once_flag once;
    std::call_once(once, [] { qDBusRegisterMetaType<Attributes>(); });
}

QDBusMessage method(const QString& path, const QString& interface, const QString& name,
                    const QVariantList& arguments) {
    auto call = QDBusMessage::createMethodCall(secretsName, path, interface, name);
    call.setArguments(arguments);
    return call;
}

// The service's own description of an error; never holds a secret.
[[noreturn]] void failWith(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")) {
        fail(notAvailable, "No keyring (Secret Service) is running on this desktop.");
    }
    const QString text = reply.errorMessage().isEmpty() ? name : reply.errorMessage();
    fail(notAvailable, "The keyring refused the request: " + text.toStdString());
}

// Sends one call and awaits its reply or error, without blocking, for the step limit at most:
// a service that leaves a message unanswered longer has hung, and the call ends as one that had
// no answer in time.
AppTask<QDBusMessage> send(QDBusMessage call) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fail(notAvailable, "There is no session bus to reach the keyring on.");
    }
    const auto active = activeCall();
    const auto step = active ? active->step : SecretServiceKeychain::stepLimit;
    auto end = std::make_shared<StepEnd>();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, int(step.count())));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [end](QDBusPendingCallWatcher* finished) {
                         end->settle(finished->reply());
                         finished->deleteLater();
                     });
    if (active && active->timers) {
        end->limit = active->timers->after(step, [end, call] {
            end->settle(call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                                              QStringLiteral("no answer in time")));
        });
    }
    // A named awaiter: GCC 12 mishandles brace-initialised temporaries inside co_await.
    StepEndAwaiter answered{end};
    const QDBusMessage reply = co_await answered;
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")) {
        fail(KeychainStatus::noAnswer, SecretServiceKeychain::noAnswerText);
    }
    co_return reply;
}

// The reply; an error ends the call.
AppTask<QDBusMessage> ask(QDBusMessage call) {
    auto sent = send(std::move(call));
    QDBusMessage reply = co_await sent;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        failWith(reply);
    }
    co_return reply;
}

template <class T>
T argument(const QDBusMessage& reply, int i) {
    if (reply.arguments().size() <= i) {
        fail(notAvailable, "The keyring sent an answer this app does not understand.");
    }
    const QVariant value = reply.arguments().at(i);
    if constexpr (std::is_same_v<T, Paths>) {
        return qdbus_cast<Paths>(value);
    } else {
        return value.value<T>();
    }
}

bool isObject(const QDBusObjectPath& path) {
    return !path.path().isEmpty() && path.path() != noObject;
}

// Shows the service's prompt and awaits the user's answer: its result, or a failure when the
// user dismissed it. The user may take their time, but not longer than the call's answer
// limit: then the call ends as locked, and this work stops here, so that nothing it was about
// to do happens after a late answer. The prompt itself stays up; the user's answer unlocks the
// keyring for the calls that come later.
AppTask<QDBusVariant> followPrompt(QString owner, QDBusObjectPath path) {
    const auto active = activeCall();
    if (active && active->givenUp) {
        // Its caller has gone on already: no prompt for a call nobody waits for.
        fail(KeychainStatus::locked, SecretServiceKeychain::lockedText);
    }
    auto end = std::make_unique<secretservice::PromptEnd>();
    // Subscribed through the service's unique name: only the service itself can end the prompt,
    // and no name lookup holds up the thread.
    if (!QDBusConnection::sessionBus().connect(owner, path.path(), promptInterface,
                                               QStringLiteral("Completed"), end.get(),
                                               SLOT(completed(bool, QDBusVariant)))) {
        fail(notAvailable, "The keyring's prompt could not be followed.");
    }
    if (active) {
        active->stopWaitingForPrompt = [prompt = QPointer<secretservice::PromptEnd>(end.get())] {
            if (prompt) {
                prompt->stopWaiting();
            }
        };
    }
    struct Unhook {
        std::shared_ptr<CallEnd> call;
        ~Unhook() {
            if (call) {
                call->stopWaitingForPrompt = nullptr;
            }
        }
    } unhook{active};
    auto shown = ask(method(path.path(), promptInterface, QStringLiteral("Prompt"), {QString()}));
    co_await shown;
    secretservice::PromptEndAwaiter answered{end.get()};
    const auto result = co_await answered;
    if (result.stoppedWaiting) {
        fail(KeychainStatus::locked, SecretServiceKeychain::lockedText);
    }
    if (result.dismissed) {
        fail(userCanceled, "The keyring's prompt was dismissed.");
    }
    co_return result.value;
}

// The prompt a call answered at `index` of its reply, followed when there is one: the prompt's
// result once the user has answered, or none when the call needed no prompt.
AppTask<std::optional<QDBusVariant>> promptIn(QDBusMessage reply, int index) {
    const auto prompt = argument<QDBusObjectPath>(reply, index);
    if (!isObject(prompt)) {
        co_return std::nullopt;
    }
    auto followed = followPrompt(reply.service(), prompt);
    co_return co_await followed;
}

// `objects` unlocked, after the user's answer where the service asks for one.
AppTask<Paths> unlock(Paths objects) {
    auto asked = ask(method(servicePath, serviceInterface, QStringLiteral("Unlock"),
                            {QVariant::fromValue(objects)}));
    const auto reply = co_await asked;
    Paths unlocked = argument<Paths>(reply, 0);
    auto followed = promptIn(reply, 1);
    if (const auto result = co_await followed) {
        unlocked += qdbus_cast<Paths>(result->variant());
    }
    co_return unlocked;
}

// The default collection, unlocked; made, as other Secret Service clients do, when the desktop
// has none yet.
AppTask<QDBusObjectPath> defaultCollection() {
    auto aliased = ask(method(servicePath, serviceInterface, QStringLiteral("ReadAlias"),
                              {QStringLiteral("default")}));
    const auto alias = co_await aliased;
    auto collection = argument<QDBusObjectPath>(alias, 0);
    if (!isObject(collection)) {
        QVariantMap properties{
            {collectionInterface + QStringLiteral(".Label"), QStringLiteral("Login")}};
        auto made = ask(method(servicePath, serviceInterface, QStringLiteral("CreateCollection"),
                               {properties, QStringLiteral("default")}));
        const auto reply = co_await made;
        collection = argument<QDBusObjectPath>(reply, 0);
        auto followed = promptIn(reply, 1);
        if (const auto result = co_await followed) {
            collection = result->variant().value<QDBusObjectPath>();
        }
        if (!isObject(collection)) {
            fail(notAvailable, "The keyring did not make a default collection.");
        }
    }
    auto unlocking = unlock({collection});
    const Paths unlocked = co_await unlocking;
    if (!unlocked.contains(collection)) {
        fail(notAvailable, "The keyring's default collection stayed locked.");
    }
    co_return collection;
}

Attributes lookupAttributes(const KeychainQuery& query) {
    return {{schemaAttribute, schemaName},
            {serviceAttribute, QString::fromStdString(query.service)},
            {accountAttribute, QString::fromStdString(query.account)}};
}

// The query's items, unlocked: all of them, or one when `one` (then no prompt is shown when an
// unlocked one is there).
AppTask<Paths> findItems(KeychainQuery query, bool one) {
    auto searched = ask(method(servicePath, serviceInterface, QStringLiteral("SearchItems"),
                               {QVariant::fromValue(lookupAttributes(query))}));
    const auto reply = co_await searched;
    Paths items = argument<Paths>(reply, 0);
    const Paths locked = argument<Paths>(reply, 1);
    if (!locked.isEmpty() && !(one && !items.isEmpty())) {
        auto unlocking = unlock(locked);
        const Paths unlocked = co_await unlocking;
        items += unlocked;
    }
    co_return items;
}

// A session whose secrets travel encrypted under a key agreed with the service.
struct Session {
    QDBusObjectPath path;
    QByteArray key;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (isObject(path)) {
            // Its answer changes nothing.
            QDBusConnection::sessionBus().send(
                method(path.path(), sessionInterface, QStringLiteral("Close"), {}));
        }
        std::fill(key.begin(), key.end(), '\0');
    }
};

AppTask<std::shared_ptr<Session>> openSession() {
    const secretservice::TransferKeys keys;
    auto opened =
        send(method(servicePath, serviceInterface, QStringLiteral("OpenSession"),
                    {transferAlgorithm, QVariant::fromValue(QDBusVariant(keys.publicKey()))}));
    const QDBusMessage reply = co_await opened;
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NotSupported")) {
        // Never a fallback to sending secrets in the clear.
        fail(notAvailable, "The keyring does not offer encrypted transfer of secrets, so none is "
                           "sent to it.");
    }
    if (reply.type() != QDBusMessage::ReplyMessage) {
        failWith(reply);
    }
    auto session = std::make_shared<Session>();
    session->path = argument<QDBusObjectPath>(reply, 1);
    const auto output = argument<QDBusVariant>(reply, 0).variant().toByteArray();
    if (!isObject(session->path)) {
        fail(notAvailable, "The keyring did not open a session.");
    }
    auto key = keys.sharedKey(output);
    if (!key) {
        fail(notAvailable, "The keyring sent an invalid session key.");
    }
    session->key = std::move(*key);
    co_return session;
}

AppTask<Attributes> attributesOf(QDBusObjectPath item) {
    auto asked = ask(method(item.path(), propertiesInterface, QStringLiteral("Get"),
                            {itemInterface, QStringLiteral("Attributes")}));
    const auto reply = co_await asked;
    const auto value = argument<QDBusVariant>(reply, 0).variant();
    Attributes attributes;
    if (value.canConvert<QDBusArgument>()) {
        value.value<QDBusArgument>() >> attributes;
    }
    co_return attributes;
}

AppTask<void> deleteItem(QDBusObjectPath item) {
    auto asked = ask(method(item.path(), itemInterface, QStringLiteral("Delete"), {}));
    const auto reply = co_await asked;
    auto followed = promptIn(reply, 0);
    co_await followed;
}

AppTask<KeychainBackend::Item> readItem(KeychainQuery query) {
    auto found = findItems(query, true);
    const Paths items = co_await found;
    if (items.isEmpty()) {
        co_return KeychainBackend::Item{KeychainStatus{KeychainStatus::itemNotFound, {}},
                                        std::nullopt};
    }
    auto opening = openSession();
    const auto session = co_await opening;
    auto asked = ask(method(items.front().path(), itemInterface, QStringLiteral("GetSecret"),
                            {QVariant::fromValue(session->path)}));
    const auto reply = co_await asked;
    QDBusObjectPath secretSession;
    QByteArray iv;
    QByteArray sealed;
    QString type;
    {
        const auto secret = argument<QDBusArgument>(reply, 0);
        secret.beginStructure();
        secret >> secretSession >> iv >> sealed >> type;
        secret.endStructure();
    }
    auto plain = secretservice::open(session->key, iv, sealed);
    if (!plain) {
        fail(notAvailable, "The keyring sent a secret that could not be decrypted.");
    }
    auto described = attributesOf(items.front());
    const Attributes attributes = co_await described;
    if (attributes.value(typeAttribute) != base64Type) {
        co_return KeychainBackend::Item{KeychainStatus{}, std::move(*plain)};
    }
    auto decoded = QByteArray::fromBase64Encoding(*plain, QByteArray::AbortOnBase64DecodingErrors);
    std::fill(plain->begin(), plain->end(), '\0');
    if (!decoded) {
        fail(notAvailable, "The keyring's item is not in the form this app writes.");
    }
    co_return KeychainBackend::Item{KeychainStatus{}, std::move(*decoded)};
}

// Stores the item's bytes, whether or not it exists, then removes any other form of it (a text
// item of before), so that one item is left.
AppTask<KeychainBackend::Item> writeItem(KeychainQuery query, QByteArray data) {
    auto collecting = defaultCollection();
    const auto collection = co_await collecting;
    auto found = findItems(query, false);
    const Paths before = co_await found;
    auto opening = openSession();
    const auto session = co_await opening;

    QByteArray encoded = data.toBase64();
    const auto sealed = secretservice::seal(session->key, encoded);
    std::fill(encoded.begin(), encoded.end(), '\0');
    QDBusArgument secret;
    secret.beginStructure();
    secret << session->path << sealed.iv << sealed.cipherText << contentType;
    secret.endStructure();
    Attributes attributes = lookupAttributes(query);
    attributes.insert(typeAttribute, base64Type);
    const QVariantMap properties{
        {itemInterface + QStringLiteral(".Label"), QString::fromStdString(query.service)},
        {itemInterface + QStringLiteral(".Attributes"), QVariant::fromValue(attributes)}};
    auto created = ask(method(collection.path(), collectionInterface, QStringLiteral("CreateItem"),
                              {properties, QVariant::fromValue(secret), true}));
    const auto reply = co_await created;
    auto item = argument<QDBusObjectPath>(reply, 0);
    auto followed = promptIn(reply, 1);
    if (const auto result = co_await followed) {
        item = result->variant().value<QDBusObjectPath>();
    }
    for (const auto& other : before) {
        if (other != item) {
            auto deleting = deleteItem(other);
            co_await deleting;
        }
    }
    co_return KeychainBackend::Item{KeychainStatus{}, std::nullopt};
}

AppTask<KeychainBackend::Item> eraseItem(KeychainQuery query) {
    auto found = findItems(query, false);
    const Paths items = co_await found;
    if (items.isEmpty()) {
        co_return KeychainBackend::Item{KeychainStatus{KeychainStatus::itemNotFound, {}},
                                        std::nullopt};
    }
    for (const auto& item : items) {
        auto deleting = deleteItem(item);
        co_await deleting;
    }
    co_return KeychainBackend::Item{KeychainStatus{}, std::nullopt};
}

struct CallEndAwaiter {
    std::shared_ptr<CallEnd> end;

    bool await_ready() const noexcept { return end->item.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { end->waiter = h; }
    KeychainBackend::Item await_resume() { return std::move(*end->item); }
};

// Calls reach the service one at a time, in the order they were made: a read made after a
// write that was given up on then shows what that write did.
struct CallQueue {
    bool busy = false;
    std::deque<std::function<void()>> waiting;

    void enter(std::function<void()> start) {
        if (busy) {
            waiting.push_back(std::move(start));
            return;
        }
        busy = true;
        start();
    }
    void leave() {
        if (waiting.empty()) {
            busy = false;
            return;
        }
        auto next = std::move(waiting.front());
        waiting.pop_front();
        next();
    }
};

CallQueue& callQueue() {
    static CallQueue queue;
    return queue;
}

// Runs a call to its end, also when it was given up on: the service may still do what it was
// asked, and its answer is then dropped.
AppTask<void> settleWhenDone(AppTask<KeychainBackend::Item> work, std::shared_ptr<CallEnd> end) {
    KeychainBackend::Item answer;
    try {
        answer = co_await work;
    } catch (const CallFailed& failed) {
        answer = {failed.status, std::nullopt};
    } catch (const std::exception& e) {
        answer = {KeychainStatus{notAvailable, e.what()}, std::nullopt};
    }
    // Resumed from the event loop, never inside the bus's dispatch: the awaiting code may start
    // the next call at once.
    QTimer::singleShot(0, [end, answer = std::move(answer)]() mutable {
        end->settle(std::move(answer));
        if (activeCall() == end) {
            activeCall().reset();
        }
        callQueue().leave();
    });
}

using Work = std::function<AppTask<KeychainBackend::Item>()>;

// Starts a call in its turn and awaits its end, or the answer limit (which runs from now).
AppTask<KeychainBackend::Item> run(Work work, Scheduler& timers, std::chrono::milliseconds limit,
                                   std::chrono::milliseconds step) {
    auto end = std::make_shared<CallEnd>();
    end->timers = &timers;
    end->step = step;
    end->limit = timers.after(limit, [end] { end->timeUp(); });
    callQueue().enter([work = std::move(work), end] {
        activeCall() = end;
        settleWhenDone(work(), end);
    });
    // A named awaiter: GCC 12 mishandles brace-initialised temporaries inside co_await.
    CallEndAwaiter awaiter{end};
    co_return co_await awaiter;
}

} // namespace

void secretservice::PromptEnd::completed(bool dismissed, const QDBusVariant& value) {
    if (result) {
        return;
    }
    result = Result{dismissed, false, value};
    QTimer::singleShot(0, this, [this] {
        if (auto h = std::exchange(waiter, nullptr)) {
            h.resume();
        }
    });
}

void secretservice::PromptEnd::stopWaiting() {
    if (result) {
        return;
    }
    result = Result{false, true, {}};
    QTimer::singleShot(0, this, [this] {
        if (auto h = std::exchange(waiter, nullptr)) {
            h.resume();
        }
    });
}

SecretServiceKeychain::SecretServiceKeychain(Scheduler& timers, std::chrono::milliseconds limit,
                                             std::chrono::milliseconds step)
    : timers_(timers)
    , limit_(limit)
    , step_(step) {
    registerTypes();
}

AppTask<KeychainBackend::Item> SecretServiceKeychain::copyMatching(KeychainQuery query) {
    return run([query = std::move(query)] { return readItem(query); }, timers_, limit_, step_);
}

AppTask<KeychainStatus> SecretServiceKeychain::write(KeychainQuery query, QByteArray data) {
    auto written =
        run([query = std::move(query), data = std::move(data)] { return writeItem(query, data); },
            timers_, limit_, step_);
    const auto item = co_await written;
    co_return item.first;
}

AppTask<KeychainStatus> SecretServiceKeychain::add(KeychainQuery query, QByteArray data) {
    const auto existing = co_await copyMatching(query);
    if (existing.first.ok()) {
        co_return KeychainStatus{KeychainStatus::duplicateItem, {}};
    }
    if (existing.first.code != KeychainStatus::itemNotFound) {
        co_return existing.first;
    }
    co_return co_await write(std::move(query), std::move(data));
}

AppTask<KeychainStatus> SecretServiceKeychain::update(KeychainQuery query, QByteArray data) {
    const auto existing = co_await copyMatching(query);
    if (!existing.first.ok()) {
        co_return existing.first;
    }
    co_return co_await write(std::move(query), std::move(data));
}

AppTask<KeychainStatus> SecretServiceKeychain::remove(KeychainQuery query) {
    auto removed =
        run([query = std::move(query)] { return eraseItem(query); }, timers_, limit_, step_);
    const auto item = co_await removed;
    co_return item.first;
}

SecretServiceKeychain& SecretServiceKeychain::shared() {
    static SecretServiceKeychain keychain;
    return keychain;
}

} // namespace torvane::identity
