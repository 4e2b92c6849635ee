/*
 * Drives the score view with simulated mouse and keyboard input and checks what dragging,
 * clicking, drawing and deleting do to the music. A typical test writes notes, adds marks straight
 * to the score, calls Refresh, turns an object or grip into a pixel and acts on it there. It then
 * compares the score, the undo history and the screen with what is expected. Marks added straight
 * to the score make no undo step, so the counts of steps cover just what went through the view.
 * Direct changes need a Refresh before a pixel is looked up, because pixels come from the layout.
 */
#include "editor/undo/actions.h"
#include "editor/view/handles/object_handles.h"
#include "editor/view/handles/staff_points.h"
#include "score/engrave/layout/note_geometry.h"
#include "score/engrave/objects/page/shown_staves.h"
#include "score/engrave/objects/page/system_frame_object.h"
#include "score/format/score_file.h"
#include "tests/fixtures/editor/view/view_fixture.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/features.h"
#include "vesk/core/file.h"

namespace varnelo {
namespace {

// Fixture for one staff. Its pointers refer to objects that belong to the score, so they hold only
// while the score keeps those objects; WriteMarkedMusic fills them, and a test that doesn't call
// it has null in dynamic, text and lyric.
class Handles : public ViewFixture {
protected:
    template <class Object>
    Object& Attach(std::unique_ptr<Object> object, Attachment place) {
        // The position has to be set before the move, because the unique_ptr is empty afterwards.
        // The caller goes on with the reference that the bar's own Attach returns.
        object->SetPosition(place);
        return score->GetStaffMeasureAt(0, 0)->Attach(std::move(object));
    }

    /// Two bars with one of everything that can be dragged by its body, each in a place of its own.
    void WriteMarkedMusic() {
        // Chords 0 to 3 fall in the first bar, 4 to 7 in the second and 8 to 10 in the third.
        // Tests that use this music count on these indices, for instance for the tie that leaves
        // chord 4 and the tuplet over 8 to 10.
        chords = Write("F#4:4. E4+G4+B4:8 A4:4 C5 | D4:4~ D4 E4 F4 | G4:8 A4 B4");
        // Works from the last chord back to the first, giving x positions 8, 6, 4 and 2. Known
        // round positions let the drag cases state their limits in numbers, such as the accent on
        // the chord at 2.
        for (int index = 3; index >= 0; --index) chords[index]->SetPosition(2.0f + 2.0f * static_cast<float>(index));
        chords[0]->AddArticulationKind(ArticulationKind::Accent);
        chords[1]->SetArpeggio(ArpeggioKind::Plain);
        chords[2]->SetBreathMark(BreathMarkKind::Comma);
        chords[2]->Set(&Event::ornament, Ornament::Turn);
        chords[3]->SetSlide(SlideKind::OutUpwards, SlideStyle::Straight);
        dynamic = &Attach(std::make_unique<Dynamic>(DynamicKind::F), {.x = 7, .y = 2});
        text = &Attach(std::make_unique<StaffText>(), {.x = 4, .y = 2.5f});
        text->text = L"dolce";
        lyric = &AddLyric(*chords[4], L"la");
        lyric->SetPosition({.y = 2});
        score->measures[1].SetJumpMark(JumpMark::Segno);
        score->measures[1].Set(&Measure::jumpMarkOffset, 6.0f);
        score->measures[1].SetTempoMark({.tempo = {90}, .hasTempoMark = true, .showTempoMark = true});
        // Everything above changed the score directly; the layouts that PixelOf and ObjectOf look
        // up exist only once this has run.
        Refresh();
    }

    // The member pointer picks which of an anchor's two grips is meant: column, the one that ties
    // the end to a note, or drawn, the one that changes the height. The point is computed from the
    // anchor's present state, so it must be asked for again after the line has moved.
    POINT GripOf(const SpanAnchor& anchor, PointF HandlePoint::*point) const {
        return ToPixel(ComputeHandlePoint(*anchor.staffMeasure, anchor).*point);
    }
    // The whole score in its file form. Comparing two of these shows that an undo brought back
    // everything that is saved, not just the field a test happens to look at.
    ByteBuffer Bytes() const { return *SerializeScore(*score); }

