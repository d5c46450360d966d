#pragma once
// A screen reader inside a test that shows the app's own views on the test desktop: it reads
// this process's windows through our accessibility backend (AT-SPI over D-Bus), as screen
// readers and computer-use agents do, and acts on them. Qt answers the accessibility bus on the
// GUI thread, so every read and action runs on a thread of its own while the calling GUI thread
// keeps turning the app's events; call it from the GUI thread only.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace torvane::testing {

// One element as a screen reader hears it.
struct Heard {
    platform::ax::Element element;
    std::string role;
    // The title, else the text value, else the description.
    std::string name;
    bool enabled = false;
    std::vector<std::string> actions;
    // The AT-SPI states set ("showing", "busy", "editable", "read-only", "checked", ...).
    std::set<std::string> states;
    // A number value: a check state, a slider's or a scroll bar's position.
    std::optional<double> value;

    bool has(const std::string& state) const { return states.count(state) > 0; }
};

class ScreenReader {
public:
    const platform::ax::AtspiAccessibility& bus() const {
        return *platform::desktopBackends().atspi;
    }

    // Runs `work` on a thread of its own while this thread runs the app's events. A reader
    // that never comes back would later touch this frame: the test stops.
    template <class T>
    T offThread(const std::function<T()>& work) const {
        std::optional<T> result;
        std::atomic<bool> done = false;
        std::thread reader([&] {
            result.emplace(work());
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!done) {
            if (clock.elapsed() > 120'000) {
                ADD_FAILURE() << "the accessibility bus did not answer in time";
                std::abort();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        reader.join();
        return std::move(*result);
    }

    // Every element of this process's window titled `window`, the window first.
    std::vector<Heard> elements(const std::string& window) const {
        return offThread<std::vector<Heard>>([&] { return read(window); });
    }
    std::optional<Heard> find(const std::string& window, const std::string& role,
                              const std::string& name) const {
        for (auto& e : elements(window)) {
            if (e.role == role && e.name == name) {
                return e;
            }
        }
        return std::nullopt;
    }
    // Waits until the window has an element of that role and name of which `holds` is true
    // (of several of one name, such as a folder's row and its chevron, the first that holds).
    std::optional<Heard> waitFor(const std::string& window, const std::string& role,
                                 const std::string& name,
                                 const std::function<bool(const Heard&)>& holds = {}) const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30'000) {
            for (auto& e : elements(window)) {
                if (e.role == role && e.name == name && (!holds || holds(e))) {
                    return e;
                }
            }
        }
        return std::nullopt;
    }
    // Waits until the window no longer shows the element (gone, or there but hidden).
    bool waitUntilGone(const std::string& window, const std::string& role,
                       const std::string& name) const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30'000) {
            auto e = find(window, role, name);
            if (!e || !e->has("showing")) {
                return true;
            }
        }
        return false;
    }
    bool hasWindow(const std::string& title) const {
        return offThread<bool>([&] { return windowElement(title).has_value(); });
    }
    platform::ax::AXError act(const Heard& e, const std::string& action) const {
        return offThread<platform::ax::AXError>(
            [&] { return bus().performAction(e.element, action); });
    }
    platform::ax::AXError setValue(const Heard& e, double value) const {
        return offThread<platform::ax::AXError>([&] {
            return bus().setAttributeValue(e.element, "AXValue", platform::ax::Number{value});
        });
    }
    bool valueSettable(const Heard& e) const {
        return offThread<bool>([&] {
            auto settable = bus().isAttributeSettable(e.element, "AXValue");
            return settable.value.value_or(false);
        });
    }
    // Sets a text field's text, as a screen reader does (EditableText.SetTextContents).
    platform::ax::AXError setText(const Heard& e, const std::string& text) const {
        return offThread<platform::ax::AXError>(
            [&] { return bus().setAttributeValue(e.element, "AXValue", text); });
    }
    // A method of the element's own on the bus, by its AT-SPI interface and name, for what the
    // backend has no attribute for (EditableText's InsertText, DeleteText, CutText, ...).
    QDBusMessage call(const Heard& e, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) const {
        return offThread<QDBusMessage>([&] {
            auto where = bus().address(e.element);
            if (!where) {
                return QDBusMessage::createError(QStringLiteral("torvane.NoElement"),
                                                 QStringLiteral("the element has no address"));
            }
            auto message = QDBusMessage::createMethodCall(QString::fromStdString(where->first),
                                                          QString::fromStdString(where->second),
                                                          interface, method);
            message.setArguments(arguments);
            return connection().call(message, QDBus::Block, 30'000);
        });
    }
    // The AT-SPI interfaces the element offers ("org.a11y.atspi.EditableText", ...).
    std::set<std::string> interfaces(const Heard& e) const {
        std::set<std::string> out;
        const auto reply =
            call(e, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetInterfaces"));
        for (const auto& name : reply.arguments().value(0).toStringList()) {
            out.insert(name.toStdString());
        }
        return out;
    }
    // Where a text field's caret is (Text.CaretOffset); -1 when it has none.
    int caret(const Heard& e) const {
        const auto reply =
            call(e, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("CaretOffset")});
        return reply.type() == QDBusMessage::ReplyMessage
                   ? reply.arguments().value(0).value<QDBusVariant>().variant().toInt()
                   : -1;
    }
    // Whether another app's own accessibility reports one of its windows as the active one
    // (its "AXMain"), as it does while it has the focus.
    bool reportsActive(pid_t pid) const {
        return offThread<bool>([&] {
            namespace ax = platform::ax;
            const auto windows =
                bus().copyAttributeValue(bus().applicationElement(pid), "AXWindows");
            const auto* list = ax::asElementList(windows.value);
            for (const auto& w : list ? *list : ax::ElementList{}) {
                const auto main = bus().copyAttributeValue(w, "AXMain");
                const auto* on = main.value ? std::get_if<bool>(&*main.value) : nullptr;
                if (on && *on) {
                    return true;
                }
            }
            return false;
        });
    }
    std::string text(const Heard& e) const {
        return offThread<std::string>([&] {
            const auto value = bus().copyAttributeValue(e.element, "AXValue");
            auto* s = platform::ax::asString(value.value);
            return s ? *s : std::string();
        });
    }

    // The element's AT-SPI states by name: what the layer's attributes do not carry (busy,
    // editable, read-only, showing) a screen reader reads from the bus directly.
    std::set<std::string> states(const platform::ax::Element& e) const {
        static constexpr std::array<const char*, 44> names = {
            "invalid",         "active",
            "armed",           "busy",
            "checked",         "collapsed",
            "defunct",         "editable",
            "enabled",         "expandable",
            "expanded",        "focusable",
            "focused",         "has-tooltip",
            "horizontal",      "iconified",
            "modal",           "multi-line",
            "multiselectable", "opaque",
            "pressed",         "resizable",
            "selectable",      "selected",
            "sensitive",       "showing",
            "single-line",     "stale",
            "transient",       "vertical",
            "visible",         "manages-descendants",
            "indeterminate",   "required",
            "truncated",       "animated",
            "invalid-entry",   "supports-autocompletion",
            "selectable-text", "is-default",
            "visited",         "checkable",
            "has-popup",       "read-only"};
        std::set<std::string> out;
        auto where = bus().address(e);
        if (!where) {
            return out;
        }
        auto reply = connection().call(QDBusMessage::createMethodCall(
            QString::fromStdString(where->first), QString::fromStdString(where->second),
            QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState")));
        const auto words = qdbus_cast<QList<uint>>(reply.arguments().value(0));
        for (int w = 0; w < words.size(); ++w) {
            for (unsigned bit = 0; bit < 32; ++bit) {
                const std::size_t n = std::size_t(w) * 32 + bit;
                if ((words[w] & (1u << bit)) && n < names.size()) {
                    out.insert(names[n]);
                }
            }
        }
        return out;
    }

private:
    QDBusConnection connection() const {
        return QDBusConnection::connectToBus(QString::fromStdString(bus().busAddress()),
                                             QStringLiteral("torvane-screen-reader"));
    }

    std::optional<platform::ax::Element> windowElement(const std::string& title) const {
        namespace ax = platform::ax;
        auto windows = bus().copyAttributeValue(bus().applicationElement(::getpid()), "AXWindows");
        for (const auto& w : ax::asElementList(windows.value) ? *ax::asElementList(windows.value)
                                                              : ax::ElementList{}) {
            const auto read = bus().copyAttributeValue(w, "AXTitle");
            auto* t = ax::asString(read.value);
            if (t && *t == title) {
                return w;
            }
        }
        return std::nullopt;
    }

    std::vector<Heard> read(const std::string& window) const {
        namespace ax = platform::ax;
        std::vector<Heard> out;
        auto root = windowElement(window);
        if (!root) {
            return out;
        }
        ax::TreeReadRequest request{
            {"AXRole", "AXTitle", "AXValue", "AXEnabled", "AXDescription"}, true, {}, 5000, 0};
        for (const auto& entry :
             bus().readTree(*root, request).value_or(std::vector<ax::TreeReadEntry>{})) {
            if (entry.error != ax::AXError::success) {
                continue;
            }
            const auto& a = entry.attributes;
            const auto text = [&](std::size_t i) {
                auto* s = ax::asString(a[i].value);
                return s ? *s : std::string();
            };
            Heard e;
            e.element = entry.element;
            e.role = text(0);
            for (std::size_t i : {1u, 2u, 4u}) {
                if (e.name.empty()) {
                    e.name = text(i);
                }
            }
            auto* enabled = a[3].value ? std::get_if<bool>(&*a[3].value) : nullptr;
            e.enabled = enabled && *enabled;
            if (auto* n = a[2].value ? std::get_if<ax::Number>(&*a[2].value) : nullptr) {
                e.value = n->value;
            }
            if (entry.actions && entry.actions->value) {
                e.actions = *entry.actions->value;
            }
            e.states = states(e.element);
            out.push_back(std::move(e));
        }
        return out;
    }
};

} // namespace torvane::testing
