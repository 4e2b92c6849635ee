#include "editor/view/handles/radial_menu.h"
#include "editor/commands/editing_commands.h"
#include "tests/fixtures/editor/view/view_fixture.h"

namespace varnelo {
namespace {

EditingCommands& Commands() {
    static EditingCommands commands;
    return commands;
}

class RadialMenus : public ViewFixture {
protected:
    RadialMenus() : ViewFixture(1, 2, Commands()) { host.radialMenuOn = true; }

    RadialMenu* Menu() { return dynamic_cast<RadialMenu*>(view.Handles().Active()); }

    void ClickItem(std::optional<int> group, int item) {
        ASSERT_TRUE(Menu());
        const PointF at = Menu()->ItemCentre(group, item);
        Click({static_cast<LONG>(at.x), static_cast<LONG>(at.y)});
    }
};

TEST_F(RadialMenus, AClickedNoteOpensItsRingsAndAnItemIsOneUndoStep) {
    const std::vector<Chord*> chords = Write("C4:4 D4 E4");
    Click(PixelOf(*chords[1]));
    ASSERT_TRUE(Menu());
    EXPECT_EQ(host.hints, std::vector<Hint>{Hint::RadialMenu});
    // Duration, then a half note.
    ClickItem(std::nullopt, 0);
    EXPECT_EQ(Menu()->OpenGroup(), 0);
    ClickItem(0, 1);
    EXPECT_FALSE(Menu());
    EXPECT_EQ(Music(), "C4:4 D4:2 E4:4");
    EXPECT_TRUE(view.CanUndo());
    view.UndoLastAction();
    EXPECT_EQ(Music(), "C4:4 D4:4 E4:4");
    EXPECT_TRUE(ScreenIsUpToDate());
}

TEST_F(RadialMenus, KeysChooseByNumberAndAnyOtherKeyClosesWithoutAnEdit) {
    const std::vector<Chord*> chords = Write("F4:4 G4");
    view.GetSelection().SelectSingleNote(chords[0]->notes[0], false);
    ASSERT_TRUE(view.OpenRadialMenu());
    // Accidental, sharp.
    gui::PressKey('3');
    gui::PressKey('3');
    EXPECT_FALSE(Menu());
    EXPECT_EQ(Music(), "F#4:4 G4:4");

    ASSERT_TRUE(view.OpenRadialMenu());
    gui::PressKey(AltKey | '2');
    EXPECT_EQ(Menu()->OpenGroup(), 1);
    gui::PressKey(VK_ESCAPE);
    EXPECT_FALSE(Menu());
    ASSERT_TRUE(view.OpenRadialMenu());
    Click({5, 5});
    EXPECT_FALSE(Menu());
    EXPECT_EQ(Music(), "F#4:4 G4:4");
    view.UndoLastAction();
    EXPECT_FALSE(view.CanUndo());
}

TEST_F(RadialMenus, AmongSeveralSelectedObjectsTheKeyboardOpensTheMenuOfTheOneSelectedLast) {
    const std::vector<Chord*> chords = Write("F4:4 G4 A4 | C4:1");
    Selection& selection = view.GetSelection();
    ElementObject& barline = ObjectOf(score->measures[0].barlineLayout);
    selection.SelectNotes({&chords[0]->notes[0], &chords[2]->notes[0]});
    ASSERT_TRUE(view.OpenRadialMenu());
    gui::PressKey(VK_ESCAPE);

    // A bar line selected after the notes is the current object, and it opens nothing from the keyboard.
    selection.Add({&barline});
    EXPECT_FALSE(view.OpenRadialMenu());
    selection.Select({&barline, &ObjectOf(chords[1]->notes[0].headLayout)});
    ASSERT_TRUE(view.OpenRadialMenu());
    gui::PressKey(VK_ESCAPE);
    // Taking the current object out of the selection makes the one selected before it current.
    selection.Toggle(ObjectOf(chords[1]->notes[0].headLayout));
    EXPECT_FALSE(view.OpenRadialMenu());
}

TEST_F(RadialMenus, ABarLineAndATimeSignatureOpenTheirOwnRings) {
    Write("C4:1 | D4:1");
    // The keyboard opens a menu only for a note or rest.
    view.GetSelection().Select({&ObjectOf(score->measures[0].barlineLayout)});
    EXPECT_FALSE(view.OpenRadialMenu());
    EXPECT_FALSE(Menu());
    Click(PixelOf(score->measures[0].barlineLayout));
    ASSERT_TRUE(Menu());
    // The styles, then a double line.
    ClickItem(std::nullopt, 0);
    ClickItem(0, 1);
    EXPECT_EQ(score->measures[0].barlineStyle, BarlineStyle::Double);

    Click(PixelOf(score->measures[0].barlineLayout));
    ClickItem(std::nullopt, 1);
    ClickItem(1, 2);
    EXPECT_EQ(score->measures[0].jumpMark, JumpMark::Segno);

    Click(PixelOf(score->measures[0].timeSignatureLayout));
    ASSERT_TRUE(Menu());
    gui::PressKey('3');
    gui::PressKey('2');
    EXPECT_EQ(score->measures[0].timeSignature, (TimeSignature{.beats = 3, .unit = 4}));
    EXPECT_EQ(score->measures[1].timeSignature, (TimeSignature{.beats = 3, .unit = 4}));
}

// A drag that changes the bar's width is one undo step, and the release opens the bar line's rings all the same, at
// the bar line where it now stands.
TEST_F(RadialMenus, ABarLineDraggedWiderStillOpensItsRingsOnRelease) {
    Write("C4:1 | D4:1");
    const float width = score->measures[0].width + score->measures[0].extraWidth;
    DragBy(PixelOf(score->measures[0].barlineLayout), 2, 0);
    EXPECT_GT(score->measures[0].width + score->measures[0].extraWidth, width);
    ASSERT_TRUE(Menu());
    EXPECT_EQ(view.History().CurrentIndex(), 0);
    ClickItem(std::nullopt, 0);
    ClickItem(0, 1);
    EXPECT_EQ(score->measures[0].barlineStyle, BarlineStyle::Double);
    EXPECT_EQ(view.History().CurrentIndex(), 1);
    view.UndoLastAction();
    view.UndoLastAction();
    EXPECT_EQ(score->measures[0].barlineStyle, BarlineStyle::Normal);
    EXPECT_NEAR(score->measures[0].width + score->measures[0].extraWidth, width, 1e-4f);
    EXPECT_FALSE(view.CanUndo());
}

}  // namespace
}  // namespace varnelo