    std::vector<Chord*> chords;
    Dynamic* dynamic = nullptr;
    StaffText* text = nullptr;
    TextItem* lyric = nullptr;
};

// Runs the same drag, check and undo over a table of objects. The undo at the end of a round gives
// the next one the same score to start from.
TEST_F(Handles, EveryObjectFollowsTheMouseInOneUndoStep) {
    const ScopedFeatures features(FeatureChoices::Only({Feature::Measnummove}));
    WriteMarkedMusic();
    gui::Screenshot(Window(), L"view_marks");
    const ByteBuffer before = Bytes();
    // The layout is held by reference, so after the drag the same entry leads to the object as it
    // has been laid out anew.
    const struct {
        const char* name;
        const LayoutObjectList& layout;
        // In staff units, with y growing downwards.
        PointF drag;
        // What the object really does, which differs from the drag where a mark is bound.
        // Accidental, articulation, arpeggio and jump mark move only sideways. The accent on the
        // chord at x = 2 is pulled 4 to the left but stops at MeasureMargin, a movement of
        // MeasureMargin - 2. The text starts at height 2.5; 0.3 further is 2.8, which goes to 2.75
        // on the grid, so it moves by 0.25.
        PointF movement;
    } cases[] = {
        {"note", chords[2]->notes[0].headLayout, {0.5f, 0.25f}, {0.5f, 0.25f}},
        {"accidental", chords[0]->notes[0].accidentalLayout, {-0.5f, 0.5f}, {-0.5f, 0}},
        {"articulation", chords[0]->articulations[0].layout, {0.5f, 0.5f}, {0.5f, 0}},
        {"articulation at the margin", chords[0]->articulations[0].layout, {-4, 0}, {MeasureMargin - 2, 0}},
        {"arpeggio", chords[1]->arpeggio->layout, {-0.5f, 0.5f}, {-0.5f, 0}},
        {"breath mark", chords[2]->breathMark->layout, {0.5f, -0.5f}, {0.5f, -0.5f}},
        {"ornament", chords[2]->ornamentLayout, {-0.5f, 0}, {-0.5f, 0}},
        {"slide", chords[3]->slideOut->layout, {0.5f, 0}, {0.5f, 0}},
        {"dynamic into the next bar", dynamic->layout, {6, 0.5f}, {6, 0.5f}},
        {"text", text->layout, {-1, 0.3f}, {-1, 0.25f}},
        {"lyric", lyric->layout, {0.5f, 0.5f}, {0.5f, 0.5f}},
        {"jump mark", score->measures[1].jumpMarkLayout, {1, 1}, {1, 0}},
        {"metronome mark", score->measures[1].tempoMarkLayout, {1, -0.5f}, {1, -0.5f}},
        {"bar number", score->measures[2].barNumberLayout, {1, -0.5f}, {1, -0.5f}},
        {"bar line", score->measures[0].barlineLayout, {-0.75f, 0}, {-0.75f, 0}},
    };
    for (const auto& [name, layout, drag, movement] : cases) {
        SCOPED_TRACE(name);
        // Taken before the drag, as a plain point, because the object on the page may be another
        // one after the new layout.
        const PointF from = ObjectOf(layout).SceneRect().Centre();
        DragBy(PixelOf(layout), drag.x, drag.y);
        // Looks the object up again and divides by the staff size, which turns scene distances
        // into the staff units of the table.
        const PointF moved = (ObjectOf(layout).SceneRect().Centre() - from) / score->staffSize;
        EXPECT_NEAR(moved.x, movement.x, 0.05f);
        EXPECT_NEAR(moved.y, movement.y, 0.05f);
        EXPECT_TRUE(ScreenIsUpToDate());
        // The index of the last step done. Zero means that the whole drag, however many mouse
        // moves it took, left exactly one step.
        EXPECT_EQ(view.History().CurrentIndex(), 0);
        // The marks that belong to a single note.
        constexpr std::string_view NoteMarks[] = {"articulation", "articulation at the margin", "arpeggio",
                                                  "breath mark", "slide"};
        // Converted to string_view so that the text is compared; two const char pointers would be
        // compared by address.
        if (std::ranges::find(NoteMarks, std::string_view(name)) != std::end(NoteMarks)) {
            EXPECT_EQ(view.History().Step(0).Name(), L"Verplaats Nootmarkering");
        }
        view.UndoLastAction();
        EXPECT_TRUE(Bytes() == before);
    }
}

/// At the end of a full bar there is no room for a slide after its note: a slide already left of its note stays
/// where it is, any other goes onto the note.
TEST_F(Handles, AMarkWithoutRoomGoesNoFurtherLeftThanItStandsOrItsNote) {
    const struct {
        // An offset of -0.3 dragged by 0.5 would reach 0.2, where there is no room, so it stays at
        // -0.3. Dragged by -0.5 it would reach -0.8, further left than it stands, so it stays at
        // -0.3 as well. One at 0.2 is right of its note and is put at 0, onto the note.
        float offset, drag, expected;
    } cases[] = {{-0.3f, 0.5f, -0.3f}, {-0.3f, -0.5f, -0.3f}, {0.2f, 0.5f, 0}};
    chords = Write("C4:4 D4 E4 F4");
    Chord& last = *chords[3];
    last.SetSlide(SlideKind::OutUpwards, SlideStyle::Straight);
    Refresh();
    // Puts the note 0.1 before the end of the note area, which leaves no room for the slide after
    // it. The bar is laid out first, so that the width asked for is that of the finished bar.
    last.SetPosition(NoteAreaWidth(*last.GetStaffMeasure()) - 0.1f);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " by " << c.drag);
        // Sets the start of the case directly. As every case gives its own offset, no undo is
        // needed between them.
        last.slideOut->SetOffset(c.offset, 0);
        Refresh();
        DragBy(PixelOf(last.slideOut->layout), c.drag, 0);
        EXPECT_FLOAT_EQ(last.slideOut->offsetX, c.expected);
        EXPECT_TRUE(ScreenIsUpToDate());
    }
}

/// An articulation keeps the margin inside its bar; a bar too narrow for both margins puts it at the left one.
TEST_F(Handles, AnArticulationInABarWithoutRoomGoesToItsLeftMargin) {
    chords = Write("C4:4 D4 E4 F4 | G4:1");
    Chord& chord = *chords[0];
    chord.AddArticulationKind(ArticulationKind::Accent);
    Refresh();
    Measure& bar = score->measures[0];
    // With no extra width the bar is one and a half margins wide, while an articulation that keeps
    // clear of both sides needs two.
    bar.width = 1.5f * MeasureMargin;
    bar.extraWidth = 0;
    chord.SetPosition(MeasureMargin / 2);
    Refresh();
    // Makes sure that the Refresh did not widen the bar again; with room for both margins the drag
    // would test something else.
    ASSERT_LT(NoteAreaWidth(*chord.GetStaffMeasure()), 2 * MeasureMargin);
    DragBy(PixelOf(chord.articulations[0].layout), 0.5f, 0);
    // The offset is counted from the chord. With the chord at half a margin, the accent needs
    // another half margin to stand on the left one, wherever the mouse went.
    EXPECT_NEAR(chord.articulations[0].offsetX, MeasureMargin - chord.XPosition(), 1e-4f);
}

// Gives up a note drag in four ways while the left button is still down: Escape, a right click,
// loss of the mouse capture and ending the tool from code. None of them may leave a change, an
// undo step or a modified score.
TEST_F(Handles, ADragThatIsGivenUpLeavesNothingBehind) {
    Chord& chord = *Write("G4:4")[0];
    const std::function<void()> waysOut[] = {
        [] { gui::PressKey(VK_ESCAPE); },
        [] { gui::MouseDown(gui::Button::Right), gui::MouseUp(gui::Button::Right); },
        [] { ReleaseCapture(); },
        [&] { view.EndActiveTool(); },
    };
    for (const auto& giveUp : waysOut) {
        // Looked up again in every round, since the page has been laid out anew in the meantime.
        const POINT head = PixelOf(chord);
        gui::MoveMouse(Window(), head);
        gui::MouseDown();
        // Half a staff unit up is four steps on the staff, so G4 becomes D5. The score itself
        // already changes during the drag, before the button is released.
        gui::MoveMouse(Window(), Shifted(head, 0, -0.5f));
        EXPECT_EQ(Music(), "D5:4");
        giveUp();
        // The button was still down when the drag was given up. This late release must not finish
        // the drag after all.
        gui::MouseUp();
        EXPECT_EQ(Music(), "G4:4");
        EXPECT_FALSE(view.IsModified() || view.CanUndo());
        EXPECT_TRUE(ScreenIsUpToDate());
    }
}

