#include "platform/accessibility/AtspiAccessibility.h"

#include "platform/accessibility/AtspiVocabulary.h"
#include "platform/accessibility/SecureText.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

Q_LOGGING_CATEGORY(lcAtspi, "torvane.accessibility.atspi")

namespace torvane::platform::ax {

using namespace atspi;

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString componentInterface = QStringLiteral("org.a11y.atspi.Component");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString editableTextInterface = QStringLiteral("org.a11y.atspi.EditableText");
const QString valueInterface = QStringLiteral("org.a11y.atspi.Value");
const QString actionInterface = QStringLiteral("org.a11y.atspi.Action");
const QString selectionInterface = QStringLiteral("org.a11y.atspi.Selection");
const QString hyperlinkInterface = QStringLiteral("org.a11y.atspi.Hyperlink");
const QString collectionInterface = QStringLiteral("org.a11y.atspi.Collection");
const QString documentInterface = QStringLiteral("org.a11y.atspi.Document");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString registryName = QStringLiteral("org.a11y.atspi.Registry");
const QString pathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString nullPath = QStringLiteral("/org/a11y/atspi/null");

constexpr int screenCoordinates = 0;

// Interfaces an element has, as bits.
enum Interface : unsigned {
    hasComponent = 1,
    hasText = 2,
    hasEditableText = 4,
    hasValue = 8,
    hasAction = 16,
    hasSelection = 32,
    hasHyperlink = 64,
};

unsigned interfaceBits(const QStringList& names) {
    unsigned bits = 0;
    for (auto& n : names) {
        if (n == componentInterface) {
            bits |= hasComponent;
        } else if (n == textInterface) {
            bits |= hasText;
        } else if (n == editableTextInterface) {
            bits |= hasEditableText;
        } else if (n == valueInterface) {
            bits |= hasValue;
        } else if (n == actionInterface) {
            bits |= hasAction;
        } else if (n == selectionInterface) {
            bits |= hasSelection;
        } else if (n == hyperlinkInterface) {
            bits |= hasHyperlink;
        }
    }
    return bits;
}

// What one element's read asks for: the first group of calls needs nothing known, the
// second depends on the element's role, state and interfaces.
enum Need : unsigned {
    needRole = 1u << 0,
    needState = 1u << 1,
    needInterfaces = 1u << 2,
    needName = 1u << 3,
    needDescription = 1u << 4,
    needChildren = 1u << 5,
    needExtents = 1u << 6,
    needParent = 1u << 7,
    needIdentifier = 1u << 8,
    // Second group.
    needText = 1u << 9,
    needValue = 1u << 10,
    needActions = 1u << 11,
    needAttributes = 1u << 12,
    needURI = 1u << 13,
    needSelection = 1u << 14,
    needKeyBinding = 1u << 15,
    needRange = 1u << 16,
    needSelected = 1u << 17,
};
constexpr unsigned firstGroup = needRole | needState | needInterfaces | needName | needDescription |
                                needChildren | needExtents | needParent | needIdentifier;
constexpr unsigned describes = needRole | needState | needInterfaces;
constexpr int needCount = 18;

int bitIndex(unsigned need) {
    return std::countr_zero(need);
}

// What a name of the layer needs read.
unsigned needsOf(std::string_view name) {
    if (name == "AXSubrole") {
        // Landmarks are told by their "xml-roles" object attribute.
        return needRole | needState | needAttributes;
    }
    if (name == "AXRole" || name == "AXRoleDescription") {
        return needRole | needState;
    }
    if (name == "AXTitle") {
        return needRole | needName;
    }
    if (name == "AXDescription") {
        return needDescription;
    }
    if (name == "AXValue") {
        return describes | needName | needText | needValue;
    }
    if (name == "AXEnabled" || name == "AXSelected" || name == "AXFocused" ||
        name == "AXExpanded" || name == "AXElementBusy") {
        return needState;
    }
    if (name == "AXMinimized" || name == "AXMain") {
        return needRole | needState;
    }
    if (name == "AXPosition" || name == "AXSize" || name == "AXFrame") {
        return needExtents;
    }
    if (name == "AXChildren") {
        return needChildren;
    }
    if (name == "AXParent") {
        return needParent;
    }
    if (name == "AXIdentifier") {
        return needIdentifier;
    }
    if (name == "AXPlaceholderValue" || name == "AXPlaceholder") {
        return describes | needAttributes;
    }
    if (name == "AXURL") {
        return describes | needURI;
    }
    if (name == "AXNumberOfCharacters") {
        return describes | needText;
    }
    if (name == "AXSelectedText" || name == "AXSelectedTextRange") {
        return describes | needText | needSelection;
    }
    if (name == "AXMenuItemCmdChar" || name == "AXMenuItemCmdModifiers") {
        return describes | needKeyBinding;
    }
    if (name == "AXMinValue" || name == "AXMaxValue" || name == "AXValueIncrement") {
        return describes | needRange;
    }
    if (name == "AXOrientation") {
        return needState;
    }
    if (name == "AXSelectedChildren") {
        return needRole | needInterfaces | needSelected;
    }
    return 0;
}

// An element: its app's bus and its object path.
struct Ref {
    QString bus;
    QString path;
    bool isNull() const { return bus.isEmpty() || path.isEmpty() || path == nullPath; }
};

struct Facts {
    std::uint64_t token = 0;
    AXError failed = AXError::success; // the element itself could not be read
    unsigned have = 0;
    std::array<AXError, needCount> errors{};
    std::uint32_t role = 0;
    StateSet states;
    unsigned interfaces = 0;
    QString name;
    QString description;
    QString identifier;
    Rect extents;
    std::vector<Ref> children;
    Ref parent;
    QString text;
    double value = 0;
    std::vector<QString> actions;
    std::map<QString, QString> attributes;
    QString uri;
    int selectionStart = 0;
    int selectionEnd = 0;
    int caret = -1;
    QString keyBinding;
    double minimum = 0;
    double maximum = 0;
    double increment = 0;
    std::vector<Ref> selected;

    bool ok(unsigned need) const { return have & need; }
    AXError error(unsigned need) const {
        auto e = errors[std::size_t(bitIndex(need))];
        return e == AXError::success ? AXError::noValue : e;
    }
    RoleEntry mapped() const { return mapRole(role, states); }
    bool secure() const {
        auto m = mapped();
        return isSecureTextField(std::string_view(m.axRole),
                                 m.axSubrole ? std::optional<std::string_view>(m.axSubrole)
                                             : std::nullopt);
    }
};

AXError errorOf(const QDBusMessage& reply, bool essential) {
    const auto name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
        name == QLatin1String("org.freedesktop.DBus.Error.TimedOut")) {
        return AXError::cannotComplete;
    }
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")) {
        return AXError::invalidElement;
    }
    // Qt answers calls it does not implement with UnknownObject, so only a call every element
    // answers tells a vanished element from a missing interface.
    if (essential) {
        return name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")
                   ? AXError::invalidElement
                   : AXError::failure;
    }
    return AXError::attributeUnsupported;
}

QVariant unwrap(const QVariant& v) {
    if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) {
        return v.value<QDBusVariant>().variant();
    }
    return v;
}

std::vector<Ref> refList(const QVariant& v) {
    std::vector<Ref> out;
    if (v.userType() != qMetaTypeId<QDBusArgument>()) {
        return out;
    }
    const auto arg = v.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString bus;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> bus >> path;
        arg.endStructure();
        out.push_back({bus, path.path()});
    }
    arg.endArray();
    return out;
}

Ref refFromVariant(const QVariant& v) {
    if (v.userType() != qMetaTypeId<QDBusArgument>()) {
        return {};
    }
    const auto arg = v.value<QDBusArgument>();
    QString bus;
    QDBusObjectPath path;
    arg.beginStructure();
    arg >> bus >> path;
    arg.endStructure();
    return {bus, path.path()};
}

std::vector<std::uint32_t> uintList(const QVariant& v) {
    std::vector<std::uint32_t> out;
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const auto arg = v.value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            uint x = 0;
            arg >> x;
            out.push_back(x);
        }
        arg.endArray();
    } else {
        for (auto& x : v.value<QList<uint>>()) {
            out.push_back(x);
        }
    }
    return out;
}

std::optional<Rect> rectOf(const QList<QVariant>& args) {
    if (args.size() == 4) {
        return Rect{double(args[0].toInt()), double(args[1].toInt()), double(args[2].toInt()),
                    double(args[3].toInt())};
    }
    if (args.size() == 1 && args[0].userType() == qMetaTypeId<QDBusArgument>()) {
        const auto arg = args[0].value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
        return Rect{double(x), double(y), double(w), double(h)};
    }
    return std::nullopt;
}

// Text offsets on the bus count code points; the layer counts UTF-16 units.
int utf16Offset(const QString& text, int codePoints) {
    int units = 0;
    for (int cp = 0; cp < codePoints && units < text.size(); ++cp) {
        units += (text[units].isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    }
    return units;
}

std::optional<int> codePointOffset(const QString& text, qsizetype units) {
    if (units < 0 || units > text.size()) {
        return std::nullopt;
    }
    int cp = 0;
    for (qsizetype i = 0; i < units; ++cp) {
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            if (i + 1 == units) {
                return std::nullopt; // inside a surrogate pair
            }
            i += 2;
        } else {
            ++i;
        }
    }
    return cp;
}

// An element's shown text: embedded-object characters (U+FFFC, where a child element sits)
// are left out.
std::string shownText(const QString& text) {
    QString out = text;
    out.remove(QChar(0xFFFC));
    return out.toStdString();
}

QDBusMessage methodCall(const Ref& r, const QString& interface, const QString& method,
                        const QList<QVariant>& args = {}) {
    auto m = QDBusMessage::createMethodCall(r.bus, r.path, interface, method);
    if (!args.isEmpty()) {
        m.setArguments(args);
    }
    return m;
}

QDBusMessage propertyGet(const Ref& r, const QString& interface, const QString& property) {
    return methodCall(r, propertiesInterface, QStringLiteral("Get"), {interface, property});
}

// Calls in flight on one connection; they are completed oldest first, since an app answers
// in the order it was asked.
class Pipeline {
public:
    Pipeline(const QDBusConnection& connection, std::atomic<std::uint64_t>& counter)
        : connection_(connection)
        , counter_(counter) {}

