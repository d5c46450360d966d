#include "tests/Torvane/identity/StandInSecretService.h"

#include "Torvane/identity/SecretServiceCrypto.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMetaObject>

namespace torvane::identity::test {

namespace {

const QString secretsName = QStringLiteral("org.freedesktop.secrets");
const QString root = QStringLiteral("/org/freedesktop/secrets");
const QString collection = QStringLiteral("/org/freedesktop/secrets/collection/login");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString noObject = QStringLiteral("/");

using Paths = QList<QDBusObjectPath>;

Paths pathsOf(const std::vector<QString>& paths) {
    Paths out;
    for (const auto& p : paths) {
        out << QDBusObjectPath(p);
    }
    return out;
}

QVariant variantOf(const QVariant& inner) {
    return QVariant::fromValue(QDBusVariant(inner));
}

} // namespace

StandInSecretService::StandInSecretService(QDBusConnection bus)
    : bus_(std::move(bus)) {
    qDBusRegisterMetaType<Attributes>();
    bus_.registerVirtualObject(root, this, QDBusConnection::SubPath);
    bus_.registerService(secretsName);
}

StandInSecretService::~StandInSecretService() {
    bus_.unregisterService(secretsName);
    bus_.unregisterObject(root, QDBusConnection::UnregisterTree);
}

std::size_t StandInSecretService::count(const std::string& method) const {
    return std::size_t(std::count(received_.begin(), received_.end(), method));
}

QString StandInSecretService::introspect(const QString&) const {
    return {};
}

bool StandInSecretService::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    message.setDelayedReply(true);
    // Handled from this object's event loop, whichever thread the bus delivered it on.
    QMetaObject::invokeMethod(
        this, [this, message] { handle(message); }, Qt::QueuedConnection);
    return true;
}

void StandInSecretService::handle(const QDBusMessage& message) {
    received_.push_back(message.member().toStdString());
    if (holdCalls) {
        held_.push_back([this, message] { answer(message); });
        return;
    }
    answer(message);
}

void StandInSecretService::answerHeldCalls() {
    for (auto& call : std::exchange(held_, {})) {
        call();
    }
}

void StandInSecretService::answer(const QDBusMessage& message) {
    bus_.send(reply(message));
}

QDBusMessage StandInSecretService::prompt(const QDBusMessage& message,
                                          std::vector<QString> unlocking) {
    const QString path = root + QStringLiteral("/prompt/p") + QString::number(next_++);
    made_[path] = std::move(unlocking);
    return message.createReply(
        {QVariant::fromValue(Paths{}), QVariant::fromValue(QDBusObjectPath(path))});
}

void StandInSecretService::endPrompt(const QString& path, bool dismissed) {
    auto it = open_.find(path);
    if (it == open_.end()) {
        return;
    }
    const auto unlocking = it->second;
    open_.erase(it);
    if (!dismissed) {
        locked = false;
    }
    auto signal = QDBusMessage::createSignal(path, promptInterface, QStringLiteral("Completed"));
    signal.setArguments(
        {dismissed, variantOf(QVariant::fromValue(dismissed ? Paths{} : pathsOf(unlocking)))});
    bus_.send(signal);
}

void StandInSecretService::answerPrompts(bool dismissed) {
    std::vector<QString> paths;
    for (const auto& [path, unlocking] : open_) {
        paths.push_back(path);
    }
    for (const auto& path : paths) {
        endPrompt(path, dismissed);
    }
}

std::map<std::string, QByteArray> StandInSecretService::secrets() const {
    std::map<std::string, QByteArray> out;
    for (const auto& item : items_) {
        out[item.attributes.value(QStringLiteral("user")).toStdString()] = item.secret;
    }
    return out;
}