// Follows one line through a series of drags without undoing them, so each part starts from where
// the last one left the line, and the count of steps at the end covers them together.
TEST_F(Handles, TheGripsOfALineMoveItsEndsAndItsHeight) {
    chords = Write("C4:4 D4 E4 F4 | G4 A4");
    RangeMarking& line = AddRangeMarking(RangeKind::PedalLine, *chords[0], *chords[2]);
    line.SetStart({.y = 2, .target = chords[0]});
    line.SetEnd({.y = 2, .target = chords[2]});
    Refresh();
    // The grips belong to the line that was clicked, so this click has to come before any press on
    // a grip.
    Click(PixelOf(line.segments[0]));
    gui::Screenshot(Window(), L"view_grips");
    // A press and release without a move in between is not a drag and may not make a step.
    Click(GripOf(line.End(), &HandlePoint::column));
    EXPECT_FALSE(view.CanUndo());
    // A press on a grip empties the selection, and the release leaves it so: the lit line and its grips stand for it.
    gui::MoveMouse(Window(), GripOf(line.End(), &HandlePoint::column));
    gui::MouseDown();
    EXPECT_TRUE(view.GetSelection().IsEmpty());
    gui::MouseUp();
    EXPECT_TRUE(view.GetSelection().IsEmpty());
    EXPECT_EQ(ObjectOf(line.segments[0]).State(), ObjectState::Selected);

    // The column grip moves the end from note to note: dropped on the fourth chord, the end takes
    // that chord as its target.
    gui::Drag(Window(), GripOf(line.End(), &HandlePoint::column), PixelOf(*chords[3]));
    EXPECT_EQ(line.End().target, chords[3]);
    // The height goes from 2 to 2.52 and is put on the grid at 2.5. The other end follows,
    // although only the start was dragged, so the line stays level.
    DragBy(GripOf(line.Start(), &HandlePoint::drawn), 0, 0.52f);
    EXPECT_EQ(line.Start().y, 2.5f);
    EXPECT_EQ(line.End().y, 2.5f);
    // The start may not reach or pass the end; it stops one notehead width before it.
    gui::Drag(Window(), GripOf(line.Start(), &HandlePoint::column), PixelAt(0, 8, 4));
    EXPECT_NEAR(line.End().DrawX() - line.Start().DrawX(), NoteheadWidth, 0.001f);
    // One step for the end, one for the height and one for the start. The clicks on the line and
    // its grip added none.
    EXPECT_EQ(view.History().Count(), 3);
    EXPECT_TRUE(ScreenIsUpToDate());

    // The grips go with the line, and the next press is an ordinary one again.
    EXPECT_TRUE(view.GetSelection().IsEmpty());
    // The command handle of an object gives the action that deletes it. Deleting a line whose
    // grips are showing must take the grips away too, or the next press could still land on one.
    view.ExecuteAction(CreateCommandHandle(view, ObjectOf(line.segments[0])));
    EXPECT_TRUE(ScreenIsUpToDate());
    Click(PixelOf(*chords[3]));
    EXPECT_EQ(view.GetSelection().SingleNote(), &chords[3]->notes[0]);
}

// While an end of a line is dragged the recovery copy is still written, with the line where it stood before the drag;
// the drag goes on, and a right click gives it up.
TEST_F(Handles, ALineInTheMiddleOfADragIsSavedAsItWasAndARightClickGivesTheDragUp) {
    chords = Write("C4:4 D4 E4 F4");
    RangeMarking& line = AddRangeMarking(RangeKind::PedalLine, *chords[0], *chords[2]);
    Refresh();
    const TempFolder folder;
    const WideString copy = folder.Path(L"herstel.vnl");
    view.GetAutoSave().SetAutoSaveFile(copy);
    // A short delay, so that the copy is written while the test holds the button down.
    view.GetAutoSave().delay = std::chrono::milliseconds(20);
    // Kept as a number, because the copy is read into another score, whose chords can't be
    // compared by pointer with those of this one.
    const float endBefore = line.End().XPosition();

    Click(PixelOf(line.segments[0]));
    gui::MoveMouse(Window(), GripOf(line.End(), &HandlePoint::column));
    gui::MouseDown();
    gui::MoveMouse(Window(), PixelOf(*chords[3]));
    // The live line has already gone to the new note; this is the state that must not end up in
    // the copy.
    EXPECT_EQ(line.End().target, chords[3]);
    view.GetAutoSave().OnModified();
    // Has to stop the test on failure, since the lines below read this file.
    ASSERT_TRUE(gui::WaitUntil([&] { return FileExists(copy); })) << "the drag held the recovery copy back";
    Score saved;
    ASSERT_EQ(ReadScoreFile(saved, copy), LoadStatus::Loaded);
    ASSERT_EQ(saved.rangeMarkings[RangeKind::PedalLine].size(), 1u);
    EXPECT_EQ(saved.rangeMarkings[RangeKind::PedalLine].begin()->End().XPosition(), endBefore);
    // Writing the copy with the old end must leave the live line where the drag has brought it.
    EXPECT_EQ(line.End().target, chords[3]);

    // Another move after the save shows that the drag still follows the mouse.
    gui::MoveMouse(Window(), PixelOf(*chords[1]));
    EXPECT_EQ(line.End().target, chords[1]);
    gui::MouseDown(gui::Button::Right);
    EXPECT_EQ(line.End().target, chords[1]) << "the press alone gives nothing up";
    // Only the release of the right button ends the drag, and the end goes back to the chord it
    // had before the drag, not to the place it had when the copy was written.
    gui::MouseUp(gui::Button::Right);
    EXPECT_EQ(line.End().target, chords[2]);
    // The left button comes up after the drag is over, and must change nothing.
    gui::MouseUp();
    EXPECT_EQ(line.End().target, chords[2]);
    EXPECT_FALSE(view.CanUndo());
    EXPECT_TRUE(ScreenIsUpToDate());
}