    void send(const QDBusMessage& message, int timeoutMs,
              std::function<void(const QDBusMessage&)> done) {
        ++counter_;
        calls_.push_back({connection_.asyncCall(message, timeoutMs), std::move(done)});
    }
    // Completes the oldest call; false when none is in flight.
    bool step() {
        if (calls_.empty()) {
            return false;
        }
        auto call = std::move(calls_.front());
        calls_.pop_front();
        call.pending.waitForFinished();
        call.done(call.pending.reply());
        return true;
    }
    std::size_t inFlight() const { return calls_.size(); }

private:
    struct Call {
        QDBusPendingCall pending;
        std::function<void(const QDBusMessage&)> done;
    };
    QDBusConnection connection_;
    std::atomic<std::uint64_t>& counter_;
    std::deque<Call> calls_;
};

} // namespace

struct AtspiAccessibility::Impl {
    QDBusConnection connection{QString()};
    QString connectionName;
    std::string address;
    const WindowSystemBridge* bridge = nullptr;
    int callWindow = 160;
    mutable std::atomic<std::uint64_t> calls{0};
    const Accessibility* owner = nullptr;

    // Element tokens: the app's bus (its index, from 1) in the high 24 bits; below it either
    // the number of a numbered object path (bit 39 set) or the index of an interned path.
    // Token 1 is the system-wide element; a token without a bus and with bit 39 set stands
    // for the app of a process that has none on the bus.
    static constexpr std::uint64_t numberedBit = std::uint64_t(1) << 39;
    static constexpr std::uint64_t lowMask = numberedBit - 1;
    static constexpr std::uint64_t systemWide = 1;

    mutable std::shared_mutex mutex;
    mutable std::vector<QString> buses{QString()};
    mutable std::unordered_map<QString, std::uint32_t> busIndex;
    mutable std::vector<QString> paths{rootPath, QString()};
    mutable std::unordered_map<QString, std::uint64_t> pathIndex{{rootPath, 0}};
    mutable std::unordered_map<std::uint32_t, ProcessID> busPID;
    // Whether an app answers the AccessibleId property (absent: not known yet).
    mutable std::unordered_map<std::uint32_t, bool> identifierSupport;
    mutable std::unordered_map<std::uint64_t, double> timeouts;
    mutable double globalTimeout = 0;
    // The children of apps: an app's top-level elements are its windows, whatever role the
    // toolkit gives them (a Qt top-level widget that is no main window or dialog is a
    // "filler").
    mutable std::unordered_set<std::uint64_t> topLevels;

    void noteTopLevels(const std::vector<Ref>& children) const {
        std::vector<std::uint64_t> tokens;
        for (auto& c : children) {
            if (auto t = tokenOf(c)) {
                tokens.push_back(t);
            }
        }
        std::unique_lock lock(mutex);
        topLevels.insert(tokens.begin(), tokens.end());
    }

    bool isTopLevel(const Facts& f) const {
        if (f.ok(needRole) && isWindow(f.role)) {
            return true;
        }
        std::shared_lock lock(mutex);
        return topLevels.count(f.token) > 0;
    }

    RoleEntry roleOf(const Facts& f) const {
        auto m = f.mapped();
        if (std::string_view(m.axRole) != "AXWindow" && isTopLevel(f)) {
            m.axRole = "AXWindow";
            m.axSubrole = "AXStandardWindow";
            m.roleDescription = nullptr;
        }
        return m;
    }

    // --- Tokens ---

    std::uint64_t tokenOf(const Ref& r) const {
        if (r.isNull()) {
            return 0;
        }
        std::uint64_t bus;
        std::uint64_t low = 0;
        bool haveLow = false;
        if (r.path.startsWith(pathPrefix)) {
            auto tail = QStringView(r.path).mid(pathPrefix.size());
            bool ok = false;
            auto n = tail.toULongLong(&ok);
            if (ok && n < numberedBit && !tail.startsWith(u'0') && !tail.startsWith(u'+')) {
                low = numberedBit | n;
                haveLow = true;
            } else if (ok && tail == u"0") {
                low = numberedBit;
                haveLow = true;
            }
        }
        {
            std::shared_lock lock(mutex);
            auto b = busIndex.find(r.bus);
            bus = b == busIndex.end() ? 0 : b->second;
            if (!haveLow) {
                auto p = pathIndex.find(r.path);
                if (p != pathIndex.end()) {
                    low = p->second;
                    haveLow = true;
                }
            }
        }
        if (!bus || !haveLow) {
            std::unique_lock lock(mutex);
            if (!bus) {
                auto [it, added] = busIndex.emplace(r.bus, std::uint32_t(buses.size()));
                if (added) {
                    buses.push_back(r.bus);
                }
                bus = it->second;
            }
            if (!haveLow) {
                auto [it, added] = pathIndex.emplace(r.path, paths.size());
                if (added) {
                    paths.push_back(r.path);
                }
                low = it->second;
            }
        }
        return (bus << 40) | low;
    }

    Element element(const Ref& r) const {
        auto t = tokenOf(r);
        return t ? Element(owner, t) : Element();
    }

    std::optional<Ref> refOf(const Element& e) const {
        if (e.backend() != owner) {
            return std::nullopt;
        }
        auto t = e.token();
        if (t == systemWide) {
            return Ref{registryName, rootPath};
        }
        auto bus = std::uint32_t(t >> 40);
        auto low = t & ((std::uint64_t(1) << 40) - 1);
        std::shared_lock lock(mutex);
        if (bus == 0 || bus >= buses.size()) {
            return std::nullopt;
        }
        if (low & numberedBit) {
            return Ref{buses[bus], pathPrefix + QString::number(low & lowMask)};
        }
        if (low >= paths.size()) {
            return std::nullopt;
        }
        return Ref{buses[bus], paths[low]};
    }

    std::uint32_t busOf(const Element& e) const { return std::uint32_t(e.token() >> 40); }

    bool isUnknownApp(const Element& e) const {
        return e.backend() == owner && busOf(e) == 0 && (e.token() & numberedBit);
    }

    // --- Time-outs ---

    int timeoutMs(const Element& e) const {
        std::shared_lock lock(mutex);
        double seconds = 0;
        if (auto it = timeouts.find(e.token()); it != timeouts.end()) {
            seconds = it->second;
        }
        if (seconds <= 0 && busOf(e) != 0) {
            // The app's own time-out, set on its application element.
            std::uint64_t app = (std::uint64_t(busOf(e)) << 40) | 0;
            if (auto it = timeouts.find(app); it != timeouts.end()) {
                seconds = it->second;
            }
        }
        if (seconds <= 0) {
            seconds = globalTimeout;
        }
        if (seconds <= 0) {
            seconds = Accessibility::defaultMessagingTimeout;
        }
        return std::max(1, int(std::lround(seconds * 1000)));
    }

    // --- Calls ---

    QDBusMessage callNow(const QDBusMessage& m, int timeoutMs) const {
        ++calls;
        return connection.call(m, QDBus::Block, timeoutMs);
    }

    std::optional<ProcessID> pidOfBus(std::uint32_t bus) const {
        QString name;
        {
            std::shared_lock lock(mutex);
            if (auto it = busPID.find(bus); it != busPID.end()) {
                return it->second;
            }
            if (bus == 0 || bus >= buses.size()) {
                return std::nullopt;
            }
            name = buses[bus];
        }
        auto reply = connection.interface()->servicePid(name);
        if (!reply.isValid()) {
            return std::nullopt;
        }
        std::unique_lock lock(mutex);
        busPID[bus] = ProcessID(reply.value());
        return ProcessID(reply.value());
    }

    // --- One element's read ---

    struct Job {
        Ref ref;
        Element element;
        unsigned needs = 0;
        int timeoutMs = 0;
        int outstanding = 0;
        bool secondIssued = false;
        Facts facts;
        std::function<void(Job&)> done;
        // For tree reads and the focus search.
        std::vector<std::uint32_t> path;
        int depth = 0;
        bool insideFocus = false;
    };

    void store(Job& job, unsigned need, const QDBusMessage& reply, bool essential = false) const {
        if (reply.type() == QDBusMessage::ReplyMessage) {
            job.facts.have |= need;
            return;
        }
        auto error = errorOf(reply, essential);
        job.facts.errors[std::size_t(bitIndex(need))] = error;
        if ((essential || error == AXError::invalidElement) &&
            job.facts.failed == AXError::success) {
            job.facts.failed = error;
        }
        if (need == needIdentifier && error != AXError::cannotComplete) {
            std::unique_lock lock(mutex);
            identifierSupport[busOf(job.element)] = false;
        }
    }

    void issue(Pipeline& pipe, Job& job, unsigned need, const QDBusMessage& m,
               std::function<void(Job&, const QDBusMessage&)> parse, bool essential = false) const {
        ++job.outstanding;
        pipe.send(m, job.timeoutMs,
                  [this, &pipe, &job, need, parse, essential](const QDBusMessage& reply) {
                      store(job, need, reply, essential);
                      if (reply.type() == QDBusMessage::ReplyMessage) {
                          parse(job, reply);
                      }
                      if (--job.outstanding == 0) {
                          advance(pipe, job);
                      }
                  });
    }

    void start(Pipeline& pipe, Job& job) const {
        // Every read asks for the role: it tells a vanished element from a missing attribute.
        auto n = job.needs | needRole;
        if (n & needIdentifier) {
            std::shared_lock lock(mutex);
            auto it = identifierSupport.find(busOf(job.element));
            if (it != identifierSupport.end() && !it->second) {
                n &= ~needIdentifier;
            }
        }
        job.needs = n;
        job.facts.token = job.element.token();
        const auto& r = job.ref;
        issue(
            pipe, job, needRole, methodCall(r, accessibleInterface, QStringLiteral("GetRole")),
            [](Job& j, const QDBusMessage& m) { j.facts.role = m.arguments().value(0).toUInt(); },
            true);
        if (n & needState) {
            issue(pipe, job, needState,
                  methodCall(r, accessibleInterface, QStringLiteral("GetState")),
                  [](Job& j, const QDBusMessage& m) {
                      auto words = uintList(m.arguments().value(0));
                      j.facts.states = StateSet::fromWords(words.size() > 0 ? words[0] : 0,
                                                           words.size() > 1 ? words[1] : 0);
                  });
        }
        if (n & needInterfaces) {
            issue(pipe, job, needInterfaces,
                  methodCall(r, accessibleInterface, QStringLiteral("GetInterfaces")),
                  [](Job& j, const QDBusMessage& m) {
                      j.facts.interfaces = interfaceBits(m.arguments().value(0).toStringList());
                  });
        }
        if (n & needName) {
            issue(pipe, job, needName, propertyGet(r, accessibleInterface, QStringLiteral("Name")),
                  [](Job& j, const QDBusMessage& m) {
                      j.facts.name = unwrap(m.arguments().value(0)).toString();
                  });
        }
        if (n & needDescription) {
            issue(pipe, job, needDescription,
                  propertyGet(r, accessibleInterface, QStringLiteral("Description")),
                  [](Job& j, const QDBusMessage& m) {
                      j.facts.description = unwrap(m.arguments().value(0)).toString();
                  });
        }
        if (n & needIdentifier) {
            issue(pipe, job, needIdentifier,
                  propertyGet(r, accessibleInterface, QStringLiteral("AccessibleId")),
                  [this](Job& j, const QDBusMessage& m) {
                      j.facts.identifier = unwrap(m.arguments().value(0)).toString();
                      std::unique_lock lock(mutex);
                      identifierSupport[busOf(j.element)] = true;
                  });
        }
        if (n & needChildren) {
            issue(pipe, job, needChildren,
                  methodCall(r, accessibleInterface, QStringLiteral("GetChildren")),
                  [](Job& j, const QDBusMessage& m) {
                      j.facts.children = refList(m.arguments().value(0));
                  });
        }
        if (n & needExtents) {
            issue(pipe, job, needExtents,
                  methodCall(r, componentInterface, QStringLiteral("GetExtents"),
                             {QVariant::fromValue(uint(screenCoordinates))}),
                  [](Job& j, const QDBusMessage& m) {
                      if (auto rect = rectOf(m.arguments())) {
                          j.facts.extents = *rect;
                      } else {
                          j.facts.have &= ~needExtents;
                      }
                  });
        }
        if (n & needParent) {
            issue(pipe, job, needParent,
                  propertyGet(r, accessibleInterface, QStringLiteral("Parent")),
                  [](Job& j, const QDBusMessage& m) {
                      j.facts.parent = refFromVariant(unwrap(m.arguments().value(0)));
                  });
        }
    }

