/*
 * Selects notes, bars and rectangles with the mouse in a view of two staves and four bars, and
 * checks what the selection then holds. The view reports context menus to the fixture itself,
 * which records their targets. Several tests go on to edit the score, because a selection has to
 * drop notes and bars that are deleted. A BarRange is the first bar, the number of bars and, if
 * given, one staff; without a staff it covers them all.
 */
#include "editor/undo/actions.h"
#include "tests/fixtures/editor/view/view_fixture.h"

namespace varnelo {
namespace {

// Keeps the targets in the order of the requests and opens no menu, which would wait for the user.
struct RecordingCommands : ViewCommands {
    void ShowContextMenu(ScoreEditorView&, const MenuTarget& target) override { menus.push_back(target); }
    std::vector<MenuTarget> menus;
};

// RecordingCommands is the first base so that it is fully built before ViewFixture is given *this.
// With the bases swapped, the view would get an object whose lifetime has not begun.
class Selecting : protected RecordingCommands, public ViewFixture {
protected:
    Selecting() : ViewFixture(2, 4, *this) {}
    Selection& selection = view.GetSelection();
};

TEST_F(Selecting, ClicksPickToggleAndClear) {
    const std::vector<Chord*> chords = Write("C4:4 E4 G4");
    gui::MoveMouse(Window(), PixelOf(*chords[0]));
    // Pointing alone changes the state of the head, and the click on another note moves the
    // pointer away and restores it.
    EXPECT_EQ(ObjectOf(chords[0]->notes[0].headLayout).State(), ObjectState::PointedAt);
    Click(PixelOf(*chords[2]));
    EXPECT_EQ(ObjectOf(chords[0]->notes[0].headLayout).State(), ObjectState::Normal);
    EXPECT_EQ(selection.SingleNote(), &chords[2]->notes[0]);

    Click(PixelOf(*chords[1]), CtrlKey);
    Click(PixelOf(*chords[0]), CtrlKey);
    Click(PixelOf(*chords[1]), CtrlKey);
    // The middle note was added and taken out again. The order is that of the score, not of the
    // clicks: the third note was picked before the first.
    EXPECT_EQ(selection.TargetNotes(), (std::vector{&chords[0]->notes[0], &chords[2]->notes[0]}));
    EXPECT_TRUE(ScreenIsUpToDate());
    Click({5, 5});
    EXPECT_TRUE(selection.IsEmpty());
    EXPECT_TRUE(ScreenIsUpToDate());
    EXPECT_EQ(view.History().Count(), 0);
}

TEST_F(Selecting, TheCurrentVoiceWinsAndAHiddenOneCannotBePicked) {
    Note& first = Write("G4:4")[0]->notes[0];
    Note& second = Write("G4:4", 0, 1)[0]->notes[0];
    // Both notes are G4 at the same place, so one pixel hits either and the voice decides.
    const POINT pixel = PixelAt(0, first.event->XPosition(), 2);
    view.SelectVoice(1);
    Click(pixel);
    EXPECT_EQ(selection.SingleNote(), &second);
    view.SelectVoice(0);
    Click(pixel);
    EXPECT_EQ(selection.SingleNote(), &first);
    view.ShowVoice(0, false);
    Click(pixel);
    EXPECT_EQ(selection.SingleNote(), &second);
}

TEST_F(Selecting, PickingAVoiceAgainSwitchesItOffOnlyWhileTheFlagsAreSuspended) {
    view.SelectVoice(2);
    // With the flags in force, picking the current voice again changes nothing.
    view.SelectVoice(2);
    EXPECT_TRUE(view.Voices().voiceFlags[2]);
    view.SetTextOnly(true);
    // VoiceFlag() tells what applies now, while voiceFlags keeps the stored value, which is still
    // true.
    EXPECT_FALSE(view.Voices().VoiceFlag(2));
    view.SelectVoice(2);
    EXPECT_FALSE(view.Voices().voiceFlags[2]);
    view.SelectVoice(2);
    EXPECT_TRUE(view.Voices().voiceFlags[2]);
    EXPECT_EQ(view.Voices().CurrentVoice(), 2);
}

TEST_F(Selecting, BarsArePickedExtendedAndKeptInsideTheScore) {
    Write("C4:4 | D4");
    Click(PixelAt(1, 5, 3));
    EXPECT_EQ(selection.Bars(), (BarRange{1, 1, 0}));
    EXPECT_TRUE(selection.HasContent());
    // Bars 1 to 3, so the count is 3.
    Click(PixelAt(3, 5, 3), ShiftKey);
    EXPECT_EQ(selection.Bars(), (BarRange{1, 3, 0}));
    gui::Screenshot(Window(), L"view_bars");
    // The range still extends from bar 1, where it began, and now covers bars 0 and 1. Reaching
    // the other staff makes it span all staves.
    Click(PixelAt(0, 5, 3, 1), ShiftKey);
    EXPECT_EQ(selection.Bars(), (BarRange{0, 2}));
    EXPECT_EQ(selection.TargetNotes().size(), 2u);
    Click(PixelAt(2, 5, 3, 1));
    EXPECT_FALSE(selection.HasContent());
    // Below the upper staff and outside both, a click takes the bar on all staves.
    Click(PixelAt(2, 5, -6));
    EXPECT_EQ(selection.Bars(), (BarRange{2, 1}));
    EXPECT_TRUE(ScreenIsUpToDate());

    selection.SelectBarRange({1, 3});
    // Replaces the two bars from bar 2 on with none, so of the selected bars 1 to 3 just bar 1 is
    // left.
    view.ExecuteAction(NewExchangeBarsAction(*score, 2, 2, 0));
    EXPECT_EQ(selection.Bars(), (BarRange{1, 1}));
    EXPECT_TRUE(ScreenIsUpToDate());
}

// A command that takes one event asks whether the notes it acts on are of one, and a beam command whether that one
// could carry a beam.
TEST_F(Selecting, TellsWhetherItsNotesAreOfOneEvent) {
    const std::vector<Chord*> chords = Write("C4+E4:8 D4:8 F4:4");
    const auto notesOf = [](std::initializer_list<Chord*> events) {
        std::vector<Note*> notes;
        for (Chord* event : events) {
            for (Note& note : event->notes) notes.push_back(&note);
        }
        return notes;
    };
    // The two flags are what is expected for one event and for one that can carry a beam. A single
    // note of a chord counts as its event, and a quarter is one event but takes no beam.
    const std::vector<std::tuple<std::vector<Note*>, bool, bool>> cases = {
        {notesOf({chords[0]}), true, true},
        {{&chords[0]->notes[1]}, true, true},
        {notesOf({chords[2]}), true, false},
        {notesOf({chords[0], chords[1]}), false, false},
    };
    for (const auto& [notes, one, beamable] : cases) {
        selection.SelectNotes(notes);
        EXPECT_EQ(selection.HasAtMostOneEvent(), one) << notes.size();
        EXPECT_EQ(selection.HasOneBeamableEvent(), beamable) << notes.size();
    }
    selection.Clear();
    // An empty selection has at most one event, but none that could be beamed.
    EXPECT_TRUE(selection.HasAtMostOneEvent());
    EXPECT_FALSE(selection.HasOneBeamableEvent());
}

TEST_F(Selecting, ARectangleTakesTheMusicAndNotTheBarLines) {
    const std::vector<Chord*> chords = Write("C4:4 F#4 G4 | A4 B4 C5");
    // Drawn backwards, from right of A4 in the second bar to left of F#4 in the first. It crosses
    // the bar line, which must not count among the three objects.
    gui::Drag(Window(), PixelAt(1, chords[3]->x + 0.4f, 14), PixelAt(0, chords[1]->x - 0.6f, -6));
    EXPECT_EQ(selection.ObjectCount(), 3);
    EXPECT_EQ(selection.CollectSelectedNotes().size(), 3u);
    EXPECT_EQ(host.hints, std::vector{Hint::StemShortcut});
    EXPECT_TRUE(ScreenIsUpToDate());

    // Deleting G4 takes it out of the selection and leaves the other two selected.
    view.ExecuteAction(NewDeleteEventAction(*score, *chords[2]));
    EXPECT_EQ(selection.TargetNotes(), (std::vector{&chords[1]->notes[0], &chords[3]->notes[0]}));
}

TEST_F(Selecting, ARightClickSelectsFirstButOnlyEndsAnotherTool) {
    const std::vector<Chord*> chords = Write("C4:4 E4");
    view.SetCurrentTool(Tool::QuarterNote);
    // With a note tool active, the right click goes no further than ending the tool: no menu is
    // asked for.
    gui::RightClick(Window(), PixelOf(*chords[0]));
    EXPECT_EQ(view.CurrentTool(), Tool::Select);
    EXPECT_EQ(host.tools, std::vector{Tool::Select});
    EXPECT_TRUE(menus.empty());

    gui::RightClick(Window(), PixelOf(*chords[0]));
    Click(PixelOf(*chords[1]), CtrlKey);
    // The note is already part of the selection, so both notes stay selected.
    gui::RightClick(Window(), PixelOf(*chords[0]));
    EXPECT_EQ(selection.ObjectCount(), 2);
    // Nothing is drawn at this point, so the bar of that one staff is selected and the menu's
    // target has no object.
    gui::RightClick(Window(), PixelAt(1, 5, 3, 1));
    EXPECT_EQ(selection.Bars(), (BarRange{1, 1, 1}));
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[0].object, &ObjectOf(chords[0]->notes[0].headLayout));
    EXPECT_EQ(menus[2].object, nullptr);
    EXPECT_EQ(menus[2].staffMeasure, score->GetStaffMeasureAt(1, 1));
}

}  // namespace
}  // namespace varnelo
