// The settings of marks as the preferences file holds them: every default with nothing stored,
// values of the wrong kind read as the default and left as they are, every assignment written,
// only a real change notified, `onToggle` after every assignment of `isOn`, a choice surviving
// a restart, and the choices' raw values and labels.

#include "Torvane/insitu/settings/AmbientMarks.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace torvane;
using namespace torvane::insitu;

namespace {

class AmbientMarksTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath("settings.ini"); }
    // What the file holds under a setting's key, as text, as another reader of the file sees it.
    std::optional<std::string> stored(const char* name) const {
        identity::UserDefaults again(path());
        const auto value = again.value(std::string(AmbientMarks::keyPrefix) + name);
        return value.isValid() ? std::optional(value.toString().toStdString()) : std::nullopt;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(AmbientMarksTest, NothingStoredGivesEveryDefaultAndNoToggle) {
    identity::UserDefaults defaults(path());
    AmbientMarks marks(defaults);
    EXPECT_FALSE(marks.isOn());
    EXPECT_EQ(marks.style(), InSituMarkStyle::underline);
    EXPECT_EQ(marks.askedStyle(), InSituMarkStyle::highlighter);
    EXPECT_EQ(marks.noteMode(), InSituNoteMode::whenRevealed);
    EXPECT_EQ(marks.resting(), 0);
    EXPECT_EQ(marks.color(), InSituMarkColor::accent);
    EXPECT_EQ(marks.strength(), 0.5);
    EXPECT_EQ(marks.weight(), 1.0);
    EXPECT_EQ(marks.gap(), 1.0);
    EXPECT_EQ(marks.fadeIn(), 0.25);
    EXPECT_EQ(marks.fadeOut(), 0.25);
    EXPECT_EQ(marks.drawOn(), InSituDrawOn::arrival);
    EXPECT_EQ(marks.drawDuration(), 0.55);
    EXPECT_EQ(marks.hoverBoost(), 0.25);
    EXPECT_EQ(marks.glowX(), 4);
    EXPECT_EQ(marks.glowY(), 2);
    EXPECT_EQ(marks.glowBlur(), 5);
    EXPECT_EQ(marks.glowCenter(), 0.22);
    EXPECT_EQ(marks.glowEdge(), 0.05);
    EXPECT_FALSE(marks.listensAlways());
    EXPECT_TRUE(marks.listensDwell());
    EXPECT_FALSE(marks.listensProximity());
    EXPECT_TRUE(marks.listensActivity());
    EXPECT_TRUE(marks.holdsOnMark());
    EXPECT_EQ(marks.dwellDelay(), 2);
    EXPECT_EQ(marks.radius(), 60);
    EXPECT_EQ(marks.dwellLinger(), 1.5);
    EXPECT_EQ(marks.activityLinger(), 2);
    EXPECT_TRUE(marks.swipeAway());
    EXPECT_EQ(marks.swipeSpeed(), 2000);
    EXPECT_FALSE(marks.showsListeners());
    EXPECT_FALSE(bool(marks.onToggle));
    // Reading writes nothing.
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(AmbientMarksTest, StoredValuesCountOnlyInTheirOwnKindAndAreNotRewritten) {
    struct Case {
        const char* name;
        const char* text;
        std::function<std::string(const AmbientMarks&)> read;
        std::string expected;
    };
    const auto number = [](double (AmbientMarks::*get)() const) {
        return [get](const AmbientMarks& m) { return QString::number((m.*get)()).toStdString(); };
    };
    const auto flag = [](bool (AmbientMarks::*get)() const) {
        return [get](const AmbientMarks& m) { return std::string((m.*get)() ? "on" : "off"); };
    };
    const Case cases[] = {
        // A choice is only its exact raw value.
        {"style", "highlight", [](const AmbientMarks& m) { return m.styleText().toStdString(); },
         "underline"},
        {"askedStyle", "Underline",
         [](const AmbientMarks& m) { return m.askedStyleText().toStdString(); }, "highlighter"},
        {"askedStyle", "underline",
         [](const AmbientMarks& m) { return m.askedStyleText().toStdString(); }, "underline"},
        {"drawOn", "sometimes", [](const AmbientMarks& m) { return m.drawOnText().toStdString(); },
         "arrival"},
        {"noteMode", "onHover",
         [](const AmbientMarks& m) { return m.noteModeText().toStdString(); }, "onHover"},
        // A number is any text that reads as a finite number, taken as it is.
        {"radius", "eighty", number(&AmbientMarks::radius), "60"},
        {"radius", "80", number(&AmbientMarks::radius), "80"},
        {"radius", "-5", number(&AmbientMarks::radius), "-5"},
        {"radius", "inf", number(&AmbientMarks::radius), "60"},
        {"strength", "5", number(&AmbientMarks::strength), "5"},
        {"resting", "0.35", number(&AmbientMarks::resting), "0.35"},
        // A switch is only "true" or "false".
        {"isOn", "true", flag(&AmbientMarks::isOn), "on"},
        {"isOn", "yes", flag(&AmbientMarks::isOn), "off"},
        {"listensDwell", "false", flag(&AmbientMarks::listensDwell), "off"},
        {"listensDwell", "1", flag(&AmbientMarks::listensDwell), "on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.text);
        QFile::remove(path());
        {
            identity::UserDefaults seed(path());
            seed.set(std::string(AmbientMarks::keyPrefix) + c.name, std::string(c.text));
        }
        identity::UserDefaults defaults(path());
        AmbientMarks marks(defaults);
        EXPECT_EQ(c.read(marks), c.expected);
        EXPECT_EQ(stored(c.name), std::optional<std::string>(c.text)) << "rewritten on reading";
    }
}

TEST_F(AmbientMarksTest, EveryAssignmentWritesAndOnlyARealChangeNotifies) {
    identity::UserDefaults defaults(path());
    AmbientMarks marks(defaults);
    QSignalSpy strength(&marks, &AmbientMarks::strengthChanged);
    marks.setStrength(0.5);
    EXPECT_EQ(strength.count(), 0);
    EXPECT_EQ(stored("strength"), std::optional<std::string>("0.5"));
    marks.setStrength(0.75);
    EXPECT_EQ(strength.count(), 1);
    EXPECT_EQ(stored("strength"), std::optional<std::string>("0.75"));

    // isOn: its own value writes and toggles but notifies nothing; a new one notifies first.
    std::vector<std::string> order;
    QObject::connect(&marks, &AmbientMarks::isOnChanged, [&] { order.push_back("notified"); });
    marks.onToggle = [&] {
        order.push_back(std::string("toggled ") + (marks.isOn() ? "on" : "off") + " stored " +
                        stored("isOn").value_or("none"));
    };
    marks.setIsOn(false);
    marks.setIsOn(true);
    EXPECT_EQ(order, (std::vector<std::string>{"toggled off stored false", "notified",
                                               "toggled on stored true"}));

    // A choice by its raw value; a text that names none is not taken and writes nothing.
    QSignalSpy style(&marks, &AmbientMarks::styleChanged);
    marks.setStyleText("Region glow");
    EXPECT_EQ(marks.style(), InSituMarkStyle::underline);
    EXPECT_EQ(stored("style"), std::nullopt);
    marks.setStyleText("glow");
    EXPECT_EQ(marks.style(), InSituMarkStyle::glow);
    EXPECT_EQ(style.count(), 1);
    EXPECT_EQ(stored("style"), std::optional<std::string>("glow"));
}

TEST_F(AmbientMarksTest, AssigningIsOnWithoutAToggleOnlyStoresAndWrites) {
    identity::UserDefaults defaults(path());
    AmbientMarks marks(defaults);
    marks.setIsOn(true);
    EXPECT_TRUE(marks.isOn());
    EXPECT_EQ(stored("isOn"), std::optional<std::string>("true"));
}

TEST_F(AmbientMarksTest, VioletIsStoredByItsRawValueAndSurvivesARestart) {
    {
        identity::UserDefaults defaults(path());
        AmbientMarks marks(defaults);
        QSignalSpy pen(&marks, &AmbientMarks::penChanged);
        marks.setColor(InSituMarkColor::violet);
        EXPECT_EQ(pen.count(), 1);
        EXPECT_EQ(marks.pen(), QColor::fromRgbF(124 / 255.f, 58 / 255.f, 237 / 255.f));
        EXPECT_EQ(marks.glowComponents(), (InSituRGB{150 / 255.0, 110 / 255.0, 1}));
    }
    EXPECT_EQ(stored("color"), std::optional<std::string>("violet"));
    identity::UserDefaults defaults(path());
    AmbientMarks again(defaults);
    EXPECT_EQ(again.color(), InSituMarkColor::violet);
}

TEST(AmbientMarksChoices, RawValuesLabelsAndOrder) {
    EXPECT_EQ(label(InSituMarkStyle::glow), "Region glow");
    std::vector<std::string_view> styles;
    for (const auto& c : InSituChoice<InSituMarkStyle>::cases) {
        styles.push_back(c.raw);
    }
    EXPECT_EQ(styles, (std::vector<std::string_view>{"highlighter", "underline", "squiggle", "glow",
                                                     "marginBar", "dot"}));
    EXPECT_EQ(rawValue(InSituNoteMode::whenRevealed), "whenRevealed");
    EXPECT_EQ(label(InSituNoteMode::onHover), "Hidden (hover the mark, or peek)");
    EXPECT_EQ(label(InSituMarkColor::accent), "System accent");
    EXPECT_EQ(label(InSituMarkColor::gray), "Gray");
    EXPECT_EQ(label(InSituDrawOn::reveal), "When first revealed");
    EXPECT_EQ(choiceNamed<InSituMarkStyle>("marginBar"), InSituMarkStyle::marginBar);
    EXPECT_EQ(choiceNamed<InSituMarkStyle>("MarginBar"), std::nullopt);
    EXPECT_EQ(choiceNamed<InSituMarkColor>(""), std::nullopt);
}

TEST(AmbientMarksChoices, TheAccentFollowsTheAccentItIsGiven) {
    const QColor accent = QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f);
    EXPECT_EQ(pen(InSituMarkColor::accent, accent), QColor::fromRgbF(0.2f, 0.4f, 0.6f, 1));
    const auto g = glow(InSituMarkColor::accent, accent);
    EXPECT_NEAR(g.red, 0.2, 1e-3);
    EXPECT_NEAR(g.blue, 0.6, 1e-3);
    // Without an accent, the desktop's blue.
    EXPECT_EQ(glow(InSituMarkColor::accent, QColor()), (InSituRGB{0, 122 / 255.0, 1}));
    EXPECT_EQ(glow(InSituMarkColor::blue, accent), (InSituRGB{0.35, 0.6, 1}));
}