    // The second group: what the first told about the element decides what else to ask.
    void advance(Pipeline& pipe, Job& job) const {
        if (job.secondIssued || job.facts.failed != AXError::success) {
            finish(job);
            return;
        }
        job.secondIssued = true;
        auto& f = job.facts;
        const auto& r = job.ref;
        bool secure = f.ok(needRole) && f.secure();
        bool textual = f.ok(needInterfaces) && (f.interfaces & hasText) && !secure;
        if ((job.needs & needText) && textual) {
            issue(pipe, job, needText,
                  methodCall(r, textInterface, QStringLiteral("GetText"), {0, -1}),
                  [](Job& j, const QDBusMessage& m) {
                      j.facts.text = m.arguments().value(0).toString();
                  });
        }
        if ((job.needs & needSelection) && textual) {
            issue(pipe, job, needSelection,
                  methodCall(r, textInterface, QStringLiteral("GetSelection"), {0}),
                  [](Job& j, const QDBusMessage& m) {
                      j.facts.selectionStart = m.arguments().value(0).toInt();
                      j.facts.selectionEnd = m.arguments().value(1).toInt();
                  });
            issue(pipe, job, needSelection,
                  propertyGet(r, textInterface, QStringLiteral("CaretOffset")),
                  [](Job& j, const QDBusMessage& m) {
                      j.facts.caret = unwrap(m.arguments().value(0)).toInt();
                  });
        }
        if ((job.needs & needValue) && f.ok(needInterfaces) && (f.interfaces & hasValue)) {
            issue(pipe, job, needValue,
                  propertyGet(r, valueInterface, QStringLiteral("CurrentValue")),
                  [](Job& j, const QDBusMessage& m) {
                      j.facts.value = unwrap(m.arguments().value(0)).toDouble();
                  });
        }
        if ((job.needs & needActions) && f.ok(needInterfaces) && (f.interfaces & hasAction)) {
            issue(pipe, job, needActions,
                  methodCall(r, actionInterface, QStringLiteral("GetActions")),
                  [](Job& j, const QDBusMessage& m) {
                      auto v = m.arguments().value(0);
                      if (v.userType() != qMetaTypeId<QDBusArgument>()) {
                          return;
                      }
                      const auto arg = v.value<QDBusArgument>();
                      arg.beginArray();
                      while (!arg.atEnd()) {
                          QString name, description, keys;
                          arg.beginStructure();
                          arg >> name >> description >> keys;
                          arg.endStructure();
                          j.facts.actions.push_back(name);
                      }
                      arg.endArray();
                  });
        }
        if ((job.needs & needSelected) && f.ok(needInterfaces) && (f.interfaces & hasSelection)) {
            // The count, then each selected child, with the element's other requests.
            issue(pipe, job, needSelected,
                  propertyGet(r, selectionInterface, QStringLiteral("NSelectedChildren")),
                  [this, &pipe](Job& j, const QDBusMessage& m) {
                      int n = std::clamp(unwrap(m.arguments().value(0)).toInt(), 0, 10000);
                      j.facts.selected.assign(std::size_t(n), Ref{});
                      for (int i = 0; i < n; ++i) {
                          issue(pipe, j, needSelected,
                                methodCall(j.ref, selectionInterface,
                                           QStringLiteral("GetSelectedChild"), {i}),
                                [i](Job& jj, const QDBusMessage& child) {
                                    jj.facts.selected[std::size_t(i)] =
                                        refFromVariant(child.arguments().value(0));
                                });
                      }
                  });
        }
        if ((job.needs & needRange) && f.ok(needInterfaces) && (f.interfaces & hasValue)) {
            for (const auto& range :
                 {std::pair{QStringLiteral("MinimumValue"), &Facts::minimum},
                  std::pair{QStringLiteral("MaximumValue"), &Facts::maximum},
                  std::pair{QStringLiteral("MinimumIncrement"), &Facts::increment}}) {
                // A plain variable: clang before 16 cannot capture a structured binding.
                const auto field = range.second;
                issue(pipe, job, needRange, propertyGet(r, valueInterface, range.first),
                      [field](Job& j, const QDBusMessage& m) {
                          j.facts.*field = unwrap(m.arguments().value(0)).toDouble();
                      });
            }
        }
        bool menuItem = f.ok(needRole) && (f.role == roleMenuItem || f.role == roleCheckMenuItem ||
                                           f.role == roleRadioMenuItem);
        if ((job.needs & needKeyBinding) && menuItem && f.ok(needInterfaces) &&
            (f.interfaces & hasAction)) {
            issue(pipe, job, needKeyBinding,
                  methodCall(r, actionInterface, QStringLiteral("GetKeyBinding"), {0}),
                  [](Job& j, const QDBusMessage& m) {
                      j.facts.keyBinding = m.arguments().value(0).toString();
                  });
        }
        if ((job.needs & needAttributes) && f.ok(needRole) &&
            ((isTextInput(f.role) && !secure) || mayBeLandmark(f.role))) {
            issue(pipe, job, needAttributes,
                  methodCall(r, accessibleInterface, QStringLiteral("GetAttributes")),
                  [](Job& j, const QDBusMessage& m) {
                      auto v = m.arguments().value(0);
                      if (v.userType() != qMetaTypeId<QDBusArgument>()) {
                          return;
                      }
                      const auto arg = v.value<QDBusArgument>();
                      arg.beginMap();
                      while (!arg.atEnd()) {
                          QString k, val;
                          arg.beginMapEntry();
                          arg >> k >> val;
                          arg.endMapEntry();
                          j.facts.attributes[k] = val;
                      }
                      arg.endMap();
                  });
        }
        if ((job.needs & needURI) && f.ok(needRole) && f.role == roleDocumentWeb) {
            // A page's address is its document's "DocURL" (Firefox, WebKit) or "URI" (Chromium).
            issue(pipe, job, needURI,
                  methodCall(r, documentInterface, QStringLiteral("GetAttributes")),
                  [](Job& j, const QDBusMessage& m) {
                      auto v = m.arguments().value(0);
                      if (v.userType() != qMetaTypeId<QDBusArgument>()) {
                          return;
                      }
                      const auto arg = v.value<QDBusArgument>();
                      QString docURL, uri;
                      arg.beginMap();
                      while (!arg.atEnd()) {
                          QString k, val;
                          arg.beginMapEntry();
                          arg >> k >> val;
                          arg.endMapEntry();
                          if (k == QLatin1String("DocURL")) {
                              docURL = val;
                          } else if (k == QLatin1String("URI")) {
                              uri = val;
                          }
                      }
                      arg.endMap();
                      j.facts.uri = docURL.isEmpty() ? uri : docURL;
                  });
        }
        if ((job.needs & needURI) && f.ok(needRole) && f.role == roleLink && f.ok(needInterfaces) &&
            (f.interfaces & hasHyperlink)) {
            issue(pipe, job, needURI,
                  methodCall(r, hyperlinkInterface, QStringLiteral("GetURI"), {0}),
                  [](Job& j, const QDBusMessage& m) {
                      j.facts.uri = m.arguments().value(0).toString();
                  });
        }
        if (job.outstanding == 0) {
            finish(job);
        }
    }

    void finish(Job& job) const {
        if (job.done) {
            auto done = std::move(job.done);
            job.done = nullptr;
            done(job);
        }
    }

    // Reads the needs of each element, all calls in flight together.
    void readAll(std::vector<Job>& jobs) const {
        Pipeline pipe(connection, calls);
        for (auto& job : jobs) {
            job.timeoutMs = timeoutMs(job.element);
            if (!job.done) {
                job.done = [](Job&) {};
            }
            start(pipe, job);
        }
        while (pipe.step()) {
        }
    }

    Facts read(const Element& e, const Ref& r, unsigned needs) const {
        std::vector<Job> jobs(1);
        jobs[0].ref = r;
        jobs[0].element = e;
        jobs[0].needs = needs;
        readAll(jobs);
        return std::move(jobs[0].facts);
    }

    // --- Text ---

    // The facts a range read needs (the element's role, state, interfaces and text, for the
    // secure-field rule and the offsets), read once for a burst of range reads of one element:
    // a reader asks for a text's lines and their bounds one after another.
    static constexpr auto textBurst = std::chrono::milliseconds(100);
    struct TextCache {
        std::uint64_t token = 0;
        std::chrono::steady_clock::time_point at;
        Facts facts;
    };
    mutable std::mutex textMutex;
    mutable TextCache textCache;

