#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <ostream>
#include <string>
#include <vector>

namespace torvane::testing {

// What a screen reader hears of text on the accessibility bus: each text change and caret move of
// this process's elements, from the moment it listens (apps send only what someone listens for).
class TextEvents : public QObject {
    Q_OBJECT

public:
    struct Heard {
        std::string path;
        // "insert", "delete", "caret" or "selection".
        std::string kind;
        int position = 0;
        std::string text;

        bool operator==(const Heard&) const = default;
    };

    explicit TextEvents(const std::string& address)
        : bus_(QDBusConnection::connectToBus(QString::fromStdString(address),
                                             QStringLiteral("torvane-text-events"))) {
        for (const char* event :
             {"object:text-changed", "object:text-caret-moved", "object:text-selection-changed"}) {
            bus_.call(QDBusMessage::createMethodCall("org.a11y.atspi.Registry",
                                                     "/org/a11y/atspi/registry",
                                                     "org.a11y.atspi.Registry", "RegisterEvent")
                      << QString::fromLatin1(event));
        }
        bus_.connect(QString(), QString(), "org.a11y.atspi.Event.Object", "TextChanged", this,
                     SLOT(textChanged(QDBusMessage)));
        bus_.connect(QString(), QString(), "org.a11y.atspi.Event.Object", "TextCaretMoved", this,
                     SLOT(caretMoved(QDBusMessage)));
        bus_.connect(QString(), QString(), "org.a11y.atspi.Event.Object", "TextSelectionChanged",
                     this, SLOT(selectionChanged(QDBusMessage)));
    }
    ~TextEvents() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("torvane-text-events"));
    }

    // What was heard of the element at `path` since the last call.
    std::vector<Heard> take(const std::string& path) {
        std::vector<Heard> out;
        for (auto& e : heard_) {
            if (e.path == path) {
                out.push_back(e);
            }
        }
        heard_.clear();
        return out;
    }

private slots:
    void textChanged(const QDBusMessage& m) {
        const auto a = m.arguments();
        heard_.push_back({m.path().toStdString(), a.value(0).toString().toStdString(),
                          a.value(1).toInt(),
                          a.value(3).value<QDBusVariant>().variant().toString().toStdString()});
    }
    void caretMoved(const QDBusMessage& m) {
        heard_.push_back({m.path().toStdString(), "caret", m.arguments().value(1).toInt(), ""});
    }
    void selectionChanged(const QDBusMessage& m) {
        heard_.push_back({m.path().toStdString(), "selection", 0, ""});
    }

private:
    QDBusConnection bus_;
    std::vector<Heard> heard_;
};

inline void PrintTo(const TextEvents::Heard& e, std::ostream* out) {
    *out << e.kind << "@" << e.position << " \"" << e.text << "\"";
}

} // namespace torvane::testing