// With Ctrl an end of a line goes into another bar of its staff, never before the other end; the line it then overlaps
// gives way in the same step. A hairpin's height grip also takes its end off its note.
TEST_F(Handles, CtrlTakesALineEndIntoAnotherBarAndAHairpinEndLeavesItsNote) {
    // Four chords to a bar: 0 to 3, 4 to 7 and 8 to 11. The first line lies within the second bar
    // and the later one within the third, so they don't touch until an end is dragged across.
    chords = Write("C4:4 D4 E4 F4 | G4 A4 B4 C5 | D4 E4 F4 G4");
    RangeMarking& line = AddRangeMarking(RangeKind::PedalLine, *chords[5], *chords[6]);
    RangeMarking& later = AddRangeMarking(RangeKind::PedalLine, *chords[8], *chords[11]);
    Refresh();
    // The key goes down before the button and comes up after it, so it is held for the whole drag,
    // the release included.
    const auto dragHolding = [&](UINT key, POINT from, POINT to) {
        gui::MoveMouse(Window(), from);
        gui::HoldKey(key);
        gui::MouseDown();
        gui::MoveMouse(Window(), to);
        gui::MouseUp();
        gui::ReleaseKey(key);
    };
    Click(PixelOf(line.segments[0]));
    // Chord 1 lies in the bar before the line's start at chord 5. The end would come before the
    // start, so it stays where it was and no step is made.
    dragHolding(VK_CONTROL, GripOf(line.End(), &HandlePoint::column), PixelOf(*chords[1]));
    EXPECT_EQ(line.End().target, chords[6]);
    EXPECT_FALSE(view.CanUndo());

    // Chord 9 lies past the start of the later line at chord 8, so the two now overlap by two
    // notes and the later one has to start further on.
    dragHolding(VK_CONTROL, GripOf(line.End(), &HandlePoint::column), PixelOf(*chords[9]));
    EXPECT_EQ(line.End().target, chords[9]);
    EXPECT_EQ(line.End().staffMeasure->MeasureIndex(), 2);
    EXPECT_NE(later.Start().target, chords[8]) << "the line that it now overlaps was not trimmed";
    ASSERT_EQ(view.History().Count(), 1);
    EXPECT_EQ(view.History().Step(0).Name(), L"Verplaats Bereikmarkering");
    // A single undo must bring back both lines, the one that was dragged and the one that was
    // trimmed.
    view.UndoLastAction();
    EXPECT_EQ(line.End().target, chords[6]);
    EXPECT_EQ(later.Start().target, chords[8]);
    EXPECT_TRUE(ScreenIsUpToDate());

    RangeMarking& hairpin = AddRangeMarking(RangeKind::Hairpin, *chords[0], *chords[2]);
    Refresh();
    Click(PixelOf(hairpin.segments[0]));
    const POINT drawnEnd = GripOf(hairpin.End(), &HandlePoint::drawn);
    // The height grip of a hairpin moves both ways: the end shifts sideways by about 0.5 but keeps
    // its note, while the height goes from 2 to about 2.52. Without Shift that would become 2.5.
    dragHolding(VK_SHIFT, drawnEnd, Shifted(drawnEnd, 0.5f, 0.52f));
    EXPECT_EQ(hairpin.End().target, chords[2]);
    EXPECT_NEAR(hairpin.End().dx, 0.5f, 0.15f);
    EXPECT_NEAR(hairpin.Start().y, 2.52f, 0.1f);
    EXPECT_NE(hairpin.Start().y, 2.5f) << "Shift gives a height off the grid";
    EXPECT_EQ(hairpin.End().y, hairpin.Start().y);
    EXPECT_EQ(view.History().Step(view.History().CurrentIndex()).Name(), L"Verplaats Hairpin");

    // Its column grip takes it to a note of a later bar, while the end stays drawn where it was.
    const auto drawnX = [](const SpanAnchor& end) { return end.staffMeasure->Origin().x + end.DrawX(); };
    const float drawnBefore = drawnX(hairpin.End());
    // Here only the note that the end belongs to changes, from the first bar to the second.
    dragHolding(VK_CONTROL, GripOf(hairpin.End(), &HandlePoint::column), PixelOf(*chords[5]));
    EXPECT_EQ(hairpin.End().target, chords[5]);
    EXPECT_EQ(hairpin.End().staffMeasure->MeasureIndex(), 1);
    EXPECT_NEAR(drawnX(hairpin.End()), drawnBefore, 0.001f);
}

// Where a line is split by a system break, its real ends must also keep a notehead's width from
// the ends made by the break.
TEST_F(Handles, AnEndOfALineOverASystemBreakStaysClearOfTheBreak) {
    chords = Write("C4:4 D4 E4 F4 | G4 A4 B4 C5");
    score->measures[1].SetBreakKind(BreakKind::System);
    RangeMarking& line = AddRangeMarking(RangeKind::PalmMuteLine, *chords[0], *chords[5]);
    line.SetStart({.y = 2, .target = chords[0]});
    line.SetEnd({.y = 2, .target = chords[5]});
    Refresh();
    // Two anchors for each of the two pieces: 0 is the start, 1 the end at the break, 2 the
    // restart on the next system and 3 the end.
    ASSERT_EQ(line.anchors.size(), 4u);
    Click(PixelOf(line.segments[0]));
    const float breakX = line.anchors[1].staffMeasure->Origin().x + line.anchors[1].DrawX();
    // Aims the start at 0.1 before the break, closer than is allowed, so it must stop a full
    // notehead width away.
    gui::Drag(Window(), GripOf(line.Start(), &HandlePoint::column),
              Shifted(GripOf(line.anchors[1], &HandlePoint::column), -0.1f, 0));
    EXPECT_NEAR(breakX - (line.Start().staffMeasure->Origin().x + line.Start().DrawX()), NoteheadWidth, 0.001f);

    // The end lies on the second piece, so that is the one clicked. The same limit is then tried
    // from the other side, 0.1 after the restart.
    Click(PixelOf(line.segments[1]));
    const float restartX = line.anchors[2].staffMeasure->Origin().x + line.anchors[2].DrawX();
    gui::Drag(Window(), GripOf(line.End(), &HandlePoint::column),
              Shifted(GripOf(line.anchors[2], &HandlePoint::column), 0.1f, 0));
    EXPECT_NEAR(line.End().staffMeasure->Origin().x + line.End().DrawX() - restartX, NoteheadWidth, 0.001f);
    EXPECT_TRUE(ScreenIsUpToDate());
}