    Facts textFacts(const Element& e, const Ref& r) const {
        const auto now = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(textMutex);
            if (textCache.token == e.token() && now - textCache.at < textBurst) {
                return textCache.facts;
            }
        }
        auto f = read(e, r, describes | needText);
        if (f.failed == AXError::success && f.ok(needText)) {
            std::lock_guard lock(textMutex);
            textCache = TextCache{e.token(), now, f};
        }
        return f;
    }

    // The characters shown in a text element's extents clipped to its window: from the one at
    // the top-left corner to the one at the bottom-right.
    AXResult<Value> visibleRange(const Element& e, const Ref& r) const {
        using Result = AXResult<Value>;
        auto f = read(e, r, describes | needText | needExtents | needParent);
        if (f.failed != AXError::success) {
            return Result::fail(f.failed);
        }
        if (!f.ok(needState) || f.secure()) {
            return Result::fail(AXError::noValue);
        }
        if (!f.ok(needInterfaces) || !(f.interfaces & hasText)) {
            return Result::fail(AXError::attributeUnsupported);
        }
        if (!f.ok(needText) || !f.ok(needExtents)) {
            return Result::fail(f.ok(needText) ? f.error(needExtents) : f.error(needText));
        }
        Rect clip = f.extents;
        Ref cur = f.parent;
        for (int depth = 0; depth < 512 && !cur.isNull() && f.ok(needParent); ++depth) {
            auto up = read(element(cur), cur, needRole | needParent | needExtents);
            if (up.failed != AXError::success) {
                break;
            }
            if (isTopLevel(up)) {
                if (up.ok(needExtents)) {
                    const auto& w = up.extents;
                    const double x = std::max(clip.x, w.x);
                    const double y = std::max(clip.y, w.y);
                    clip = Rect{x, y, std::min(clip.x + clip.width, w.x + w.width) - x,
                                std::min(clip.y + clip.height, w.y + w.height) - y};
                }
                break;
            }
            if (up.role == roleApplication || !up.ok(needParent)) {
                break;
            }
            cur = up.parent;
        }
        if (!(clip.width > 0) || !(clip.height > 0)) {
            return Result::ok(Range{0, 0});
        }
        const int timeout = timeoutMs(e);
        auto offsetAt = [&](double x, double y) -> std::optional<int> {
            auto reply =
                callNow(methodCall(r, textInterface, QStringLiteral("GetOffsetAtPoint"),
                                   {int(x), int(y), QVariant::fromValue(uint(screenCoordinates))}),
                        timeout);
            if (reply.type() != QDBusMessage::ReplyMessage) {
                return std::nullopt;
            }
            return reply.arguments().value(0).toInt();
        };
        const auto first = offsetAt(clip.x, clip.y);
        const auto last =
            offsetAt(std::ceil(clip.x + clip.width) - 1, std::ceil(clip.y + clip.height) - 1);
        if (!first || !last) {
            return Result::fail(AXError::cannotComplete);
        }
        const int count = int(f.text.toUcs4().size());
        const int start = std::clamp(*first < 0 ? 0 : *first, 0, count);
        const int end = std::clamp(*last < 0 ? count : *last + 1, start, count);
        const int from = utf16Offset(f.text, start);
        return Result::ok(Range{from, utf16Offset(f.text, end) - from});
    }

    // The range of the line holding a code point offset: GetStringAtOffset at line granularity,
    // or GetTextAtOffset at line starts where a toolkit lacks the first.
    std::optional<std::pair<int, int>> lineAt(const Ref& r, int offset, int timeout,
                                              AXError* error) const {
        constexpr uint lineGranularity = 3;
        constexpr uint lineStart = 5;
        auto reply = callNow(methodCall(r, textInterface, QStringLiteral("GetStringAtOffset"),
                                        {offset, QVariant::fromValue(lineGranularity)}),
                             timeout);
        if (reply.type() != QDBusMessage::ReplyMessage &&
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            reply = callNow(methodCall(r, textInterface, QStringLiteral("GetTextAtOffset"),
                                       {offset, QVariant::fromValue(lineStart)}),
                            timeout);
        }
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 3) {
            *error = reply.type() == QDBusMessage::ReplyMessage ? AXError::noValue
                                                                : errorOf(reply, false);
            return std::nullopt;
        }
        return std::pair{reply.arguments().value(1).toInt(), reply.arguments().value(2).toInt()};
    }

    // --- Searches ---

    // One Collection request below `r`, in document order: the objects of any of `roles` (a
    // bit set; none set asks for every role) that have all of `interfaces`, then `needs` of
    // each, read together into `jobs`. The request's error when it fails.
    std::optional<AXError> readMatches(const Element& e, const Ref& r, const QList<int>& roles,
                                       const QStringList& interfaces, unsigned needs,
                                       std::vector<Job>& jobs) const {
        constexpr int matchAll = 1;
        constexpr int matchAny = 2;
        constexpr unsigned sortCanonical = 1;
        const bool anyRole = std::any_of(roles.begin(), roles.end(), [](int bits) { return bits; });
        QDBusArgument rule;
        rule.beginStructure();
        rule << QList<int>{0, 0} << matchAll << QMap<QString, QString>() << matchAll << roles
             << (anyRole ? matchAny : matchAll) << interfaces << matchAll << false;
        rule.endStructure();
        auto reply = callNow(methodCall(r, collectionInterface, QStringLiteral("GetMatches"),
                                        {QVariant::fromValue(rule), sortCanonical, 0, true}),
                             timeoutMs(e));
        if (reply.type() != QDBusMessage::ReplyMessage) {
            return errorOf(reply, false);
        }
        const auto found = refList(reply.arguments().value(0));
        jobs = std::vector<Job>(found.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            jobs[i].ref = found[i];
            jobs[i].element = element(found[i]);
            jobs[i].needs = needs;
        }
        readAll(jobs);
        return std::nullopt;
    }

    // The push and toggle buttons below `r` whose name or description holds the text,
    // in document order: one Collection request for the buttons (a match rule cannot test
    // names, so it asks for all of them), then their labels, read together.
    AXResult<Value> searchButtons(const Element& e, const Ref& r, const SearchPredicate& p) const {
        constexpr int pushButton = 43;
        constexpr int toggleButton = 62;
        QList<int> roles(4, 0);
        for (int role : {pushButton, toggleButton}) {
            roles[role / 32] |= int(1u << (role % 32));
        }
        std::vector<Job> jobs;
        if (auto error = readMatches(e, r, roles, QStringList(),
                                     needName | needDescription | needState, jobs)) {
            return AXResult<Value>::fail(*error);
        }
        const auto text = QString::fromStdString(p.searchText).toLower();
        ElementList out;
        for (const auto& job : jobs) {
            const auto& f = job.facts;
            if (f.failed != AXError::success || !job.element) {
                continue;
            }
            if (p.visibleOnly && !(f.ok(needState) && f.states.has(stateShowing))) {
                continue;
            }
            const bool named = (f.ok(needName) && f.name.toLower().contains(text)) ||
                               (f.ok(needDescription) && f.description.toLower().contains(text));
            if (!named) {
                continue;
            }
            out.push_back(job.element);
            if (p.resultsLimit > 0 && int(out.size()) >= p.resultsLimit) {
                break;
            }
        }
        return AXResult<Value>::ok(std::move(out));
    }

    // The texts below `r` that hold a selection, in document order: one Collection request for
    // every object with the Text interface (a page's paragraphs, headings, cells and links), then
    // their selections, read together. A password field's selection is never asked for.
    AXResult<Value> searchSelections(const Element& e, const Ref& r) const {
        std::vector<Job> jobs;
        if (auto error = readMatches(e, r, QList<int>(4, 0), QStringList{QStringLiteral("Text")},
                                     needRole | needState | needInterfaces | needSelection, jobs)) {
            return AXResult<Value>::fail(*error);
        }
        ElementList out;
        for (const auto& job : jobs) {
            const auto& f = job.facts;
            if (f.failed != AXError::success || !job.element || !f.ok(needSelection)) {
                continue;
            }
            if (f.selectionEnd != f.selectionStart) {
                out.push_back(job.element);
            }
        }
        return AXResult<Value>::ok(std::move(out));
    }

    // --- Answers ---

    AttributeAnswer answer(const Facts& f, std::string_view name) const {
        auto fail = [&](unsigned need) { return AttributeAnswer{f.error(need), std::nullopt}; };
        auto value = [](Value v) { return AttributeAnswer{AXError::success, std::move(v)}; };
        auto none = AttributeAnswer{AXError::noValue, std::nullopt};
        auto unsupported = AttributeAnswer{AXError::attributeUnsupported, std::nullopt};
        if (!f.ok(needRole)) {
            return fail(needRole);
        }
        // The secure-field rule, before anything of the element's text is looked at.
        if (isSecureContentAttribute(name) || name == "AXNumberOfCharacters" ||
            name == "AXSelectedTextRange") {
            if (!f.ok(needState)) {
                return fail(needState);
            }
            if (f.secure()) {
                return none;
            }
        }
        auto mapped = roleOf(f);
        if (name == "AXRole") {
            return value(std::string(mapped.axRole));
        }
        if (name == "AXSubrole") {
            if (mayBeLandmark(f.role)) {
                if (auto it = f.attributes.find(QStringLiteral("xml-roles"));
                    it != f.attributes.end()) {
                    if (const char* landmark = landmarkSubrole(it->second.toStdString())) {
                        return value(std::string(landmark));
                    }
                }
            }
            return mapped.axSubrole ? value(std::string(mapped.axSubrole)) : none;
        }
        if (name == "AXRoleDescription") {
            return mapped.roleDescription ? value(std::string(mapped.roleDescription))
                                          : unsupported;
        }
        if (name == "AXTitle") {
            if (!f.ok(needName)) {
                return fail(needName);
            }
            return isStaticText(f.role) ? none : value(f.name.toStdString());
        }
        if (name == "AXDescription") {
            return f.ok(needDescription) ? value(f.description.toStdString())
                                         : fail(needDescription);
        }
        if (name == "AXIdentifier") {
            if (!f.ok(needIdentifier)) {
                return f.errors[std::size_t(bitIndex(needIdentifier))] == AXError::cannotComplete
                           ? fail(needIdentifier)
                           : unsupported;
            }
            return f.identifier.isEmpty() ? none : value(f.identifier.toStdString());
        }
        if (name == "AXEnabled" || name == "AXSelected" || name == "AXFocused" ||
            name == "AXExpanded" || name == "AXMinimized" || name == "AXMain" ||
            name == "AXElementBusy") {
            if (!f.ok(needState)) {
                return fail(needState);
            }
            const auto& s = f.states;
            if (name == "AXElementBusy") {
                return value(s.has(stateBusy));
            }
            if (name == "AXEnabled") {
                return value(s.has(stateSensitive) || s.has(stateEnabled));
            }
            if (name == "AXSelected") {
                return value(s.has(stateSelected));
            }
            if (name == "AXFocused") {
                return value(s.has(stateFocused));
            }
            if (name == "AXExpanded") {
                return s.has(stateExpandable) ? value(s.has(stateExpanded)) : unsupported;
            }
            if (!isTopLevel(f)) {
                return unsupported;
            }
            return value(name == "AXMinimized" ? s.has(stateIconified) : s.has(stateActive));
        }
        if (name == "AXPosition" || name == "AXSize" || name == "AXFrame") {
            if (!f.ok(needExtents)) {
                return fail(needExtents);
            }
            const auto& e = f.extents;
            if (name == "AXPosition") {
                return value(Point{e.x, e.y});
            }
            if (name == "AXSize") {
                return value(Size{e.width, e.height});
            }
            return value(e);
        }
        if (name == "AXChildren") {
            if (!f.ok(needChildren)) {
                return fail(needChildren);
            }
            if (f.role == roleApplication) {
                noteTopLevels(f.children);
            }
            ElementList list;
            list.reserve(f.children.size());
            for (auto& c : f.children) {
                if (auto e = element(c)) {
                    list.push_back(e);
                }
            }
            return value(std::move(list));
        }
        if (name == "AXParent") {
            if (!f.ok(needParent)) {
                return fail(needParent);
            }
            auto p = element(f.parent);
            return p ? value(p) : none;
        }
        if (name == "AXValue") {
            if (!f.ok(needState)) {
                return fail(needState);
            }
            if (isCheckable(f.role)) {
                const auto& s = f.states;
                return value(Number{s.has(stateIndeterminate) ? 2.0
                                    : s.has(stateChecked)     ? 1.0
                                                              : 0.0});
            }
            if (f.ok(needValue)) {
                return value(Number{f.value});
            }
            if (hasTextValue(f.role)) {
                // A static text without a Text interface is read from its name, and so is a
                // Qt Quick label, whose Text interface is there but empty.
                if (isStaticText(f.role) && f.ok(needName) &&
                    (!f.ok(needText) || (f.text.isEmpty() && !f.name.isEmpty()))) {
                    return value(f.name.toStdString());
                }
                if (f.ok(needText)) {
                    return value(shownText(f.text));
                }
                return f.errors[std::size_t(bitIndex(needText))] == AXError::cannotComplete
                           ? fail(needText)
                           : none;
            }
            return unsupported;
        }
        if (name == "AXPlaceholderValue" || name == "AXPlaceholder") {
            auto it = f.attributes.find(QStringLiteral("placeholder-text"));
            return it == f.attributes.end() || it->second.isEmpty()
                       ? none
                       : value(it->second.toStdString());
        }
        if (name == "AXURL") {
            return f.ok(needURI) && !f.uri.isEmpty() ? value(Url{f.uri.toStdString()}) : none;
        }
        if (name == "AXMinValue" || name == "AXMaxValue" || name == "AXValueIncrement") {
            if (!f.ok(needRange)) {
                return f.ok(needInterfaces) && (f.interfaces & hasValue) ? fail(needRange)
                                                                         : unsupported;
            }
            return value(Number{name == "AXMinValue"   ? f.minimum
                                : name == "AXMaxValue" ? f.maximum
                                                       : f.increment});
        }
        if (name == "AXOrientation") {
            if (!f.ok(needState)) {
                return fail(needState);
            }
            if (f.states.has(stateVertical)) {
                return value(std::string("AXVerticalOrientation"));
            }
            return f.states.has(stateHorizontal) ? value(std::string("AXHorizontalOrientation"))
                                                 : none;
        }
        if (name == "AXMenuItemCmdChar" || name == "AXMenuItemCmdModifiers") {
            auto shortcut = f.ok(needKeyBinding) ? parseKeyBinding(f.keyBinding.toStdString())
                                                 : std::optional<MenuShortcut>();
            if (!shortcut) {
                return none;
            }
            return name == "AXMenuItemCmdChar" ? value(shortcut->key)
                                               : value(Number{double(shortcut->modifiers)});
        }
        if (name == "AXNumberOfCharacters") {
            return f.ok(needText) ? value(Number{double(f.text.size())}) : fail(needText);
        }
        if (name == "AXSelectedChildren") {
            if (!f.ok(needInterfaces)) {
                return fail(needInterfaces);
            }
            if (!(f.interfaces & hasSelection)) {
                return unsupported;
            }
            // A child that could not be read fails the whole answer, as a part of a list would
            // be taken for the whole.
            if (!f.ok(needSelected) ||
                f.errors[std::size_t(bitIndex(needSelected))] != AXError::success) {
                return fail(needSelected);
            }
            ElementList list;
            for (auto& ref : f.selected) {
                if (auto child = element(ref)) {
                    list.push_back(child);
                }
            }
            return value(std::move(list));
        }
        if (name == "AXSelectedText" || name == "AXSelectedTextRange") {
            if (!f.ok(needText) || !f.ok(needSelection)) {
                return f.ok(needText) ? fail(needSelection) : fail(needText);
            }
            int start = utf16Offset(f.text, std::min(f.selectionStart, f.selectionEnd));
            int end = utf16Offset(f.text, std::max(f.selectionStart, f.selectionEnd));
            if (name == "AXSelectedText") {
                return end > start ? value(f.text.mid(start, end - start).toStdString()) : none;
            }
            if (end > start) {
                return value(Range{start, end - start});
            }
            return f.caret >= 0 ? value(Range{utf16Offset(f.text, f.caret), 0}) : none;
        }
        return unsupported;
    }

    // The answers for each name of an element whose facts were read: what is not among the
    // facts (the window above an element, the apps of the desktop) is read as it needs.
    std::vector<AttributeAnswer> answers(const Element& e, const Ref& r, const Facts& f,
                                         const std::vector<std::string>& names) const {
        std::vector<AttributeAnswer> out;
        out.reserve(names.size());
        for (auto& n : names) {
            bool handled = false;
            auto s = special(e, r, n, &handled);
            if (handled) {
                out.push_back({s.error, std::move(s.value)});
            } else if (e.token() == systemWide) {
                out.push_back({AXError::attributeUnsupported, std::nullopt});
            } else {
                out.push_back(answer(f, n));
            }
        }
        return out;
    }

    // --- The app's windows and focus ---

    std::vector<Ref> appChildren(const Element& app, const Ref& r, AXError* error) const {
        auto f = read(app, r, needChildren);
        if (!f.ok(needChildren)) {
            *error = f.failed != AXError::success ? f.failed : f.error(needChildren);
            return {};
        }
        return f.children;
    }

    // The app's windows with their facts, in the app's order.
    std::vector<std::pair<Ref, Facts>> windowsOf(const Element& app, const Ref& r, unsigned needs,
                                                 AXError* error) const {
        auto children = appChildren(app, r, error);
        noteTopLevels(children);
        std::vector<Job> jobs(children.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            jobs[i].ref = children[i];
            jobs[i].element = element(children[i]);
            jobs[i].needs = needs | needRole | needState;
        }
        readAll(jobs);
        std::vector<std::pair<Ref, Facts>> out;
        for (auto& j : jobs) {
            if (j.facts.ok(needRole)) {
                out.emplace_back(j.ref, std::move(j.facts));
            }
        }
        return out;
    }

    std::optional<Ref> focusedWindow(const Element& app, const Ref& r, AXError* error) const {
        for (auto& [ref, facts] : windowsOf(app, r, 0, error)) {
            if (facts.ok(needState) && facts.states.has(stateActive)) {
                return ref;
            }
        }
        return std::nullopt;
    }

    // The window the app works in: its active one, else the one window it shows. An app that
    // lost the keys a moment ago (to a window of ours opened over it) still works in that
    // window; of several shown, nothing tells which one, so none is named.
    std::optional<Ref> mainWindow(const Element& app, const Ref& r, AXError* error) const {
        std::optional<Ref> shown;
        int showing = 0;
        for (auto& [ref, facts] : windowsOf(app, r, 0, error)) {
            if (!facts.ok(needState)) {
                continue;
            }
            if (facts.states.has(stateActive)) {
                return ref;
            }
            if (facts.states.has(stateShowing) && !facts.states.has(stateIconified)) {
                shown = ref;
                ++showing;
            }
        }
        return showing == 1 ? shown : std::nullopt;
    }

    // The element that has the keyboard focus: the deepest element of the app's active window
    // (of every window when none is active) that is FOCUSED and FOCUSABLE, else the deepest
    // FOCUSED one, read breadth first with many calls in flight. AT-SPI has no call that
    // answers it. Toolkits mark more than the focus FOCUSED: Qt 5 its editors' viewports (a
    // filler that cannot take the focus itself, below the editor), so a FOCUSED element that
    // cannot be focused stands for the focus only when nothing focusable is.
    std::optional<Ref> focusedElement(const Element& app, const Ref& r, AXError* error) const {
        auto windows = windowsOf(app, r, 0, error);
        struct Item {
            Ref ref;
            int depth;
            bool insideFocus;
        };
        std::deque<Item> frontier;
        for (auto& [ref, facts] : windows) {
            if (facts.ok(needState) && facts.states.has(stateActive)) {
                frontier.push_back({ref, 0, false});
            }
        }
        if (frontier.empty()) {
            for (auto& [ref, facts] : windows) {
                frontier.push_back({ref, 0, false});
            }
        }
        std::optional<Ref> best;
        int bestDepth = -1;
        std::optional<Ref> anyFocused;
        int anyDepth = -1;
        int budget = 20000;
        std::unordered_set<QString> seen;
        Pipeline pipe(connection, calls);
        std::deque<Job> jobs;
        bool narrowed = false;
        auto launch = [&] {
            while (pipe.inFlight() < std::size_t(callWindow) && !frontier.empty() && budget > 0) {
                auto [ref, depth, inside] = frontier.front();
                frontier.pop_front();
                if (!seen.insert(ref.bus + ref.path).second) {
                    continue;
                }
                --budget;
                auto& job = jobs.emplace_back();
                job.ref = ref;
                job.element = element(ref);
                job.needs = needState | needChildren;
                job.depth = depth;
                job.insideFocus = inside;
                job.timeoutMs = timeoutMs(job.element);
                job.done = [&](Job& j) {
                    if (!j.facts.ok(needState)) {
                        if (j.facts.error(needState) == AXError::cannotComplete) {
                            *error = AXError::cannotComplete;
                        }
                        return;
                    }
                    bool focused = j.facts.states.has(stateFocused);
                    bool focusable = j.facts.states.has(stateFocusable);
                    if (focused && j.depth > anyDepth) {
                        anyFocused = j.ref;
                        anyDepth = j.depth;
                    }
                    if (focused && focusable && j.depth > bestDepth) {
                        best = j.ref;
                        bestDepth = j.depth;
                        // A deeper focus can only lie inside this one.
                        frontier.clear();
                        narrowed = true;
                    }
                    bool inside = (focused && focusable) || j.insideFocus;
                    if (!narrowed || inside) {
                        for (auto& c : j.facts.children) {
                            frontier.push_back({c, j.depth + 1, inside});
                        }
                    }
                };
                start(pipe, job);
            }
        };
        launch();
        while (pipe.step()) {
            launch();
        }
        return best ? best : anyFocused;
    }

    // The app's menu bar: the first MENU_BAR near the top of its active window's tree, else
    // of its other windows.
    std::optional<Ref> menuBar(const Element& app, const Ref& r, AXError* error) const {
        auto windows = windowsOf(app, r, 0, error);
        std::stable_partition(windows.begin(), windows.end(), [](const auto& w) {
            return w.second.ok(needState) && w.second.states.has(stateActive);
        });
        for (auto& [window, facts] : windows) {
            std::deque<std::pair<Ref, int>> frontier{{window, 0}};
            while (!frontier.empty()) {
                auto [ref, depth] = frontier.front();
                frontier.pop_front();
                auto f = read(element(ref), ref, needRole | needChildren);
                if (f.ok(needRole) && f.role == roleMenuBar) {
                    return ref;
                }
                if (depth < 3) {
                    for (auto& c : f.children) {
                        frontier.emplace_back(c, depth + 1);
                    }
                }
            }
        }
        *error = AXError::noValue;
        return std::nullopt;
    }

    std::optional<ProcessID> activeProcess() const {
        return bridge ? bridge->activeWindowPID() : std::nullopt;
    }

    std::vector<Ref> apps() const {
        auto reply = callNow(methodCall({registryName, rootPath}, accessibleInterface,
                                        QStringLiteral("GetChildren")),
                             timeoutMs(Element(owner, systemWide)));
        if (reply.type() != QDBusMessage::ReplyMessage) {
            return {};
        }
        return refList(reply.arguments().value(0));
    }

    Element appOfPID(ProcessID pid) const {
        for (auto& a : apps()) {
            auto e = element(a);
            if (e && pidOfBus(busOf(e)) == pid) {
                return e;
            }
        }
        return Element(owner, numberedBit | std::uint32_t(pid));
    }

    std::optional<Element> focusedApplication() const {
        if (auto pid = activeProcess()) {
            auto app = appOfPID(*pid);
            return isUnknownApp(app) ? std::nullopt : std::optional(app);
        }
        // Without a window system: the app whose window is active.
        for (auto& a : apps()) {
            AXError error = AXError::success;
            auto app = element(a);
            if (focusedWindow(app, a, &error)) {
                return app;
            }
        }
        return std::nullopt;
    }

    AXResult<Value> special(const Element& e, const Ref& r, std::string_view name,
                            bool* handled) const {
        *handled = true;
        AXError error = AXError::noValue;
        if (e.token() == systemWide) {
            if (name == "AXChildren") {
                // The apps on the bus, as the registry lists them.
                ElementList list;
                for (auto& a : apps()) {
                    if (auto app = element(a)) {
                        list.push_back(app);
                    }
                }
                return AXResult<Value>::ok(std::move(list));
            }
            auto app = focusedApplication();
            if (name == "AXFocusedApplication") {
                return app ? AXResult<Value>::ok(*app) : AXResult<Value>::fail(AXError::noValue);
            }
            if (name == "AXFocusedUIElement" && app) {
                auto appRef = refOf(*app);
                if (auto f = focusedElement(*app, *appRef, &error)) {
                    return AXResult<Value>::ok(element(*f));
                }
                return AXResult<Value>::fail(error);
            }
            if (name == "AXFocusedWindow" && app) {
                if (auto w = focusedWindow(*app, *refOf(*app), &error)) {
                    return AXResult<Value>::ok(element(*w));
                }
                return AXResult<Value>::fail(error);
            }
            return AXResult<Value>::fail(name == "AXFocusedUIElement" || name == "AXFocusedWindow"
                                             ? AXError::noValue
                                             : AXError::attributeUnsupported);
        }
        if (r.path == rootPath) {
            if (name == "AXWindows") {
                ElementList list;
                auto windows = windowsOf(e, r, 0, &error);
                if (error != AXError::noValue) {
                    return AXResult<Value>::fail(error);
                }
                for (auto& [ref, facts] : windows) {
                    list.push_back(element(ref));
                }
                return AXResult<Value>::ok(std::move(list));
            }
            if (name == "AXFocusedWindow" || name == "AXMainWindow") {
                const auto w =
                    name == "AXMainWindow" ? mainWindow(e, r, &error) : focusedWindow(e, r, &error);
                if (w) {
                    return AXResult<Value>::ok(element(*w));
                }
                return AXResult<Value>::fail(error);
            }
            if (name == "AXFocusedUIElement") {
                if (auto f = focusedElement(e, r, &error)) {
                    return AXResult<Value>::ok(element(*f));
                }
                return AXResult<Value>::fail(error);
            }
            if (name == "AXMenuBar") {
                // Toolkits on the bus keep the menu bar inside its window's tree.
                if (auto bar = menuBar(e, r, &error)) {
                    return AXResult<Value>::ok(element(*bar));
                }
                return AXResult<Value>::fail(error);
            }
        }
        if (name == "AXVisibleCharacterRange") {
            return visibleRange(e, r);
        }
        if (name == "AXWindow" || name == "AXTopLevelUIElement") {
            Ref cur = r;
            for (int depth = 0; depth < 512 && !cur.isNull(); ++depth) {
                auto f = read(element(cur), cur, needRole | needParent);
                if (f.failed != AXError::success) {
                    return AXResult<Value>::fail(f.failed);
                }
                if (isTopLevel(f)) {
                    return AXResult<Value>::ok(element(cur));
                }
                if (f.role == roleApplication || !f.ok(needParent)) {
                    break;
                }
                cur = f.parent;
            }
            return AXResult<Value>::fail(AXError::noValue);
        }
        *handled = false;
        return AXResult<Value>::fail(AXError::attributeUnsupported);
    }

    // Whether an element of these facts can take a new value of an attribute.
    static bool settable(const Facts& f, std::string_view name) {
        if (!f.ok(needState) || !f.ok(needInterfaces)) {
            return false;
        }
        if (name == "AXValue") {
            bool editable = (f.interfaces & hasEditableText) && f.states.has(stateEditable) &&
                            !f.states.has(stateReadOnly);
            return editable || ((f.interfaces & hasValue) && !isCheckable(f.role));
        }
        if (name == "AXFocused") {
            return f.states.has(stateFocusable);
        }
        if (name == "AXSelectedTextRange") {
            return (f.interfaces & hasText) && !f.secure();
        }
        return false;
    }

    AXResult<std::vector<std::string>> actionNames(const Facts& f) const {
        if (f.failed != AXError::success) {
            return AXResult<std::vector<std::string>>::fail(f.failed);
        }
        std::vector<std::string> out;
        if (f.ok(needActions)) {
            std::vector<std::string> names;
            for (auto& a : f.actions) {
                names.push_back(a.toStdString());
            }
            for (auto& m : mapActions(names)) {
                if (!m.empty()) {
                    out.push_back(m);
                }
            }
        } else if (f.errors[std::size_t(bitIndex(needActions))] == AXError::cannotComplete) {
            return AXResult<std::vector<std::string>>::fail(AXError::cannotComplete);
        }
        if (bridge && isTopLevel(f)) {
            out.push_back("AXRaise");
        }
        return AXResult<std::vector<std::string>>::ok(std::move(out));
    }
};

