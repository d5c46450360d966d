#include "platform/accessibility/AtspiFocusMonitor.h"

#include "platform/accessibility/SecureText.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QThread>
#include <atomic>
#include <deque>

Q_LOGGING_CATEGORY(lcFocus, "torvane.accessibility.focus")

namespace torvane::platform::ax {

namespace {

const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString registryPath = QStringLiteral("/org/a11y/atspi/registry");
// The event the monitor registers for, in the registry's own spelling.
const QString focusEvent = QStringLiteral("object:state-changed:focused");

// Receives the bus's focus events on the monitor's thread.
class FocusReceiver : public QObject {
    Q_OBJECT
public:
    explicit FocusReceiver(AtspiFocusMonitor::Impl& monitor)
        : monitor_(monitor) {}

public slots:
    void stateChanged(const QDBusMessage& message);

private:
    AtspiFocusMonitor::Impl& monitor_;
};

} // namespace

struct AtspiFocusMonitor::Impl {
    AtspiFocusMonitor& owner;
    const AtspiAccessibility& accessibility;
    mutable std::mutex mutex;
    std::optional<FocusState> state;
    // The elements that took the focus, each once, the latest at the back; the oldest are
    // dropped beyond a few per app of a busy desktop.
    static constexpr std::size_t focusesKept = 256;
    std::deque<std::pair<ProcessID, Element>> recent;
    mutable std::once_flag started;
    mutable bool listening = false;
    mutable std::string failure;
    QString connectionName;
    QThread thread;
    FocusReceiver* receiver = nullptr;

    Impl(AtspiFocusMonitor& o, const AtspiAccessibility& a)
        : owner(o)
        , accessibility(a) {}

    void start() const {
        auto* self = const_cast<Impl*>(this);
        static std::atomic<int> serial{0};
        self->connectionName = QStringLiteral("torvane-atspi-focus-%1").arg(serial++);
        auto bus = QDBusConnection::connectToBus(QString::fromStdString(accessibility.busAddress()),
                                                 connectionName);
        if (!bus.isConnected()) {
            failure = "cannot connect to the accessibility bus: " +
                      bus.lastError().message().toStdString();
            return;
        }
        self->thread.setObjectName(QStringLiteral("torvane.accessibility.focus"));
        self->receiver = new FocusReceiver(*self);
        self->receiver->moveToThread(&self->thread);
        self->thread.start();
        const bool connected =
            bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                        QStringLiteral("StateChanged"), QStringList{QStringLiteral("focused")},
                        QString(), self->receiver, SLOT(stateChanged(QDBusMessage)));
        auto reply =
            bus.call(QDBusMessage::createMethodCall(registryService, registryPath, registryService,
                                                    QStringLiteral("RegisterEvent"))
                         << focusEvent,
                     QDBus::Block, 5000);
        if (!connected || reply.type() != QDBusMessage::ReplyMessage) {
            failure = "the accessibility registry refused the focus events: " +
                      reply.errorMessage().toStdString();
            return;
        }
        listening = true;
    }

    bool ensureListening() const {
        std::call_once(started, [this] {
            start();
            if (!failure.empty()) {
                qCWarning(lcFocus).noquote()
                    << "the focus is not followed:" << QString::fromStdString(failure);
            }
        });
        return listening;
    }

    void focusChanged(const QString& bus, const QString& path, bool gained) {
        const auto element = accessibility.elementAt(bus.toStdString(), path.toStdString());
        if (!gained) {
            std::optional<FocusState> now;
            {
                std::lock_guard lock(mutex);
                if (!state || state->element != element) {
                    return;
                }
                state.reset();
            }
            owner.notify(now);
            return;
        }
        // Secure until its role says otherwise: a key typed meanwhile keeps its text.
        {
            std::lock_guard lock(mutex);
            state = FocusState{element, std::nullopt, true};
        }
        FocusState known{element, std::nullopt, true};
        auto roles = accessibility.copyMultipleAttributeValues(element, {"AXRole", "AXSubrole"});
        if (roles.isOk()) {
            auto text = [&](std::size_t i) -> std::optional<std::string_view> {
                auto* s = asString((*roles.value)[i].value);
                return s ? std::optional<std::string_view>(*s) : std::nullopt;
            };
            known.secure = isSecureTextField(text(0), text(1));
        }
        if (auto pid = accessibility.pid(element); pid.isOk()) {
            known.pid = *pid.value;
        }
        {
            std::lock_guard lock(mutex);
            if (known.pid) {
                std::erase_if(recent, [&](const auto& e) { return e.second == element; });
                recent.emplace_back(*known.pid, element);
                if (recent.size() > focusesKept) {
                    recent.pop_front();
                }
            }
            if (!state || state->element != element) {
                return; // the focus moved on meanwhile
            }
            state = known;
        }
        owner.notify(known);
    }
};

namespace {

void FocusReceiver::stateChanged(const QDBusMessage& message) {
    const auto args = message.arguments();
    if (args.size() < 2 || args.at(0).toString() != QLatin1String("focused")) {
        return;
    }
    monitor_.focusChanged(message.service(), message.path(), args.at(1).toInt() != 0);
}

} // namespace

AtspiFocusMonitor::AtspiFocusMonitor(const AtspiAccessibility& accessibility)
    : impl_(std::make_unique<Impl>(*this, accessibility)) {}

AtspiFocusMonitor::~AtspiFocusMonitor() {
    if (impl_->thread.isRunning()) {
        impl_->thread.quit();
        impl_->thread.wait();
    }
    // Deleted here once its thread has ended, not by that thread's end: a deletion left to the
    // thread's end is dropped once the application object is gone, and the process's desktop
    // backends, this monitor among them, end after it.
    delete impl_->receiver;
    if (!impl_->connectionName.isEmpty()) {
        QDBusConnection::disconnectFromBus(impl_->connectionName);
    }
}

bool AtspiFocusMonitor::listen(std::string* error) const {
    const bool ok = impl_->ensureListening();
    if (!ok && error) {
        *error = impl_->failure;
    }
    return ok;
}

std::optional<FocusState> AtspiFocusMonitor::current() const {
    impl_->ensureListening();
    std::lock_guard lock(impl_->mutex);
    return impl_->state;
}

std::vector<Element> AtspiFocusMonitor::recentFocusOf(ProcessID pid) const {
    impl_->ensureListening();
    std::lock_guard lock(impl_->mutex);
    std::vector<Element> out;
    for (auto it = impl_->recent.rbegin(); it != impl_->recent.rend(); ++it) {
        if (it->first == pid) {
            out.push_back(it->second);
        }
    }
    return out;
}

} // namespace torvane::platform::ax

#include "AtspiFocusMonitor.moc"