// The pieces of a line over two system breaks are level with its start, but the last one with its end; undo and redo
// bring back each height.
TEST_F(Handles, EveryPieceOfAMovedLineTakesTheHeightOfItsStartButTheLastThatOfItsEnd) {
    chords = Write("C4:4 D4 E4 F4 | G4 A4 B4 C5 | D4 E4 F4 G4");
    score->measures[1].SetBreakKind(BreakKind::System);
    score->measures[2].SetBreakKind(BreakKind::System);
    RangeMarking& line = AddRangeMarking(RangeKind::PalmMuteLine, *chords[0], *chords[10]);
    line.SetStart({.y = 2, .target = chords[0]});
    line.SetEnd({.y = 2, .target = chords[10]});
    Refresh();
    // Three systems give three pieces with two anchors each.
    ASSERT_EQ(line.anchors.size(), 6u);
    // Reads the heights afresh at each call, so that the same helper serves before the move, after
    // it, and after undo and redo.
    const auto heights = [&] {
        std::vector<float> found;
        for (const SpanAnchor& anchor : line.anchors) found.push_back(anchor.y);
        return found;
    };
    const std::vector<float> before = heights();
    // Copies of the two ends: changing them leaves the line alone until the action is carried out.
    SpanAnchor start = line.Start();
    SpanAnchor end = line.End();
    start.y = 1;
    end.y = 3;
    ASSERT_TRUE(view.ExecuteAction(NewMoveRangeMarkingAction(*score, line, start, end, false)));
    // The start goes to 1 and the end to 3. The two anchors of the first piece and the two of the
    // middle one take 1, and only the two of the last piece take 3.
    const std::vector<float> moved{1, 1, 1, 1, 3, 3};
    EXPECT_EQ(heights(), moved);
    view.UndoLastAction();
    EXPECT_EQ(heights(), before);
    ASSERT_TRUE(view.RedoNextAction());
    EXPECT_EQ(heights(), moved);
    EXPECT_TRUE(ScreenIsUpToDate());
}

TEST_F(Handles, AllPiecesOfASlurLightUpUntilTheNextPress) {
    chords = Write("C4:4 | D4 | E4 | F4");
    const Slur& slur = AddSlur(*chords[0], *chords[3]);
    Refresh();
    // This test sets no system break itself, so it has to make sure that the slur really has a
    // second piece before looking at it.
    ASSERT_GT(slur.segments.size(), 1u);
    Click(PixelOf(slur.segments[0]));
    EXPECT_EQ(ObjectOf(slur.segments[1]).State(), ObjectState::Selected);
    Click(PixelOf(*chords[1]));
    EXPECT_EQ(ObjectOf(slur.segments[1]).State(), ObjectState::Normal);
    EXPECT_EQ(view.GetSelection().SingleNote(), &chords[1]->notes[0]);
}

TEST_F(Handles, AllPiecesOfASlideOrHammerOnOverASystemBreakLightUpAndAOnePieceLinkHasNoHandle) {
    chords = Write("C4:4 D4 E4 F4 | G4 A4 B4 C5");
    score->measures[1].SetBreakKind(BreakKind::System);
    Refresh();
    // Makes a link from the given note through an action, or returns null when the action is
    // refused; the assert in the loop then stops the test before a null is used.
    const std::pair<const char*, std::function<NoteLink*(Note&)>> kinds[] = {
        {"shift slide",
         [&](Note& note) -> NoteLink* {
             return view.ExecuteAction(NewCreateShiftSlideAction(*score, note, true)) ? note.GetShiftSlide() : nullptr;
         }},
        {"pull-off", [&](Note& note) -> NoteLink* {
             return view.ExecuteAction(
                        NewCreateStringArticulationAction(*score, note, StringArticulationKind::PullOff, true))
                        ? note.GetStringArticulation()
                        : nullptr;
         }}};
    for (const auto& [kind, create] : kinds) {
        SCOPED_TRACE(kind);
        // Chord 3 is the last one before the break, so its link to the next note has two pieces.
        // Chord 1 links to a note in the same bar and has one.
        NoteLink* across = create(chords[3]->notes[0]);
        NoteLink* within = create(chords[1]->notes[0]);
        ASSERT_TRUE(across && within);
        ASSERT_EQ(across->segments.size(), 2u);
        ASSERT_EQ(within->segments.size(), 1u);
        // With a single piece there is no other piece to light up, hence no handle.
        EXPECT_FALSE(CreateObjectEditHandle(view, ObjectOf(within->segments[0])));
        // Presses either piece in turn and looks at the other one, which is at 1 - pressed. The
        // click on a note in between puts the light out again.
        for (const size_t pressed : {1, 0}) {
            Click(PixelOf(across->segments[pressed]));
            EXPECT_EQ(ObjectOf(across->segments[1 - pressed]).State(), ObjectState::Selected) << pressed;
            Click(PixelOf(*chords[6]));
            EXPECT_EQ(ObjectOf(across->segments[1 - pressed]).State(), ObjectState::Normal) << pressed;
        }
        EXPECT_TRUE(ScreenIsUpToDate());
    }
}

