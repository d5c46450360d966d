#pragma once
// What the walkthrough can point at: a named place of the live interface (the dock, a card's run
// action, the Home window...), equal and hashed by its kind and payload. Views mark such a place
// with a FirstSuggestionAnchor; QML makes targets through the FirstSuggestionTargets factories
// (`FirstSuggestionTargets.dockRow(id)`), and a view with nothing to mark leaves its anchor's
// target undefined.

#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QJSEngine;
class QQmlEngine;

namespace torvane::onboarding::anchors {

// The overlay a card is shown on: the pointer's, or the in-situ overlay over another app.
enum class FirstSuggestionSurface { cursor, inSitu };

// "cursor", "inSitu"; the same table both ways.
std::string_view surfaceName(FirstSuggestionSurface surface);
std::optional<FirstSuggestionSurface> surfaceNamed(std::string_view name);

class FirstSuggestionTarget {
    Q_GADGET
    QML_VALUE_TYPE(firstSuggestionTarget)
    QML_UNCREATABLE("Made by the FirstSuggestionTargets factories.")
    Q_PROPERTY(QString kind READ kindText CONSTANT)
    Q_PROPERTY(QString surface READ surfaceText CONSTANT)
    Q_PROPERTY(QString itemID READ itemIDText CONSTANT)

public:
    enum class Kind {
        dock,
        askRow,
        mainApp,
        detail,
        run,
        askBox,
        askHome,
        tourNote,
        tourComment,
        cursorHint,
        dockCard,
        dockRow,
        homeThread,
        threadReply,
    };

    // The ambient dock's icon rail. (QML needs a default value; it is the dock.)
    FirstSuggestionTarget() = default;
    explicit FirstSuggestionTarget(Kind kind)
        : kind_(kind) {}

    static FirstSuggestionTarget dock() { return FirstSuggestionTarget(Kind::dock); }
    static FirstSuggestionTarget askRow() { return FirstSuggestionTarget(Kind::askRow); }
    static FirstSuggestionTarget mainApp() { return FirstSuggestionTarget(Kind::mainApp); }
    static FirstSuggestionTarget detail(FirstSuggestionSurface surface);
    static FirstSuggestionTarget run(FirstSuggestionSurface surface);
    static FirstSuggestionTarget askBox() { return FirstSuggestionTarget(Kind::askBox); }
    static FirstSuggestionTarget askHome() { return FirstSuggestionTarget(Kind::askHome); }
    static FirstSuggestionTarget tourNote() { return FirstSuggestionTarget(Kind::tourNote); }
    static FirstSuggestionTarget tourComment() { return FirstSuggestionTarget(Kind::tourComment); }
    static FirstSuggestionTarget cursorHint() { return FirstSuggestionTarget(Kind::cursorHint); }
    static FirstSuggestionTarget dockCard() { return FirstSuggestionTarget(Kind::dockCard); }
    static FirstSuggestionTarget dockRow(std::string itemID);
    static FirstSuggestionTarget homeThread() { return FirstSuggestionTarget(Kind::homeThread); }
    static FirstSuggestionTarget threadReply() { return FirstSuggestionTarget(Kind::threadReply); }

    Kind kind() const { return kind_; }
    // The card's surface, for `detail` and `run` only.
    std::optional<FirstSuggestionSurface> surface() const { return surface_; }
    // The dock row's item, for `dockRow` only.
    const std::string& itemID() const { return itemID_; }

    // "dock", "dockRow(abc)", "detail(cursor)": for logs and test names.
    std::string description() const;
    // The kind's case name.
    static std::string_view kindName(Kind kind);

    // A target held by a QVariant (from QML): none for undefined, null or anything else.
    static std::optional<FirstSuggestionTarget> from(const QVariant& value);
    QVariant toVariant() const { return QVariant::fromValue(*this); }

    friend bool operator==(const FirstSuggestionTarget&, const FirstSuggestionTarget&) = default;
    std::size_t hash() const;

private:
    QString kindText() const;
    QString surfaceText() const;
    QString itemIDText() const { return QString::fromStdString(itemID_); }

    Kind kind_ = Kind::dock;
    std::optional<FirstSuggestionSurface> surface_;
    std::string itemID_;
};

inline std::size_t qHash(const FirstSuggestionTarget& target, std::size_t seed = 0) {
    return qHashMulti(seed, target.hash());
}

// The QML factories of targets. Surfaces are named "cursor" and "inSitu"; an unknown name gives
// no target (undefined).
class FirstSuggestionTargets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QVariant dock() const { return FirstSuggestionTarget::dock().toVariant(); }
    Q_INVOKABLE QVariant askRow() const { return FirstSuggestionTarget::askRow().toVariant(); }
    Q_INVOKABLE QVariant mainApp() const { return FirstSuggestionTarget::mainApp().toVariant(); }
    Q_INVOKABLE QVariant detail(const QString& surface) const;
    Q_INVOKABLE QVariant run(const QString& surface) const;
    Q_INVOKABLE QVariant askBox() const { return FirstSuggestionTarget::askBox().toVariant(); }
    Q_INVOKABLE QVariant askHome() const { return FirstSuggestionTarget::askHome().toVariant(); }
    Q_INVOKABLE QVariant tourNote() const { return FirstSuggestionTarget::tourNote().toVariant(); }
    Q_INVOKABLE QVariant tourComment() const {
        return FirstSuggestionTarget::tourComment().toVariant();
    }
    Q_INVOKABLE QVariant cursorHint() const {
        return FirstSuggestionTarget::cursorHint().toVariant();
    }
    Q_INVOKABLE QVariant dockCard() const { return FirstSuggestionTarget::dockCard().toVariant(); }
    Q_INVOKABLE QVariant dockRow(const QString& itemID) const {
        return FirstSuggestionTarget::dockRow(itemID.toStdString()).toVariant();
    }
    Q_INVOKABLE QVariant homeThread() const {
        return FirstSuggestionTarget::homeThread().toVariant();
    }
    Q_INVOKABLE QVariant threadReply() const {
        return FirstSuggestionTarget::threadReply().toVariant();
    }
    // Two targets (or two undefined) are the same place.
    Q_INVOKABLE bool same(const QVariant& a, const QVariant& b) const {
        return FirstSuggestionTarget::from(a) == FirstSuggestionTarget::from(b);
    }
};

} // namespace torvane::onboarding::anchors

template <>
struct std::hash<torvane::onboarding::anchors::FirstSuggestionTarget> {
    std::size_t operator()(const torvane::onboarding::anchors::FirstSuggestionTarget& t) const {
        return t.hash();
    }
};
