// The state of marks and notes: how visible a mark and its note are by the first rule that
// applies (dismissed, ambient marks off, an Ask, peeking, the reveal's level, the resting level,
// then the note mode), the style of asked and ambient marks, and what an assignment notifies.

#include "Torvane/insitu/overlay/InSituState.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::insitu;

namespace {

struct StateHarness {
    StateHarness()
        : defaults(dir.filePath("settings.ini"))
        , marks(defaults)
        , state(marks) {}
    QTemporaryDir dir;
    identity::UserDefaults defaults;
    AmbientMarks marks;
    InSituState state;
};

InSituItem item(const std::string& id, std::vector<QRectF> lines) {
    InSituItem i;
    i.suggestion.id = id;
    i.note = "Note";
    i.lines = std::move(lines);
    return i;
}

} // namespace

TEST(InSituState, LevelsAndNoteVisibilityTakeTheFirstRuleThatApplies) {
    struct Case {
        const char* what;
        bool ambient;
        bool asked;
        bool peeking;
        bool dismissing;
        std::optional<double> level;
        InSituNoteMode mode;
        bool hasLines;
        double markLevel;
        double note;
    };
    const auto withMark = InSituNoteMode::withMark;
    const auto revealed = InSituNoteMode::whenRevealed;
    const auto onHover = InSituNoteMode::onHover;
    const Case cases[] = {
        {"ambient off shows all", false, false, false, false, 0.2, onHover, true, 1, 1},
        {"ambient off, dismissed", false, false, false, true, std::nullopt, withMark, true, 0, 0},
        {"an Ask shows all", true, true, false, false, 0.2, onHover, true, 1, 1},
        {"peeking shows all", true, false, true, false, 0.2, onHover, true, 1, 1},
        {"revealed to 0.94 hides the note", true, false, false, false, 0.94, revealed, true, 0.94,
         0},
        {"revealed to 0.95 shows it", true, false, false, false, 0.95, revealed, true, 0.95, 1},
        {"with the mark follows its level", true, false, false, false, 0.4, withMark, true, 0.4,
         0.4},
        {"on hover hides every note", true, false, false, false, 1.0, onHover, true, 1, 0},
        {"resting level without a reveal", true, false, false, false, std::nullopt, withMark, true,
         0.3, 0.3},
        {"a note without a mark shows", true, false, false, false, 0.1, onHover, false, 0.1, 1},
        {"a note without a mark, dismissed", true, false, false, true, 0.1, onHover, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StateHarness h;
        h.marks.setIsOn(c.ambient);
        h.marks.setNoteMode(c.mode);
        h.marks.setResting(0.3);
        h.state.setAsked(c.asked);
        h.state.setPeeking(c.peeking);
        h.state.setItems({item("a", c.hasLines ? std::vector<QRectF>{QRectF(10, 10, 50, 14)}
                                               : std::vector<QRectF>{})});
        if (c.level) {
            h.state.setLevels({{"a", *c.level}});
        }
        if (c.dismissing) {
            h.state.setDismissing({"a"});
        }
        EXPECT_DOUBLE_EQ(h.state.level("a"), c.markLevel);
        EXPECT_DOUBLE_EQ(h.state.noteVisibility("a"), c.note);
    }
}

TEST(InSituState, AmbientMarksNotAskedForTakeTheAmbientStyle) {
    StateHarness h;
    h.marks.setStyle(InSituMarkStyle::dot);
    EXPECT_TRUE(h.state.isAskedFor());
    EXPECT_EQ(h.state.style(), InSituMarkStyle::highlighter);
    h.marks.setIsOn(true);
    EXPECT_FALSE(h.state.isAskedFor());
    EXPECT_EQ(h.state.style(), InSituMarkStyle::dot);
    h.state.setAsked(true);
    EXPECT_TRUE(h.state.isAskedFor());
    EXPECT_EQ(h.state.style(), InSituMarkStyle::highlighter);
}

TEST(InSituState, ItemsNotifyOnEveryAssignmentTheRestOnlyOnAChange) {
    StateHarness h;
    QSignalSpy items(&h.state, &InSituState::itemsChanged);
    QSignalSpy open(&h.state, &InSituState::openIDChanged);
    QSignalSpy tints(&h.state, &InSituState::tintsChanged);
    const std::vector<InSituItem> list{item("a", {QRectF(0, 0, 10, 10)})};
    h.state.setItems(list);
    h.state.setItems(list);
    EXPECT_EQ(items.count(), 2);
    h.state.setOpenID(std::string("a"));
    h.state.setOpenID(std::string("a"));
    EXPECT_EQ(open.count(), 1);
    h.state.setOpenID(std::nullopt);
    EXPECT_EQ(open.count(), 2);
    // A merge always tells; an equal map assigned does not.
    h.state.mergeTints({{"a", InSituTint::fallback()}});
    h.state.mergeTints({{"a", InSituTint::fallback()}});
    h.state.setTints({{"a", InSituTint::fallback()}});
    EXPECT_EQ(tints.count(), 2);
    // Removing tells only when a colour went, and once for many.
    h.state.removeTint("z");
    h.state.removeTints({"y", "z"});
    EXPECT_EQ(tints.count(), 2);
    h.state.mergeTints({{"b", InSituTint::fallback()}});
    h.state.removeTints({"a", "b", "z"});
    EXPECT_EQ(tints.count(), 4);
    EXPECT_TRUE(h.state.tints().empty());
}

TEST(InSituState, AMergeReplacesTheColoursItGivesAndKeepsTheOthers) {
    StateHarness h;
    const InSituTint dark{0.1, 0.1, 0.1, 0.45};
    const InSituTint light{0.9, 0.9, 0.9, 0.45};
    h.state.mergeTints({{"a", dark}, {"b", dark}});
    h.state.mergeTints({{"b", light}, {"c", light}});
    const std::map<std::string, InSituTint> merged{{"a", dark}, {"b", light}, {"c", light}};
    EXPECT_EQ(h.state.tints(), merged);
    // Nothing given: every colour stays.
    h.state.mergeTints({});
    EXPECT_EQ(h.state.tints(), merged);
}

TEST(InSituState, AnItemsBoundsIsTheUnionOfItsLinesAndNullWithoutAny) {
    EXPECT_EQ(item("a", {QRectF(10, 20, 30, 5), QRectF(5, 30, 10, 5)}).bounds(),
              QRectF(5, 20, 35, 15));
    EXPECT_TRUE(item("a", {}).bounds().isNull());
    // A line of no width still counts.
    EXPECT_EQ(unionOf({QRectF(10, 10, 0, 10), QRectF(20, 10, 5, 5)}), QRectF(10, 10, 15, 10));
}