AtspiAccessibility::AtspiAccessibility(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {
    impl_->owner = this;
}

AtspiAccessibility::~AtspiAccessibility() {
    QDBusConnection::disconnectFromBus(impl_->connectionName);
}

std::unique_ptr<AtspiAccessibility> AtspiAccessibility::connect(const Options& options,
                                                                std::string* error) {
    static std::atomic<int> serial{0};
    auto fail = [&](std::string text) -> std::unique_ptr<AtspiAccessibility> {
        if (error) {
            *error = std::move(text);
        }
        return nullptr;
    };
    QString address;
    if (options.busAddress) {
        address = QString::fromStdString(*options.busAddress);
    } else if (auto env = qEnvironmentVariable("AT_SPI_BUS_ADDRESS"); !env.isEmpty()) {
        address = env;
    } else {
        auto session = QDBusConnection::sessionBus();
        if (!session.isConnected()) {
            return fail("no session bus");
        }
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        auto reply = session.call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            return fail("the session bus has no accessibility bus (org.a11y.Bus: " +
                        reply.errorMessage().toStdString() + ")");
        }
        address = reply.arguments().value(0).toString();
        if (options.enableToolkits) {
            auto get = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
                                                      QStringLiteral("/org/a11y/bus"),
                                                      propertiesInterface, QStringLiteral("Get"));
            get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
            auto enabled = session.call(get, QDBus::Block, 5000);
            if (!unwrap(enabled.arguments().value(0)).toBool()) {
                auto set = QDBusMessage::createMethodCall(
                    QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                    propertiesInterface, QStringLiteral("Set"));
                set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
                    << QVariant::fromValue(QDBusVariant(true));
                session.call(set, QDBus::Block, 5000);
                qCInfo(lcAtspi) << "switched the desktop's accessibility on, so apps started "
                                   "from now on join the accessibility bus";
            }
        }
    }
    if (address.isEmpty()) {
        return fail("the accessibility bus has no address");
    }
    auto impl = std::make_unique<Impl>();
    impl->connectionName = QStringLiteral("torvane-atspi-%1").arg(serial++);
    impl->address = address.toStdString();
    impl->connection = QDBusConnection::connectToBus(address, impl->connectionName);
    impl->callWindow = std::max(1, options.callWindow);
    if (!impl->connection.isConnected()) {
        auto text = impl->connection.lastError().message().toStdString();
        QDBusConnection::disconnectFromBus(impl->connectionName);
        return fail("cannot connect to the accessibility bus: " + text);
    }
    return std::unique_ptr<AtspiAccessibility>(new AtspiAccessibility(std::move(impl)));
}