// Deletes one object after another with the command handle, checks the name of the step and undoes
// it, so that the table can go on with the same score. The slur, tuplet, break and bend are added
// because the shared music lacks them.
TEST_F(Handles, DeletingAnObjectTakesJustThatOffThePage) {
    WriteMarkedMusic();
    const Slur& slur = AddSlur(*chords[6], *chords[7]);
    const Tuplet& tuplet = AddTuplet(*chords[8], *chords[10]);
    score->measures[3].SetBreakKind(BreakKind::System);
    Note& bent = chords[3]->notes[0];
    bent.SetPitchBend(std::make_unique<PitchBend>(BendCurve{0, -1, -1, 4, -1, -1, -1, -1, -1, -1, -1, -1, 4}));
    Refresh();
    const ByteBuffer before = Bytes();
    using Layout = std::function<const LayoutObjectList&()>;
    // Settles which list is meant when the table is built. That suits objects that stay where they
    // are through layout, deletion and undo; for the others a lambda finds the list again at each
    // call.
    const auto of = [](const LayoutObjectList& list) -> Layout {
        return [&]() -> auto& {
            return list;
        };
    };
    // The segments are made anew by each layout, so these are looked up when asked for.
    const Layout slurSegment = [&]() -> const LayoutObjectList& { return slur.segments[0]; };
    const Layout tupletSegment = [&]() -> const LayoutObjectList& { return tuplet.segments[0]; };
    const Layout bend = [&]() -> const LayoutObjectList& { return bent.pitchBend->layout; };
    const std::pair<std::wstring_view, Layout> cases[] = {
        {L"Verwijder Toonhoogte", of(chords[1]->notes[1].headLayout)},
        {L"Verkort nootduur", of(chords[0]->dotsLayout)},
        {L"Verwijder Nootmarkering", of(chords[0]->articulations[0].layout)},
        {L"Stel Versiering in", of(chords[2]->ornamentLayout)},
        {L"Stel Overbinding in", of(chords[4]->notes[0].tie->layout)},
        {L"Verwijder Legatoboog", slurSegment},
        {L"Verwijder Tuplet", tupletSegment},
        {L"Verwijder Dynamiek", of(dynamic->layout)},
        {L"Verwijder tekst", of(lyric->layout)},
        {L"Stel Markering in", of(score->measures[1].jumpMarkLayout)},
        {L"Verwijder tempoteken", of(score->measures[1].tempoMarkLayout)},
        {L"SetBarLayoutControl", of(score->measures[3].breakLayout)},
        {L"Verwijder Maatstreep", of(score->measures[2].barlineLayout)},
        {L"Verwijder pitch bend", bend},
    };
    for (const auto& [name, layout] : cases) {
        SCOPED_TRACE(WideString(name));
        Click(PixelOf(layout()));
        // Asks for the layout a second time, because the click may have led to a new one.
        ASSERT_TRUE(view.ExecuteAction(CreateCommandHandle(view, ObjectOf(layout()))));
        // The step of the round before was undone and is replaced by this one, so the new step is
        // again number 0.
        EXPECT_EQ(view.History().Step(0).Name(), name);
        EXPECT_TRUE(ScreenIsUpToDate());
        view.UndoLastAction();
        EXPECT_TRUE(Bytes() == before);
    }
    // An articulation that comes back is the one that went.
    const Articulation* accent = chords[0]->articulations.At(0);
    view.ExecuteAction(CreateCommandHandle(view, ObjectOf(accent->layout)));
    EXPECT_TRUE(chords[0]->articulations.empty());
    view.UndoLastAction();
    EXPECT_EQ(chords[0]->articulations.At(0), accent);
    view.RedoNextAction();
    EXPECT_TRUE(chords[0]->articulations.empty());
    view.ExecuteAction(CreateCommandHandle(view, ObjectOf(chords[0]->notes[0].accidentalLayout)));
    EXPECT_EQ(chords[0]->notes[0].accidental, Accidental::None);
    // A clef has no command of its own, so there is nothing to carry out.
    EXPECT_FALSE(CreateCommandHandle(view, ObjectOf(score->GetStaffMeasureAt(0, 0)->clefLayout)));
}

TEST_F(Handles, ADoubleClickOnATextOpensItsDialog) {
    WriteMarkedMusic();
    // Has to be in place before the double click, because the dialog comes up during it. The
    // handler touches nothing, so closing the dialog must leave no step.
    const gui::ExpectDialog user([](DialogItems) {});
    gui::DoubleClick(Window(), PixelOf(text->layout));
    EXPECT_FALSE(view.CanUndo());
}

// The first system shows the full name and the second the short one; either label edits both names.
TEST_F(Handles, ADoubleClickOnAPartLabelRenamesThePartInOneStep) {
    score->parts[0].SetNames(L"Viool", L"Vl.");
    score->measures[1].SetBreakKind(BreakKind::System);
    Refresh();
    ASSERT_GE(score->SystemCount(), 2);
    const ByteBuffer before = Bytes();
    // Staff units to the left of the label's middle.
    const auto labelPixel = [&](int systemIndex, float beside = 0) {
        const System& system = *score->GetSystem(systemIndex);
        const RectF box = PartLabelBox(system, ShownParts(ShownStaves(&system)).front());
        EXPECT_FALSE(box.IsEmpty());
        // With beside at 0 this is the middle of the label. A value of 1 goes left by the full
        // width of the box, which is half a width beyond its left edge.
        const PointF point = box.Centre() - PointF{beside * box.Width(), 0};
        return ToPixel(PagePosition(system) + point * score->staffSize);
    };
    gui::Screenshot(Window(), L"view_part_labels");
    for (const auto& [systemIndex, shown] : {std::pair{0, L"Viool"}, std::pair{1, L"Vl."}}) {
        SCOPED_TRACE(systemIndex);
        EXPECT_EQ(score->parts[0].LabelText(*score->GetSystem(systemIndex)), shown);
        {
            const gui::ExpectDialog user(L"Voer Stemnaam in", [](DialogItems dialog) {
                // The dialog shows both names in one field with a single backslash between them,
                // whichever label was clicked.
                EXPECT_EQ(dialog.Item(102).GetText(), L"Viool\\Vl.");
                // The spaces around the backslash must not end up in the names: they become
                // "Cello" and "Vc.".
                gui::ReplaceText(dialog.Item(102), L"Cello \\ Vc.");
                gui::Click(dialog.Item(IDOK));
            });
            gui::DoubleClick(Window(), labelPixel(systemIndex));
        }
        EXPECT_EQ(score->parts[0].name, L"Cello");
        EXPECT_EQ(score->parts[0].shortName, L"Vc.");
        EXPECT_TRUE(ScreenIsUpToDate());
        view.UndoLastAction();
        // Nothing is left to undo after one undo, so both names changed in one step.
        EXPECT_FALSE(view.CanUndo());
        EXPECT_TRUE(Bytes() == before);
    }
    // Beside the label, in the margin, there is nothing to open.
    gui::DoubleClick(Window(), labelPixel(0, 1));
    EXPECT_FALSE(view.CanUndo());
}

TEST_F(Handles, AClickOnABarThatTakesNoLineStartsNone) {
    chords = Write("C4:4 D4 E4 F4 | G4:1 | A4:1");
    score->GetStaffMeasureAt(1, 0)->SetSimileMark(std::make_unique<SimileMark>(SimileKind::OneMeasure));
    Refresh();
    view.SetCurrentTool(Tool::FirstPedalLine);
    // The bar with the simile mark takes no line. Had this click started one, the click on the
    // first chord would have finished it and made a step, which the check after it would show.
    Click(PixelAt(1, 2, 4));
    Click(PixelOf(*chords[0]));
    EXPECT_FALSE(view.CanUndo());
    Click(PixelOf(*chords[2]));
    ASSERT_EQ(score->rangeMarkings[RangeKind::PedalLine].size(), 1u);
    EXPECT_EQ(score->rangeMarkings[RangeKind::PedalLine].front().Start().target, chords[0]);
    EXPECT_EQ(score->rangeMarkings[RangeKind::PedalLine].front().End().target, chords[2]);
    view.UndoLastAction();
    // An undone line stays in the list and is only marked as not in the score. The size of the
    // list is therefore no count of the lines on the page.
    EXPECT_FALSE(score->rangeMarkings[RangeKind::PedalLine].front().IsInScore());
}

