// A control keeps the accessible role its QML gives it through ControlRole, where Qt Quick's
// controls write their type's own role over it as accessibility turns on, with the name given
// beside it kept.

#include "Torvane/kit/ControlRole.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)

namespace {

struct Case {
    const char* type;
    QAccessible::Role role;
    const char* roleName;
};

// Controls whose own role differs from the one they are given (a button's is "push button",
// a label's "static text", a bare control's none).
const Case cases[] = {
    {"AbstractButton", QAccessible::ButtonMenu, "ButtonMenu"},
    {"Button", QAccessible::RadioButton, "RadioButton"},
    {"ItemDelegate", QAccessible::MenuItem, "MenuItem"},
    {"MenuItem", QAccessible::Heading, "Heading"},
    {"Label", QAccessible::Heading, "Heading"},
    {"Control", QAccessible::Pane, "Pane"},
    {"ScrollView", QAccessible::Dialog, "Dialog"},
};

class ControlRoleTest : public ::testing::Test {
protected:
    void TearDown() override { QAccessible::setActive(false); }

    std::unique_ptr<QQuickItem> make(const Case& c) {
        engine_.addImportPath(QStringLiteral(":/qt/qml"));
        QQmlComponent component(&engine_);
        component.setData(QStringLiteral("import QtQuick\nimport QtQuick.Controls\n"
                                         "import Torvane.Kit\n%1 {\n"
                                         "    ControlRole.role: Accessible.%2\n"
                                         "    Accessible.name: \"Move to folder: Work\"\n}\n")
                              .arg(QLatin1String(c.type), QLatin1String(c.roleName))
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_TRUE(item) << c.type << ": " << component.errorString().toStdString();
        return item;
    }

    static void expectRole(QQuickItem* item, const Case& c, const char* when) {
        const QQmlProperty attached(item, QStringLiteral("Accessible.role"), qmlContext(item));
        EXPECT_EQ(attached.read().toInt(), c.role) << c.type << " " << when;
        // The name given beside the role stays. (Offscreen a control's interface answers its
        // type's role whatever its Accessible object says, so the desktop tests read that role
        // over the bus.)
        auto* face = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(face, nullptr) << c.type << " " << when;
        EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Move to folder: Work"))
            << c.type << " " << when;
    }

    QQmlEngine engine_;
};

// Qt's controls write their type's role when accessibility turns on (the same write as at
// completion with accessibility on, which only a display with an accessibility bridge reaches).
TEST_F(ControlRoleTest, KeptWhenAccessibilityTurnsOn) {
    for (const auto& c : cases) {
        auto item = make(c);
        ASSERT_TRUE(item);
        expectRole(item.get(), c, "as made");
        QAccessible::setActive(true);
        expectRole(item.get(), c, "after accessibility turned on");
        QAccessible::setActive(false);
        QAccessible::setActive(true);
        expectRole(item.get(), c, "after accessibility turned on again");
        QAccessible::setActive(false);
    }
}

TEST_F(ControlRoleTest, ARoleGivenLaterIsKeptToo) {
    auto item = make(cases[0]);
    ASSERT_TRUE(item);
    auto* kept = qobject_cast<torvane::messages::ControlRole*>(
        qmlAttachedPropertiesObject<torvane::messages::ControlRole>(item.get(), false));
    ASSERT_NE(kept, nullptr);
    kept->setRole(QAccessible::CheckBox);
    QAccessible::setActive(true);
    expectRole(item.get(), {"AbstractButton", QAccessible::CheckBox, "CheckBox"}, "given later");
}

} // namespace