void AtspiAccessibility::setWindowSystemBridge(const WindowSystemBridge* bridge) {
    impl_->bridge = bridge;
}

int AtspiAccessibility::callWindow() const {
    return impl_->callWindow;
}

std::uint64_t AtspiAccessibility::callCount() const {
    return impl_->calls.load();
}

std::optional<std::pair<std::string, std::string>>
AtspiAccessibility::address(const Element& element) const {
    auto r = impl_->refOf(element);
    if (!r) {
        return std::nullopt;
    }
    return std::pair{r->bus.toStdString(), r->path.toStdString()};
}

Element AtspiAccessibility::elementAt(const std::string& bus, const std::string& path) const {
    return impl_->element(Ref{QString::fromStdString(bus), QString::fromStdString(path)});
}

const std::string& AtspiAccessibility::busAddress() const {
    return impl_->address;
}

bool AtspiAccessibility::isProcessTrusted() const {
    if (!impl_->connection.isConnected()) {
        return false;
    }
    auto reply = impl_->callNow(
        methodCall({registryName, rootPath}, accessibleInterface, QStringLiteral("GetRole")), 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

Element AtspiAccessibility::systemWideElement() const {
    return Element(this, Impl::systemWide);
}

Element AtspiAccessibility::applicationElement(ProcessID pid) const {
    return impl_->appOfPID(pid);
}

AXResult<std::vector<AttributeAnswer>>
AtspiAccessibility::copyMultipleAttributeValues(const Element& element,
                                                const std::vector<std::string>& names) const {
    using Result = AXResult<std::vector<AttributeAnswer>>;
    if (element.backend() != this) {
        return Result::fail(AXError::illegalArgument);
    }
    if (impl_->isUnknownApp(element)) {
        return Result::fail(AXError::invalidElement);
    }
    auto r = impl_->refOf(element);
    if (!r) {
        return Result::fail(AXError::invalidElement);
    }
    unsigned needs = 0;
    for (auto& n : names) {
        needs |= needsOf(n);
    }
    Facts facts;
    if (element.token() != Impl::systemWide) {
        facts = impl_->read(element, *r, needs);
        if (facts.failed != AXError::success) {
            return Result::fail(facts.failed);
        }
    }
    return Result::ok(impl_->answers(element, *r, facts, names));
}

AXResult<Value> AtspiAccessibility::copyAttributeValue(const Element& element,
                                                       std::string_view name) const {
    auto r = copyMultipleAttributeValues(element, {std::string(name)});
    if (!r.isOk()) {
        return AXResult<Value>::fail(r.error);
    }
    auto& a = r.value->front();
    if (a.error != AXError::success || !a.value) {
        return AXResult<Value>::fail(a.error == AXError::success ? AXError::noValue : a.error);
    }
    return AXResult<Value>::ok(std::move(*a.value));
}

AXResult<Value> AtspiAccessibility::copyParameterizedAttributeValue(const Element& element,
                                                                    std::string_view name,
                                                                    const Value& parameter) const {
    using Result = AXResult<Value>;
    auto r = impl_->refOf(element);
    if (!r || element.token() == Impl::systemWide) {
        return Result::fail(element.backend() == this ? AXError::parameterizedAttributeUnsupported
                                                      : AXError::illegalArgument);
    }
    if (name == "AXUIElementsForSearchPredicate") {
        auto* predicate = std::get_if<SearchPredicate>(&parameter);
        if (predicate && predicate->searchKey == "AXSelectedTextSearchKey") {
            return impl_->searchSelections(element, *r);
        }
        if (!predicate || predicate->searchKey != "AXButtonSearchKey") {
            return Result::fail(AXError::illegalArgument);
        }
        return impl_->searchButtons(element, *r, *predicate);
    }
    if (name != "AXStringForRange" && name != "AXBoundsForRange" && name != "AXLineRangeForIndex") {
        return Result::fail(AXError::parameterizedAttributeUnsupported);
    }
    std::optional<Range> asked;
    if (auto* range = std::get_if<Range>(&parameter)) {
        asked = *range;
    } else if (auto* index = std::get_if<Number>(&parameter);
               index && name == "AXLineRangeForIndex" && std::isfinite(index->value)) {
        asked = Range{std::int64_t(index->value), 0};
    }
    if (!asked || (name == "AXLineRangeForIndex") != std::holds_alternative<Number>(parameter)) {
        return Result::fail(AXError::illegalArgument);
    }
    auto f = impl_->textFacts(element, *r);
    if (f.failed != AXError::success) {
        return Result::fail(f.failed);
    }
    if (!f.ok(needState) || f.secure()) {
        return Result::fail(AXError::noValue);
    }
    if (!f.ok(needInterfaces) || !(f.interfaces & hasText)) {
        return Result::fail(AXError::parameterizedAttributeUnsupported);
    }
    if (!f.ok(needText)) {
        return Result::fail(f.error(needText));
    }
    const auto* range = &*asked;
    auto start = codePointOffset(f.text, qsizetype(range->location));
    auto end = codePointOffset(f.text, qsizetype(range->location + range->length));
    if (range->location < 0 || range->length < 0 || !start || !end) {
        return Result::fail(AXError::illegalArgument);
    }
    if (name == "AXStringForRange") {
        return Result::ok(
            f.text.mid(qsizetype(range->location), qsizetype(range->length)).toStdString());
    }
    const int timeout = impl_->timeoutMs(element);
    if (name == "AXLineRangeForIndex") {
        AXError error = AXError::noValue;
        auto line = impl_->lineAt(*r, *start, timeout, &error);
        if (!line) {
            return Result::fail(error);
        }
        const int count = int(f.text.toUcs4().size());
        const int from = std::clamp(line->first, 0, count);
        const int to = std::clamp(line->second, from, count);
        const int at = utf16Offset(f.text, from);
        return Result::ok(Range{at, utf16Offset(f.text, to) - at});
    }
    // One character's box is its own extents; a longer range's, the range's.
    auto reply =
        range->length == 1
            ? impl_->callNow(methodCall(*r, textInterface, QStringLiteral("GetCharacterExtents"),
                                        {*start, QVariant::fromValue(uint(screenCoordinates))}),
                             timeout)
            : impl_->callNow(
                  methodCall(*r, textInterface, QStringLiteral("GetRangeExtents"),
                             {*start, *end, QVariant::fromValue(uint(screenCoordinates))}),
                  timeout);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return Result::fail(errorOf(reply, false));
    }
    auto rect = rectOf(reply.arguments());
    return rect ? Result::ok(*rect) : Result::fail(AXError::noValue);
}

AXResult<std::vector<std::string>>
AtspiAccessibility::copyActionNames(const Element& element) const {
    auto r = impl_->refOf(element);
    if (!r || element.token() == Impl::systemWide) {
        return AXResult<std::vector<std::string>>::fail(
            element.backend() == this ? AXError::noValue : AXError::illegalArgument);
    }
    return impl_->actionNames(impl_->read(element, *r, describes | needActions));
}

AXResult<bool> AtspiAccessibility::isAttributeSettable(const Element& element,
                                                       std::string_view name) const {
    auto r = impl_->refOf(element);
    if (!r || element.token() == Impl::systemWide) {
        return AXResult<bool>::fail(element.backend() == this ? AXError::noValue
                                                              : AXError::illegalArgument);
    }
    auto f = impl_->read(element, *r, describes);
    if (f.failed != AXError::success) {
        return AXResult<bool>::fail(f.failed);
    }
    return AXResult<bool>::ok(Impl::settable(f, name));
}

AXError AtspiAccessibility::setAttributeValue(const Element& element, std::string_view name,
                                              const Value& value) const {
    auto r = impl_->refOf(element);
    if (!r || element.token() == Impl::systemWide) {
        return element.backend() == this ? AXError::attributeUnsupported : AXError::illegalArgument;
    }
    if (name != "AXValue" && name != "AXFocused" && name != "AXSelectedTextRange") {
        return AXError::attributeUnsupported;
    }
    auto f = impl_->read(element, *r,
                         describes | (name == "AXSelectedTextRange" ? unsigned(needText) : 0u));
    if (f.failed != AXError::success) {
        return f.failed;
    }
    if (!Impl::settable(f, name)) {
        return AXError::attributeUnsupported;
    }
    int timeout = impl_->timeoutMs(element);
    QDBusMessage call;
    if (name == "AXValue") {
        if (auto* s = std::get_if<std::string>(&value); s && (f.interfaces & hasEditableText)) {
            call = methodCall(*r, editableTextInterface, QStringLiteral("SetTextContents"),
                              {QString::fromStdString(*s)});
        } else if (auto* n = std::get_if<Number>(&value); n && (f.interfaces & hasValue)) {
            call = methodCall(*r, propertiesInterface, QStringLiteral("Set"),
                              {valueInterface, QStringLiteral("CurrentValue"),
                               QVariant::fromValue(QDBusVariant(n->value))});
        } else {
            return AXError::illegalArgument;
        }
    } else if (name == "AXFocused") {
        auto* on = std::get_if<bool>(&value);
        if (!on) {
            return AXError::illegalArgument;
        }
        if (!*on) {
            return AXError::success; // focus leaves an element only by going elsewhere
        }
        call = methodCall(*r, componentInterface, QStringLiteral("GrabFocus"));
    } else {
        auto* range = std::get_if<Range>(&value);
        auto start = range ? codePointOffset(f.text, qsizetype(range->location)) : std::nullopt;
        auto end = range ? codePointOffset(f.text, qsizetype(range->location + range->length))
                         : std::nullopt;
        if (!start || !end || range->length < 0) {
            return AXError::illegalArgument;
        }
        if (range->length == 0) {
            call = methodCall(*r, textInterface, QStringLiteral("SetCaretOffset"), {*start});
        } else {
            // SetSelection changes a selection that exists; where there is none yet (GTK
            // answers false then), AddSelection makes the first one.
            auto count = impl_->callNow(
                methodCall(*r, textInterface, QStringLiteral("GetNSelections")), timeout);
            if (count.type() != QDBusMessage::ReplyMessage) {
                return errorOf(count, false) == AXError::attributeUnsupported
                           ? AXError::failure
                           : errorOf(count, false);
            }
            call =
                count.arguments().value(0).toInt() > 0
                    ? methodCall(*r, textInterface, QStringLiteral("SetSelection"),
                                 {0, *start, *end})
                    : methodCall(*r, textInterface, QStringLiteral("AddSelection"), {*start, *end});
        }
    }
    auto reply = impl_->callNow(call, timeout);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return errorOf(reply, false) == AXError::attributeUnsupported ? AXError::failure
                                                                      : errorOf(reply, false);
    }
    auto ok = reply.arguments().isEmpty() || reply.arguments().value(0).toBool();
    return ok ? AXError::success : AXError::failure;
}