// A bar tool changes the score itself to show what it would do, so moving on to another bar or
// choosing another tool has to put the old value back.
TEST_F(Handles, ABarToolShowsItsChangeWhereTheMouseIsAndKeepsItOnlyOnAClick) {
    chords = Write("C4:4 D4 E4 F4 | G4:1 | A4:1");
    constexpr TimeSignature ThreeFour{TimeSignatureKind::Numeric, 3, 4};
    const TimeSignature before = score->measures[1].timeSignature;
    view.SetCurrentTool(Tool::TimeThreeFour);
    gui::MoveMouse(Window(), PixelAt(1, 1, 4));
    EXPECT_EQ(score->measures[1].timeSignature, ThreeFour);
    gui::MoveMouse(Window(), PixelAt(2, 1, 4));
    EXPECT_EQ(score->measures[1].timeSignature, before);
    // The last bar the mouse was over still shows the change at this point; switching tools must
    // undo it there.
    view.SetCurrentTool(Tool::Select);
    EXPECT_EQ(score->measures[2].timeSignature, before);
    EXPECT_FALSE(view.CanUndo());

    // Where the bar has it already there is nothing to show or keep.
    score->measures[0].SetTimeSignature(ThreeFour);
    Refresh();
    view.SetCurrentTool(Tool::TimeThreeFour);
    Click(PixelAt(0, 1, 4));
    EXPECT_FALSE(view.CanUndo());

    // A begin repeat goes on the first bar's own opening line, else on the line that ends the bar before.
    view.SetCurrentTool(Tool::BeginRepeat);
    Click(PixelAt(0, 1, 4));
    EXPECT_EQ(score->measures[0].startBarlineStyle, BarlineStyle::BeginRepeat);
    // The third bar has no opening line to use, so the style lands on the closing line of the
    // second, index 1.
    Click(PixelAt(2, 1, 4));
    EXPECT_EQ(score->measures[1].barlineStyle, BarlineStyle::BeginRepeat);
    // Two begin repeats. The time signature shown in passing and the click on a bar that already
    // had it added nothing.
    EXPECT_EQ(view.History().Count(), 2);
    EXPECT_TRUE(ScreenIsUpToDate());
}