QDBusMessage StandInSecretService::reply(const QDBusMessage& message) {
    const QString member = message.member();
    const QString path = message.path();
    const QVariantList args = message.arguments();
    const auto refuse = [&](const char* name, const QString& text) {
        return message.createErrorReply(QString::fromLatin1(name), text);
    };

    if (path == root && member == QLatin1String("OpenSession")) {
        if (args.value(0).toString() != QLatin1String("dh-ietf1024-sha256-aes128-cbc-pkcs7")) {
            return refuse("org.freedesktop.DBus.Error.NotSupported", QStringLiteral("plain only"));
        }
        const secretservice::TransferKeys keys;
        const auto key =
            keys.sharedKey(args.value(1).value<QDBusVariant>().variant().toByteArray());
        if (!key) {
            return refuse("org.freedesktop.DBus.Error.InvalidArgs", QStringLiteral("bad key"));
        }
        const QString session = root + QStringLiteral("/session/s") + QString::number(next_++);
        sessions_[session] = *key;
        return message.createReply(
            {variantOf(keys.publicKey()), QVariant::fromValue(QDBusObjectPath(session))});
    }
    if (path == root && member == QLatin1String("ReadAlias")) {
        return message.createReply({QVariant::fromValue(QDBusObjectPath(
            args.value(0).toString() == QLatin1String("default") ? collection : noObject))});
    }
    if (path == root && member == QLatin1String("SearchItems")) {
        Attributes wanted;
        args.value(0).value<QDBusArgument>() >> wanted;
        std::vector<QString> found;
        for (const auto& item : items_) {
            bool matches = true;
            for (auto it = wanted.begin(); it != wanted.end(); ++it) {
                matches = matches && item.attributes.value(it.key()) == it.value();
            }
            if (matches) {
                found.push_back(item.path);
            }
        }
        const Paths none;
        return message.createReply({QVariant::fromValue(locked ? none : pathsOf(found)),
                                    QVariant::fromValue(locked ? pathsOf(found) : none)});
    }
    if (path == root && member == QLatin1String("Unlock")) {
        std::vector<QString> objects;
        for (const auto& p : qdbus_cast<Paths>(args.value(0))) {
            objects.push_back(p.path());
        }
        if (locked) {
            return prompt(message, std::move(objects));
        }
        return message.createReply({QVariant::fromValue(pathsOf(objects)),
                                    QVariant::fromValue(QDBusObjectPath(noObject))});
    }
    if (member == QLatin1String("Prompt") && made_.count(path)) {
        open_[path] = made_[path];
        made_.erase(path);
        const auto shown = message.createReply();
        if (prompts != Prompts::leaveOpen) {
            // The user's answer comes after the prompt was shown.
            const bool dismissed = prompts == Prompts::dismiss;
            QMetaObject::invokeMethod(
                this, [this, path, dismissed] { endPrompt(path, dismissed); },
                Qt::QueuedConnection);
        }
        return shown;
    }
    if (path == collection && member == QLatin1String("CreateItem")) {
        if (locked) {
            return refuse("org.freedesktop.Secret.Error.IsLocked", QStringLiteral("locked"));
        }
        const auto properties = qdbus_cast<QVariantMap>(args.value(0));
        Item item;
        properties.value(itemInterface + QStringLiteral(".Attributes")).value<QDBusArgument>() >>
            item.attributes;
        item.label = properties.value(itemInterface + QStringLiteral(".Label")).toString();
        QDBusObjectPath session;
        QByteArray iv;
        QByteArray sealed;
        {
            const auto secret = args.value(1).value<QDBusArgument>();
            secret.beginStructure();
            secret >> session >> iv >> sealed >> item.contentType;
            secret.endStructure();
        }
        const auto key = sessions_.find(session.path());
        const auto plain =
            key == sessions_.end() ? std::nullopt : secretservice::open(key->second, iv, sealed);
        if (!plain) {
            return refuse("org.freedesktop.Secret.Error.NoSession", QStringLiteral("no session"));
        }
        item.secret = *plain;
        // Asked to replace: an item of the same attributes is updated where it is, as a keyring
        // does, and keeps its path.
        const auto same = std::find_if(items_.begin(), items_.end(), [&](const Item& other) {
            return other.attributes == item.attributes;
        });
        if (same != items_.end()) {
            item.path = same->path;
            *same = item;
        } else {
            item.path = collection + QStringLiteral("/i") + QString::number(next_++);
            items_.push_back(item);
        }
        return message.createReply({QVariant::fromValue(QDBusObjectPath(item.path)),
                                    QVariant::fromValue(QDBusObjectPath(noObject))});
    }
    const auto item =
        std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.path == path; });
    if (item != items_.end() && member == QLatin1String("GetSecret")) {
        if (locked) {
            return refuse("org.freedesktop.Secret.Error.IsLocked", QStringLiteral("locked"));
        }
        const auto session = args.value(0).value<QDBusObjectPath>().path();
        const auto key = sessions_.find(session);
        if (key == sessions_.end()) {
            return refuse("org.freedesktop.Secret.Error.NoSession", QStringLiteral("no session"));
        }
        const auto sealed = secretservice::seal(key->second, item->secret);
        QDBusArgument secret;
        secret.beginStructure();
        secret << QDBusObjectPath(session) << sealed.iv << sealed.cipherText << item->contentType;
        secret.endStructure();
        return message.createReply({QVariant::fromValue(secret)});
    }
    if (item != items_.end() && member == QLatin1String("Delete")) {
        items_.erase(item);
        return message.createReply({QVariant::fromValue(QDBusObjectPath(noObject))});
    }
    if (item != items_.end() && member == QLatin1String("Get") &&
        message.interface() == propertiesInterface) {
        if (args.value(1).toString() == QLatin1String("Attributes")) {
            return message.createReply({variantOf(QVariant::fromValue(item->attributes))});
        }
        return message.createReply({variantOf(item->label)});
    }
    if (member == QLatin1String("Close")) {
        sessions_.erase(path);
        return message.createReply();
    }
    return refuse("org.freedesktop.DBus.Error.UnknownMethod", member);
}

} // namespace torvane::identity::test

#include "moc_StandInSecretService.cpp"