AXError AtspiAccessibility::performAction(const Element& element, std::string_view action) const {
    auto r = impl_->refOf(element);
    if (!r || element.token() == Impl::systemWide) {
        return element.backend() == this ? AXError::actionUnsupported : AXError::illegalArgument;
    }
    auto f = impl_->read(element, *r, describes | needActions | needName | needExtents);
    if (f.failed != AXError::success) {
        return f.failed;
    }
    if (action == "AXRaise") {
        if (!impl_->isTopLevel(f) || !impl_->bridge) {
            return AXError::actionUnsupported;
        }
        auto number = windowNumber(element);
        return number && impl_->bridge->activate(*number) ? AXError::success : AXError::failure;
    }
    if (action == "AXScrollToVisible" && (f.interfaces & hasComponent)) {
        constexpr uint scrollAnywhere = 4;
        auto reply = impl_->callNow(methodCall(*r, componentInterface, QStringLiteral("ScrollTo"),
                                               {QVariant::fromValue(scrollAnywhere)}),
                                    impl_->timeoutMs(element));
        if (reply.type() != QDBusMessage::ReplyMessage) {
            auto e = errorOf(reply, false);
            return e == AXError::attributeUnsupported ? AXError::actionUnsupported : e;
        }
        return reply.arguments().value(0).toBool() ? AXError::success : AXError::failure;
    }
    if (!f.ok(needActions)) {
        auto e = f.errors[std::size_t(bitIndex(needActions))];
        return e == AXError::cannotComplete ? e : AXError::actionUnsupported;
    }
    std::vector<std::string> names;
    for (auto& a : f.actions) {
        names.push_back(a.toStdString());
    }
    auto mapped = mapActions(names);
    auto it = std::find(mapped.begin(), mapped.end(), action);
    if (it == mapped.end()) {
        return AXError::actionUnsupported;
    }
    int index = int(it - mapped.begin());
    // No answer within the time-out: the app may still have acted.
    auto reply =
        impl_->callNow(methodCall(*r, actionInterface, QStringLiteral("DoAction"), {index}),
                       impl_->timeoutMs(element));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        auto e = errorOf(reply, false);
        return e == AXError::attributeUnsupported ? AXError::failure : e;
    }
    return reply.arguments().value(0).toBool() ? AXError::success : AXError::failure;
}