// A segno stands at the start of its bar, where the music it marks begins; every other mark at the bar's end.
TEST_F(Handles, AMarkerToolPutsASegnoAtTheStartOfItsBarAndAnyOtherMarkAtTheEnd) {
    chords = Write("C4:4 D4 E4 F4 | G4:1 | A4:1");
    Refresh();
    const struct {
        // Counted from the first jump mark tool; ToolAt turns it into the tool to choose.
        int index;
        JumpMark mark;
        int bar;
        bool atStart;
    } cases[] = {{2, JumpMark::Segno, 0, true}, {7, JumpMark::Fine, 1, false}, {10, JumpMark::ToCoda, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const Measure& measure = score->measures[c.bar];
        // The end of the bar is its width plus its extra width, and the mark stays one margin
        // inside it.
        const float expected = c.atStart ? MeasureMargin : measure.width + measure.extraWidth - MeasureMargin;
        view.SetCurrentTool(ToolAt(Tool::FirstJumpMark, c.index));
        Click(PixelAt(c.bar, 1, 4));
        EXPECT_EQ(measure.jumpMark, c.mark);
        EXPECT_FLOAT_EQ(measure.jumpMarkOffset, expected);
        EXPECT_EQ(view.History().Step(view.History().CurrentIndex()).Name(), L"Stel Markering in");
    }
    EXPECT_EQ(view.History().Count(), 3);
}

// A pedal line drawn over another shortens it in the same step; a hairpin leaves another hairpin as it was. Two clicks
// in one column make nothing, and a right click between the clicks leaves the score as it was and ends the tool.
TEST_F(Handles, ALineDrawnOverAnotherOfItsKindTrimsItInTheSameStep) {
    chords = Write("C4:4 D4 E4 F4 | G4:4 A4 B4 C5");
    Refresh();
    const ByteBuffer before = Bytes();
    // Lists just the lines that are in the score, since undone ones from earlier rounds remain in
    // the list.
    const auto placed = [&](RangeKind kind) {
        std::vector<const RangeMarking*> lines;
        for (const RangeMarking& line : score->rangeMarkings[kind]) {
            if (line.IsInScore()) lines.push_back(&line);
        }
        return lines;
    };

    for (const Tool tool : {Tool::Crescendo, Tool::FirstPedalLine}) {
        SCOPED_TRACE(static_cast<int>(tool));
        view.SetCurrentTool(tool);
        const RangeKind kind = tool == Tool::Crescendo ? RangeKind::Hairpin : RangeKind::PedalLine;
        // Four clicks draw two lines, from chord 0 to 5 and from chord 3 to 7, so they overlap
        // between 3 and 5.
        Click(PixelOf(*chords[0]));
        Click(PixelOf(*chords[5]));
        Click(PixelOf(*chords[3]));
        Click(PixelOf(*chords[7]));
        const std::vector<const RangeMarking*> lines = placed(kind);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(view.History().Step(view.History().CurrentIndex()).Name(), L"Maak Bereikmarkering");
        // Looks for the old line by its start, so the test doesn't depend on the order of the
        // list.
        const auto first =
            std::ranges::find_if(lines, [&](const RangeMarking* line) { return line->Start().target == chords[0]; });
        ASSERT_NE(first, lines.end());
        // The old pedal line now ends before the new one begins; the hairpin still reaches its own end.
        if (kind == RangeKind::PedalLine) {
            EXPECT_TRUE((*first)->End().target != chords[5]) << "the old line was not trimmed";
        } else {
            EXPECT_EQ((*first)->End().target, chords[5]);
        }
        // Takes away the second line. For the pedal line this must also give the first one its end
        // at chord 5 back, which shows that the trimming was part of the same step.
        view.UndoLastAction();
        ASSERT_EQ(placed(kind).size(), 1u);
        EXPECT_EQ(placed(kind).front()->End().target, chords[5]);
        view.UndoLastAction();
        EXPECT_TRUE(placed(kind).empty());
    }

    view.SetCurrentTool(Tool::FirstPedalLine);
    Click(PixelOf(*chords[1]));
    Click(PixelOf(*chords[1]));
    EXPECT_TRUE(placed(RangeKind::PedalLine).empty());
    EXPECT_FALSE(view.CanUndo());

    // The two clicks in one column left the tool active, so this click starts a fresh line.
    Click(PixelOf(*chords[1]));
    gui::MoveMouse(Window(), PixelOf(*chords[6]));
    EXPECT_EQ(placed(RangeKind::PedalLine).size(), 1u) << "the line follows the mouse";
    gui::RightClick(Window(), PixelOf(*chords[6]));
    gui::WaitForIdle();
    EXPECT_EQ(view.CurrentTool(), Tool::Select);
    EXPECT_TRUE(placed(RangeKind::PedalLine).empty());
    EXPECT_FALSE(view.CanUndo());
    // Lines that were undone or given up may still be in the list, but they must make no
    // difference to what is saved.
    EXPECT_TRUE(Bytes() == before);
}

// The line itself shows where it starts; while it is drawn its one grip is at the end that follows the mouse.
TEST_F(Handles, ALineBeingDrawnHasOneGripAtItsMovingEnd) {
    constexpr Color GripColour{255, 0, 0};
    chords = Write("C4:4 D4 E4 F4");
    Refresh();
    view.SetCurrentTool(Tool::FirstPedalLine);
    Click(PixelOf(*chords[0]));
    gui::MoveMouse(Window(), PixelOf(*chords[2]));
    // The painting has to be finished before the window is captured.
    gui::WaitForIdle();
    ASSERT_EQ(score->rangeMarkings[RangeKind::PedalLine].size(), 1u);
    const RangeMarking& line = *score->rangeMarkings[RangeKind::PedalLine].begin();
    const RasterImage shown = gui::Capture(Window());
    // Counts the pixels of exactly the grip's colour in a square of 11 by 11 around a point; each
    // comparison adds 0 or 1. Both ends are read from the same picture.
    const auto gripPixelsAt = [&](POINT centre) {
        int count = 0;
        for (int y = centre.y - 5; y <= centre.y + 5; ++y) {
            for (int x = centre.x - 5; x <= centre.x + 5; ++x) count += shown.Pixel(x, y) == GripColour;
        }
        return count;
    };
    EXPECT_EQ(gripPixelsAt(GripOf(line.Start(), &HandlePoint::column)), 0);
    EXPECT_GT(gripPixelsAt(GripOf(line.End(), &HandlePoint::column)), 0);
}

// Both clicks on one note: the line runs from the left click to the right one, whichever came first.
TEST_F(Handles, ALineDrawnOnOneNoteRunsLeftToRightByWhereTheClicksWere) {
    chords = Write("C4:4 D4 E4 F4");
    Refresh();
    view.SetCurrentTool(Tool::PalmMute);
    const POINT head = PixelOf(*chords[1]);
    // Four pixels to either side of the middle still hits the same note, so only the place of the
    // clicks can tell the two ends apart.
    const POINT left{head.x - 4, head.y};
    const POINT right{head.x + 4, head.y};
    for (const auto& [first, second] : {std::pair(right, left), std::pair(left, right)}) {
        SCOPED_TRACE(first.x < second.x ? "left first" : "right first");
        Click(first);
        Click(second);
        const auto& lines = score->rangeMarkings[RangeKind::PalmMuteLine];
        // In the second round the undone line of the first is still in the list, so the one that
        // is in the score has to be searched for.
        const auto placed = std::ranges::find_if(lines, [](const RangeMarking& each) { return each.IsInScore(); });
        ASSERT_NE(placed, lines.end());
        const RangeMarking& line = *placed;
        EXPECT_EQ(line.Start().target, chords[1]);
        EXPECT_EQ(line.End().target, chords[1]);
        EXPECT_LT(line.Start().dx, 0);
        EXPECT_GT(line.End().dx, 0);
        view.UndoLastAction();
        // The reference may still be used after the undo, because the line stays in the list. It
        // must be out of the score, or the next round would find this one instead.
        ASSERT_FALSE(line.IsInScore());
    }
}

// Gives the fixture a second staff, for lines that are finished with the mouse over a staff they
// don't belong to.
class TwoStaffHandles : public ViewFixture {
protected:
    TwoStaffHandles() : ViewFixture(2) {}
};

TEST_F(TwoStaffHandles, ALineEndsWhereTheMouseLastWasOnItsStaffOrIsNoLineAtAll) {
    const std::vector<Chord*> upper = Write("C4:4 D4 E4 F4");
    const std::vector<Chord*> lower = Write("C4:4 D4 E4 F4", 1);
    const auto placed = [&] {
        return std::ranges::count_if(score->rangeMarkings[RangeKind::PalmMuteLine],
                                     [](const RangeMarking& line) { return line.IsInScore(); });
    };
    view.SetCurrentTool(Tool::PalmMute);
    // Drawn from right to left, and finished over the other staff.
    Click(PixelOf(*upper[2]));
    // The last place on the line's own staff. The click on the lower staff ends the line here and
    // not under the mouse.
    gui::MoveMouse(Window(), PixelOf(*upper[1]));
    Click(PixelOf(*lower[3]));
    ASSERT_EQ(placed(), 1);
    const RangeMarking& line = *score->rangeMarkings[RangeKind::PalmMuteLine].begin();
    // Drawn from chord 2 back to chord 1, the line still has its start at the left.
    EXPECT_EQ(line.Start().target, upper[1]);
    EXPECT_EQ(line.End().target, upper[2]);
    EXPECT_EQ(view.History().Count(), 1);

    // One that never reached a place of its own staff but its start is left out.
    Click(PixelOf(*upper[3]));
    Click(PixelOf(*lower[0]));
    EXPECT_EQ(placed(), 1);
    EXPECT_EQ(view.History().Count(), 1);
    EXPECT_TRUE(ScreenIsUpToDate());
}

}  // namespace
}  // namespace varnelo