AXResult<Element> AtspiAccessibility::elementAtPosition(const Element& application, double x,
                                                        double y) const {
    using Result = AXResult<Element>;
    if (application.backend() != this) {
        return Result::fail(AXError::illegalArgument);
    }
    Element app = application;
    if (application.token() == Impl::systemWide) {
        auto pid = impl_->bridge ? impl_->bridge->windowPIDAt(x, y) : std::nullopt;
        if (!pid) {
            return Result::fail(AXError::noValue);
        }
        app = impl_->appOfPID(*pid);
    }
    if (impl_->isUnknownApp(app)) {
        return Result::fail(AXError::invalidElement);
    }
    auto appRef = impl_->refOf(app);
    if (!appRef) {
        return Result::fail(AXError::invalidElement);
    }
    AXError error = AXError::noValue;
    auto windows = impl_->windowsOf(app, *appRef, needExtents, &error);
    std::optional<Ref> current;
    for (auto& [ref, facts] : windows) {
        const auto& e = facts.extents;
        bool inside = facts.ok(needExtents) && x >= e.x && y >= e.y && x < e.x + e.width &&
                      y < e.y + e.height && facts.states.has(stateShowing);
        if (inside && (!current || facts.states.has(stateActive))) {
            current = ref;
        }
    }
    if (!current) {
        return Result::fail(error == AXError::cannotComplete ? error : AXError::noValue);
    }
    // Each call answers the child at the point; the deepest is the answer.
    for (int depth = 0; depth < 512; ++depth) {
        auto reply = impl_->callNow(
            methodCall(*current, componentInterface, QStringLiteral("GetAccessibleAtPoint"),
                       {int(x), int(y), QVariant::fromValue(uint(screenCoordinates))}),
            impl_->timeoutMs(app));
        if (reply.type() != QDBusMessage::ReplyMessage) {
            auto e = errorOf(reply, false);
            if (e == AXError::cannotComplete) {
                return Result::fail(e);
            }
            break;
        }
        auto next = refFromVariant(reply.arguments().value(0));
        if (next.isNull() || (next.bus == current->bus && next.path == current->path)) {
            break;
        }
        current = next;
    }
    return Result::ok(impl_->element(*current));
}

AXError AtspiAccessibility::setMessagingTimeout(const Element& element, double seconds) const {
    if (seconds < 0 || element.backend() != this) {
        return AXError::illegalArgument;
    }
    std::unique_lock lock(impl_->mutex);
    if (element.token() == Impl::systemWide) {
        impl_->globalTimeout = seconds;
    } else {
        impl_->timeouts[element.token()] = seconds;
    }
    return AXError::success;
}

AXResult<ProcessID> AtspiAccessibility::pid(const Element& element) const {
    if (element.backend() != this || element.token() == Impl::systemWide) {
        return AXResult<ProcessID>::fail(AXError::illegalArgument);
    }
    if (impl_->isUnknownApp(element)) {
        return AXResult<ProcessID>::ok(ProcessID(element.token() & Impl::lowMask));
    }
    auto pid = impl_->pidOfBus(impl_->busOf(element));
    return pid ? AXResult<ProcessID>::ok(*pid) : AXResult<ProcessID>::fail(AXError::invalidElement);
}

std::optional<std::uint32_t> AtspiAccessibility::windowNumber(const Element& window) const {
    auto r = impl_->refOf(window);
    if (!r || !impl_->bridge || window.token() == Impl::systemWide) {
        return std::nullopt;
    }
    auto f = impl_->read(window, *r, needRole | needName | needExtents);
    if (f.failed != AXError::success || !impl_->isTopLevel(f)) {
        return std::nullopt;
    }
    auto pid = impl_->pidOfBus(impl_->busOf(window));
    if (!pid) {
        return std::nullopt;
    }
    return impl_->bridge->windowFor(*pid, f.name.toStdString(),
                                    f.ok(needExtents) ? std::optional(f.extents) : std::nullopt);
}

std::optional<std::vector<TreeReadEntry>>
AtspiAccessibility::readTree(const Element& root, const TreeReadRequest& request) const {
    auto rootRef = impl_->refOf(root);
    if (!rootRef || root.token() == Impl::systemWide) {
        return std::nullopt;
    }
    unsigned needs = 0;
    for (auto& n : request.attributes) {
        needs |= needsOf(n);
    }
    if (request.actions) {
        needs |= describes | needActions;
    }
    if (!request.settable.empty()) {
        needs |= describes;
    }
    auto& impl = *impl_;
    Pipeline pipe(impl.connection, impl.calls);
    // Known elements not asked yet, in outline order (a path of child positions).
    std::map<std::vector<std::uint32_t>, std::pair<Ref, int>> frontier;
    frontier.emplace(std::vector<std::uint32_t>{}, std::pair{*rootRef, 0});
    std::deque<Impl::Job> jobs;
    std::vector<std::pair<std::vector<std::uint32_t>, TreeReadEntry>> done;
    std::unordered_set<std::uint64_t> seen;
    int started = 0;
    const int limit = request.maxElements > 0 ? request.maxElements : 1 << 20;
    const int maxDepth = request.maxDepth > 0 ? request.maxDepth : 512;

    auto complete = [&](Impl::Job& j) {
        TreeReadEntry entry;
        entry.element = j.element;
        entry.error = j.facts.failed;
        if (entry.error == AXError::success) {
            for (auto& n : request.attributes) {
                entry.attributes.push_back(impl.answer(j.facts, n));
            }
            if (request.actions) {
                entry.actions = impl.actionNames(j.facts);
            }
            for (auto& n : request.settable) {
                entry.settable.push_back(AXResult<bool>::ok(Impl::settable(j.facts, n)));
            }
            if (j.facts.ok(needChildren) && j.depth < maxDepth) {
                for (std::size_t i = 0; i < j.facts.children.size(); ++i) {
                    auto path = j.path;
                    path.push_back(std::uint32_t(i));
                    frontier.emplace(std::move(path), std::pair{j.facts.children[i], j.depth + 1});
                }
            }
        }
        done.emplace_back(std::move(j.path), std::move(entry));
    };
    auto launch = [&] {
        while (pipe.inFlight() < std::size_t(impl.callWindow) && !frontier.empty() &&
               started < limit && !(request.stop && request.stop->load())) {
            auto node = frontier.extract(frontier.begin());
            auto& [ref, depth] = node.mapped();
            auto e = impl.element(ref);
            if (!e || !seen.insert(e.token()).second) {
                continue;
            }
            ++started;
            auto& job = jobs.emplace_back();
            job.ref = ref;
            job.element = e;
            // The children are read to go deeper; at the depth limit only where asked for,
            // which spares a round trip per element on a one-level read of a menu or list.
            job.needs = depth < maxDepth ? needs | needChildren : needs;
            job.path = std::move(node.key());
            job.depth = depth;
            job.timeoutMs = impl.timeoutMs(e);
            job.done = complete;
            impl.start(pipe, job);
        }
    };
    launch();
    while (pipe.step()) {
        launch();
    }
    std::sort(done.begin(), done.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<TreeReadEntry> out;
    out.reserve(done.size());
    for (auto& [path, entry] : done) {
        out.push_back(std::move(entry));
    }
    return out;
}

std::optional<std::vector<TreeReadEntry>>
AtspiAccessibility::readElements(const std::vector<ElementReadRequest>& requests) const {
    auto& impl = *impl_;
    std::vector<TreeReadEntry> out(requests.size());
    std::vector<Impl::Job> jobs;
    std::vector<std::size_t> of;
    jobs.reserve(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& request = requests[i];
        out[i].element = request.element;
        auto ref = request.element.backend() == this ? impl.refOf(request.element) : std::nullopt;
        if (!ref || request.element.token() == Impl::systemWide ||
            impl.isUnknownApp(request.element)) {
            out[i].error = request.element.backend() == this ? AXError::invalidElement
                                                             : AXError::illegalArgument;
            continue;
        }
        unsigned needs = request.actions ? describes | needActions : 0;
        for (auto& n : request.attributes) {
            needs |= needsOf(n);
        }
        auto& job = jobs.emplace_back();
        job.ref = *ref;
        job.element = request.element;
        job.needs = needs;
        of.push_back(i);
    }
    impl.readAll(jobs);
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        auto& job = jobs[k];
        auto& entry = out[of[k]];
        const auto& request = requests[of[k]];
        entry.error = job.facts.failed;
        if (entry.error != AXError::success) {
            continue;
        }
        entry.attributes = impl.answers(job.element, job.ref, job.facts, request.attributes);
        if (request.actions) {
            entry.actions = impl.actionNames(job.facts);
        }
    }
    return out;
}

} // namespace torvane::platform::ax
