/*
 * Runs editing actions through a ScoreEditor on small scores and compares the outcome with the
 * expected music, markings and history steps. The usual path is that Write puts music in outside
 * the history, Do hands an action to the editor, and Music, PlacedExtents or the step names show
 * the result. Score, host and editor are shared within a fixture, whose destructor checks that the
 * score is consistent. Chord pointers from Write are used across several edits, so the tests
 * depend on actions keeping those records in place.
 */
#include <gtest/gtest.h>

#include <functional>

#include "editor/undo/actions.h"
#include "score/format/clipboard_blobs.h"
#include "score/format/score_file.h"
#include "score/model/instruments/tuning_presets.h"
#include "tests/fixtures/editor/undo/music_text.h"
#include "tests/fixtures/editor/undo/recording_host.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

constexpr Duration Whole{DurationCode::Whole};
constexpr Duration Half{DurationCode::Half};
constexpr Duration Quarter{DurationCode::Quarter};
constexpr Duration Eighth{DurationCode::Eighth};
constexpr TimeSignature ThreeFour{TimeSignatureKind::Numeric, 3, 4};

// Staff positions under the treble clef.
constexpr int C4 = -2;
// Positions count scale steps from E4 on the bottom line, which is 0: C4 lies two steps below it
// and G4 two above.
constexpr int G4 = 2;

// Gives a test one measure on one staff and an editor for it. Members are built in the order of
// declaration and taken down in reverse: score refers to what owned holds, and editor refers to
// score and host, so editor must stay last.
class Editing : public testing::Test {
protected:
    // Runs while the members still exist, so it sees the score as the test left it. A test that
    // builds a score of its own has to check that one itself.
    ~Editing() override { EXPECT_TRUE(IsConsistent(score)); }

    // Adds music without an action, so the history stays empty and the first Do makes step 0. The
    // refresh must follow the direct change, and the save mark makes IsModified false before the
    // test acts.
    std::vector<Chord*> Write(std::string_view music) {
        std::vector<Chord*> chords = WriteMusic(score, music);
        editor.RefreshAfterEdit();
        editor.MarkSaved();
        return chords;
    }

    bool Do(Action action) { return editor.ExecuteAction(std::move(action)); }
    std::string Music(int staff = 0, int voice = 0) const { return MusicText(score, staff, voice); }
    StaffMeasure& Cell(int measure, int staff = 0) { return *score.GetStaffMeasureAt(measure, staff); }
    // Aims at the first measure however large x is. The test of clicks uses this: its fifth
    // quarter, at x 5, lands in a new second measure.
    Note* Click(float x, int position, Duration duration = Quarter, int staff = 0) {
        return EnterNote(editor, {&Cell(0, staff), 0, x, position, duration});
    }

    std::unique_ptr<Score> owned = MakeScore(1, 1);
    Score& score = *owned;
    RecordingHost host;
    ScoreEditor editor{score, host};
};

// Turns strict automatic formatting on in the score's flag and in the feature choice, both before
// any music is written. The features member is destroyed before the base part, so the check in
// ~Editing runs after it is gone.
class StrictEditing : public Editing {
protected:
    StrictEditing() { score.autoFormat = true; }

    const ScopedFeatures features{FeatureChoices::Only({Feature::Strictautoformat})};
};

TEST_F(Editing, PlacingAndDeletingARangeMarkingIsOneStepNamedForRangeMarkings) {
    Write("c4 d4 e4 f4");
    // Markings that were undone or deleted can stay in the list while a step holds them, so the
    // count leaves them out.
    const auto placed = [&](RangeKind kind) {
        return std::ranges::count_if(score.rangeMarkings[kind],
                                     [](const RangeMarking& each) { return each.IsInScore(); });
    };
    // The step's name, and that of each staff's action inside it when the step is a group (none when it is not).
    const auto names = [&](int index) {
        const EditAction& step = editor.History().Step(index);
        std::vector<std::wstring> inner;
        // A plain step fails the cast and leaves inner empty. Deleting an unlinked marking is such
        // a step, while creating one is a group even for a single staff.
        if (const auto* group = dynamic_cast<const CompoundAction*>(&step)) {
            for (int i = 0; i < group->Count(); ++i) inner.emplace_back(group->Child(i).Name());
        }
        return std::pair(std::wstring(step.Name()), inner);
    };
    using Names = std::pair<std::wstring, std::vector<std::wstring>>;
    const struct {
        RangeKind kind;
        bool linked;
        Names made, deleted;
    } cases[] = {
        {RangeKind::Hairpin, false, {L"Maak Bereikmarkering", {L"Maak Hairpin"}}, {L"Verwijder Hairpin", {}}},
        {RangeKind::PalmMuteLine,
         false,
         {L"Maak Bereikmarkering", {L"Maak Bereikmarkering"}},
         {L"Verwijder Bereikmarkering", {}}},
        {RangeKind::Hairpin,
         true,
         {L"Maak Bereikmarkering", {L"Maak Hairpin", L"Maak Hairpin"}},
         {L"Verwijder Bereikmarkering", {L"Verwijder Hairpin", L"Verwijder Hairpin"}}},
        {RangeKind::PalmMuteLine,
         true,
         {L"Maak Bereikmarkering", {L"Maak Bereikmarkering", L"Maak Bereikmarkering"}},
         {L"Verwijder Bereikmarkering", {L"Verwijder Bereikmarkering", L"Verwijder Bereikmarkering"}}},
    };
    // The unlinked cases must come first: the link made below is not taken back, and the second
    // linked case finds it in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << (c.linked ? " linked" : ""));
        if (c.linked && !score.staves[0].HasLinkedStaves()) score.staves[0].AddLinkedStaff(AddStaff(score));
        // The count is the index of the next step as long as nothing can be redone, which holds
        // because each round ends with a redo. The first round makes steps 0 and 1, the second 2
        // and 3.
        const int steps = editor.History().Count();
        ASSERT_TRUE(Do(NewCreateRangeMarkingAction(score, c.kind, 1, {{1, 3}, &Cell(0)}, {{6, 3}, &Cell(0)})));
        EXPECT_EQ(names(steps), c.made);
        ASSERT_EQ(placed(c.kind), c.linked ? 2 : 1);
        // The assertion above guarantees a match, so the iterator may be dereferenced. Staff 0
        // picks the original rather than its linked copy, and IsInScore passes over a marking of
        // the same kind deleted in an earlier round.
        RangeMarking& own = *std::ranges::find_if(score.rangeMarkings[c.kind], [](const RangeMarking& each) {
            return each.IsInScore() && each.Start().staffMeasure->StaffIndex() == 0;
        });
        ASSERT_TRUE(Do(NewDeleteRangeMarkingAction(score, own)));
        EXPECT_EQ(names(steps + 1), c.deleted);
        EXPECT_EQ(placed(c.kind), 0);
        editor.UndoLastAction();
        EXPECT_EQ(placed(c.kind), c.linked ? 2 : 1);
        ASSERT_TRUE(editor.RedoNextAction());
    }
}

/// The extents of the markings of a kind that are in the score, on one staff, in order.
std::vector<std::pair<float, float>> PlacedExtents(const Score& score, RangeKind kind, int staff = 0) {
    std::vector<std::pair<float, float>> extents;
    for (const RangeMarking& marking : score.rangeMarkings[kind]) {
        if (marking.IsInScore() && marking.Start().staffMeasure->StaffIndex() == staff) {
            extents.emplace_back(marking.Start().x, marking.End().x);
        }
    }
    std::ranges::sort(extents);
    return extents;
}

TEST_F(Editing, ALineGivesWayToNoOtherButTakesTheRoomOfItsOwnKindUntilItIsUndone) {
    using Extents = std::vector<std::pair<float, float>>;
    struct Case {
        RangeKind kind;
        float from, to;
        bool trim;
        Extents after;
    };
    // Each round first places a line from 3 to 7. A palm mute from 4 to 6 splits it into 3-4 and
    // 6-7, an octave line from 1 to 9 takes it out, and a hairpin leaves it whole although trim is
    // set. Without trim a palm mute leaves it whole as well.
    const Case cases[]{
        {RangeKind::PalmMuteLine, 4, 6, true, {{3, 4}, {4, 6}, {6, 7}}},
        {RangeKind::OctaveLine, 1, 9, true, {{1, 9}}},
        {RangeKind::Hairpin, 4, 6, true, {{3, 7}, {4, 6}}},
        {RangeKind::PalmMuteLine, 4, 6, false, {{3, 7}, {4, 6}}},
    };
    Write("c4 d4 e4 f4");
    const auto place = [&](RangeKind kind, float from, float to, bool trim) {
        return Do(NewCreateRangeMarkingAction(score, kind, 1, {{from, 3}, &Cell(0)}, {{to, 3}, &Cell(0)}, trim));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " " << c.from << "-" << c.to << " " << c.trim);
        ASSERT_TRUE(place(c.kind, 3, 7, true));
        ASSERT_TRUE(place(c.kind, c.from, c.to, c.trim));
        EXPECT_EQ(PlacedExtents(score, c.kind), c.after);
        editor.UndoLastAction();
        EXPECT_EQ(PlacedExtents(score, c.kind), (Extents{{3, 7}}));
        editor.RedoNextAction();
        EXPECT_EQ(PlacedExtents(score, c.kind), c.after);
        // Two undos empty the score for the next round. The undone steps keep their lines until a
        // new action gives them up.
        editor.UndoLastAction();
        editor.UndoLastAction();
    }

    // A line that was taken out for another is freed with the step that holds it.
    const auto count = [&] { return score.rangeMarkings[RangeKind::OctaveLine].Count(); };
    const auto before = count();
    {
        // A second editor on the same score, so that the end of the block frees its history. Until
        // then the line from 3 to 7 is out of the score but held by a step, and counts; afterwards
        // just the line from 1 to 9 is left.
        ScoreEditor other{score, host};
        ASSERT_TRUE(other.ExecuteAction(
            NewCreateRangeMarkingAction(score, RangeKind::OctaveLine, 1, {{3, 3}, &Cell(0)}, {{7, 3}, &Cell(0)})));
        ASSERT_TRUE(other.ExecuteAction(
            NewCreateRangeMarkingAction(score, RangeKind::OctaveLine, 1, {{1, 3}, &Cell(0)}, {{9, 3}, &Cell(0)})));
        EXPECT_EQ(count(), before + 2);
        EXPECT_EQ(PlacedExtents(score, RangeKind::OctaveLine), (Extents{{1, 9}}));
    }
    EXPECT_EQ(count(), before + 1);

    // A split that is undone and then given up frees the line it placed and the tail it cut off.
    const auto palmMutes = [&] { return score.rangeMarkings[RangeKind::PalmMuteLine].Count(); };
    ASSERT_TRUE(Do(NewSetTitleAction(score, L"Eerst")));
    ASSERT_EQ(palmMutes(), 0) << "the steps undone above are given up";
    ASSERT_TRUE(place(RangeKind::PalmMuteLine, 3, 7, true));
    ASSERT_TRUE(place(RangeKind::PalmMuteLine, 4, 6, true));
    // These are the first line cut back to 3-4, the new one from 4 to 6 and the tail from 6 to 7.
    // Undo keeps the last two for a redo, so the count falls to 1 only when another action drops
    // that step.
    EXPECT_EQ(palmMutes(), 3);
    editor.UndoLastAction();
    EXPECT_EQ(palmMutes(), 3);
    ASSERT_TRUE(Do(NewSetTitleAction(score, L"Anders")));
    EXPECT_EQ(palmMutes(), 1);
    EXPECT_EQ(PlacedExtents(score, RangeKind::PalmMuteLine), (Extents{{3, 7}}));
}

TEST_F(Editing, AMarkingOnLinkedStavesIsOneStepThatShowsThemAndTheCopiesGoWithItWhileTheyStillMatch) {
    AddStaff(score);
    AddStaff(score);
    score.staves[0].AddLinkedStaff(score.staves[1]);
    score.staves[0].AddLinkedStaff(score.staves[2]);
    Write("c4 d4 e4 f4");
    System& system = *score.GetSystem(0);
    // Placing a marking has to bring this staff into view, and undoing it has to hide the staff
    // again.
    system.staves[2].hidden = true;

    const int steps = editor.History().Count();
    ASSERT_TRUE(
        Do(NewCreateRangeMarkingAction(score, RangeKind::PedalLine, 0, {{3, 3}, &Cell(0)}, {{7, 3}, &Cell(0)})));
    EXPECT_EQ(editor.History().Count(), steps + 1);
    EXPECT_EQ(editor.History().Step(steps).Name(), L"Maak Bereikmarkering");
    for (int staff = 0; staff < 3; ++staff) {
        EXPECT_EQ(PlacedExtents(score, RangeKind::PedalLine, staff), (std::vector<std::pair<float, float>>{{3, 7}}));
    }
    EXPECT_TRUE(system.IsStaffVisible(2));
    editor.UndoLastAction();
    for (int staff = 0; staff < 3; ++staff) EXPECT_TRUE(PlacedExtents(score, RangeKind::PedalLine, staff).empty());
    EXPECT_FALSE(system.IsStaffVisible(2));

    editor.RedoNextAction();
    RangeMarking* moved = nullptr;
    RangeMarking* own = nullptr;
    for (RangeMarking& marking : score.rangeMarkings[RangeKind::PedalLine]) {
        const int staff = marking.Start().staffMeasure->StaffIndex();
        if (staff == 0) own = &marking;
        if (staff == 1) moved = &marking;
    }
    ASSERT_TRUE(own && moved);
    // With its start moved from 3 to 2, the copy on staff 1 no longer matches the original.
    // Deletion goes by that match: the copy still at 3 to 7 on staff 2 goes along and the moved
    // one stays.
    ASSERT_TRUE(Do(NewMoveRangeMarkingAction(score, *moved, {{2, 3}, &Cell(0, 1)}, {{7, 3}, &Cell(0, 1)})));
    ASSERT_TRUE(Do(NewDeleteRangeMarkingAction(score, *own)));
    EXPECT_TRUE(PlacedExtents(score, RangeKind::PedalLine, 0).empty());
    EXPECT_EQ(PlacedExtents(score, RangeKind::PedalLine, 1), (std::vector<std::pair<float, float>>{{2, 7}}));
    EXPECT_TRUE(PlacedExtents(score, RangeKind::PedalLine, 2).empty()) << "the copy that still matched goes too";
}

// The copy on a linked staff stands at the place in the music, without the original's shift, and still goes with it.
TEST_F(Editing, ACopyOnALinkedStaffTakesThePlaceWithoutTheShift) {
    AddStaff(score);
    score.staves[0].AddLinkedStaff(score.staves[1]);
    Write("c4 d4 e4 f4");
    ASSERT_TRUE(Do(NewCreateRangeMarkingAction(score, RangeKind::PalmMuteLine, 1, {{3, -1, 0.5f}, &Cell(0)},
                                               {{7, -1, -0.25f}, &Cell(0)})));
    RangeMarking* own = nullptr;
    RangeMarking* copy = nullptr;
    for (RangeMarking& marking : score.rangeMarkings[RangeKind::PalmMuteLine]) {
        (marking.Start().staffMeasure->StaffIndex() == 0 ? own : copy) = &marking;
    }
    ASSERT_TRUE(own && copy);
    EXPECT_FLOAT_EQ(own->Start().dx, 0.5f);
    EXPECT_FLOAT_EQ(own->End().dx, -0.25f);
    EXPECT_FLOAT_EQ(copy->Start().dx, 0);
    EXPECT_FLOAT_EQ(copy->End().dx, 0);
    EXPECT_FLOAT_EQ(copy->Start().XPosition(), own->Start().XPosition());
    // The copy has a dx of 0 where the original has 0.5 and -0.25, and yet it is deleted with it,
    // so the shift must not count when the two are matched.
    ASSERT_TRUE(Do(NewDeleteRangeMarkingAction(score, *own)));
    EXPECT_TRUE(PlacedExtents(score, RangeKind::PalmMuteLine, 1).empty());
}

// A deleted note marking leaves its counterpart on a linked staff, and comes back as itself, shift included.
TEST_F(Editing, DeletingANoteMarkingTakesJustThatMarkOffAndUndoPutsTheSameOneBack) {
    AddStaff(score);
    score.staves[0].AddLinkedStaff(score.staves[1]);
    Chord& own = *Write("c4 d4 e4 f4")[1];
    Chord& copy = *WriteMusic(score, "c4 d4 e4 f4", 1)[1];
    editor.RefreshAfterEdit();
    for (Chord* chord : {&own, &copy}) {
        chord->SetBreathMark(BreathMarkKind::Comma);
        chord->SetArpeggio(ArpeggioKind::Up);
        chord->AddArticulationKind(ArticulationKind::Accent);
        chord->SetSlide(SlideKind::InFromBelow, SlideStyle::Straight);
    }
    // The functions hide that an articulation sits in a list while the other marks have a slot of
    // their own. The loop relies on null once the mark is gone.
    const std::pair<const char*, std::function<EventMark*(Chord&)>> marks[] = {
        {"breath mark", [](Chord& chord) -> EventMark* { return chord.breathMark.get(); }},
        {"arpeggio", [](Chord& chord) -> EventMark* { return chord.arpeggio.get(); }},
        {"articulation", [](Chord& chord) -> EventMark* { return chord.articulations.First(); }},
        {"slide", [](Chord& chord) -> EventMark* { return chord.slideIn.get(); }},
    };
    for (const auto& [name, markOf] : marks) {
        SCOPED_TRACE(name);
        EventMark* const mark = markOf(own);
        EventMark* const other = markOf(copy);
        ASSERT_TRUE(mark && other);
        mark->SetOffset(0.5f, -1);
        ASSERT_TRUE(Do(NewDeleteNoteMarkingAction(score, *mark)));
        EXPECT_EQ(editor.History().Step(editor.History().CurrentIndex()).Name(), L"Verwijder Nootmarkering");
        EXPECT_EQ(markOf(own), nullptr);
        EXPECT_EQ(markOf(copy), other);
        editor.UndoLastAction();
        // The very same object must return: the step keeps the mark itself and no copy, so
        // pointers to it outlive the deletion.
        ASSERT_EQ(markOf(own), mark);
        EXPECT_EQ(mark->event, &own);
        EXPECT_EQ(mark->offsetX, 0.5f);
        EXPECT_EQ(mark->offsetY, -1);
        ASSERT_TRUE(editor.RedoNextAction());
        EXPECT_EQ(markOf(own), nullptr);
        editor.UndoLastAction();
    }

    // What was put in the slot meanwhile gives way to the mark that comes back.
    BreathMark* const comma = own.breathMark.get();
    ASSERT_TRUE(Do(NewDeleteNoteMarkingAction(score, *comma)));
    // Set without an action, so undo finds the slot taken by a mark that the history knows nothing
    // of.
    own.SetBreathMark(BreathMarkKind::Caesura);
    editor.UndoLastAction();
    ASSERT_EQ(own.breathMark.get(), comma);
    EXPECT_EQ(comma->kind, BreathMarkKind::Comma);
}

TEST_F(Editing, ALineThatBeginsBelowTheStaffTopDropsBothEndsOnATallerLinkedStaff) {
    Staff& tablature = AddStaff(score, StaffType::Tablature, 6);
    score.staves[0].AddLinkedStaff(tablature);
    Write("c4 d4 e4 f4");
    const float drop = tablature.HeightFactor() - score.staves[0].HeightFactor();
    ASSERT_GT(drop, 0);

    // The start alone decides. At 3, below the top, it moves both ends by drop, even an end at -1;
    // at 0 or -1 neither end moves, even one at 3.
    const struct {
        float startY;
        float endY;
        float expectedStartY;
        float expectedEndY;
    } cases[] = {
        {3, -1, 3 + drop, -1 + drop},  // The end above the top follows the start.
        {-1, 3, -1, 3},
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Do(NewCreateRangeMarkingAction(score, RangeKind::PedalLine, 0, {{3, c.startY}, &Cell(0)},
                                                   {{7, c.endY}, &Cell(0)})));
        const RangeMarking* copy = nullptr;
        for (const RangeMarking& marking : score.rangeMarkings[RangeKind::PedalLine]) {
            if (marking.IsInScore() && marking.Start().staffMeasure->StaffIndex() == 1) copy = &marking;
        }
        ASSERT_TRUE(copy) << c.startY;
        EXPECT_FLOAT_EQ(copy->Start().y, c.expectedStartY) << c.startY;
        EXPECT_FLOAT_EQ(copy->End().y, c.expectedEndY) << c.startY;
        editor.UndoLastAction();
    }
}

TEST_F(Editing, GroupsNestAndWhatChangesNothingKeepsTheRedoSteps) {
    {
        // The groups close at the end of the block, inner before outer, and one step named for the
        // outer group remains. While they are open, undo is refused.
        const ActionGroup outer(editor, L"Buiten");
        Do(NewSetTitleAction(score, L"Een"));
        const ActionGroup inner(editor, L"Binnen");
        Do(NewSetStaffHeightAction(score, 7));
        EXPECT_FALSE(editor.UndoLastAction());
    }
    ASSERT_EQ(editor.History().Count(), 1);
    EXPECT_EQ(editor.History().Step(0).Name(), L"Buiten");
    editor.UndoLastAction();
    EXPECT_EQ(host.setupChanges, 2);

    editor.MarkSaved();
    // A group that collects nothing must not become a step, since that would mark the score as
    // modified and drop the step that can still be redone. The bar line is Normal already, so the
    // action inside has no effect.
    editor.BeginActionGroup(L"Leeg");
    EXPECT_FALSE(Do(NewSetBarlineTypeAction(score, score.measures[0], BarlineStyle::Normal)));
    editor.EndActionGroup();
    EXPECT_FALSE(editor.IsModified());
    EXPECT_TRUE(editor.RedoNextAction());
    EXPECT_EQ(score.Title(), L"Een");
}

TEST_F(Editing, RollingBackGoesByIndexAlthoughThereWereRedoSteps) {
    for (const wchar_t* title : {L"a", L"b", L"c"}) Do(NewSetTitleAction(score, title));
    editor.UndoLastAction();
    editor.UndoLastAction();
    // With "b" and "c" undone the current index is 0, that of "a". The title "d" then takes index
    // 1, and rolling back to 0 undoes it. Unlike an undo, this leaves nothing to redo.
    const int index = editor.History().CurrentIndex();
    Do(NewSetTitleAction(score, L"d"));
    editor.RollBackActions(index);
    EXPECT_EQ(score.Title(), L"a");
    EXPECT_FALSE(editor.CanRedo());
}

TEST_F(Editing, APreviewLeavesNoTraceUnlessItIsCommitted) {
    Write("C4:4");
    editor.ShowPreview(NewTransposeAction(score, 2));
    // A new preview replaces the one before it: C4 raised by 4 is E4, while 2 and 4 together would
    // give F#4.
    editor.ShowPreview(NewTransposeAction(score, 4));
    EXPECT_EQ(Music(), "E4:4");
    EXPECT_FALSE(editor.IsModified());
    editor.TakeBackPreview();
    EXPECT_EQ(Music(), "C4:4");
    EXPECT_FALSE(editor.IsModified());

    editor.ShowPreview(NewTransposeAction(score, 2));
    EXPECT_TRUE(editor.CommitPreview());
    EXPECT_EQ(editor.History().Count(), 1);
    EXPECT_TRUE(editor.IsModified());
}

TEST_F(Editing, EveryStepAfterASaveIsAChangeEvenOneThatComesBackToIt) {
    Do(NewSetTitleAction(score, L"Een"));
    editor.MarkSaved();
    editor.UndoLastAction();
    EXPECT_TRUE(editor.IsModified());
    editor.RedoNextAction();
    EXPECT_TRUE(editor.IsModified()) << "a redo to the saved step";

    // "Twee" starts step 1 and is saved, and "Drie" joins that same step, so the count stays at 2.
    // Comparing step indices would miss the change.
    const ActionGroup group(editor, L"Groep");
    Do(NewSetTitleAction(score, L"Twee"));
    editor.MarkSaved();
    Do(NewSetTitleAction(score, L"Drie"));
    EXPECT_EQ(editor.History().Count(), 2);
    EXPECT_TRUE(editor.IsModified()) << "a step that joins the open group at the saved step";
}

TEST_F(Editing, ClicksMakeChordsAndGoOnInTheNextBarWithoutOverlap) {
    int position = C4;
    for (const float x : {1.0f, 1.35f, 3.0f, 4.0f, 5.0f}) Click(x, position++);
    // Close to the chord at 1, the click adds to it, and the chord stays a quarter though a half
    // is asked for. Clicking the same pitch again returns the note that is there and makes no
    // step, so the history stays at six.
    Note* added = Click(1.1f, G4, Half);
    EXPECT_EQ(Click(1, G4), added);
    EXPECT_EQ(Music(), "C4+G4:4 D4:4 E4:4 F4:4 | G4:4");
    EXPECT_EQ(editor.History().Count(), 6);
    EXPECT_GE(score.FindEvent({0, 0, 0, 1})->x, 1 + EventGap);
}

TEST_F(Editing, OtherNotesKeepTheirPitches) {
    const std::vector<Chord*> chords = Write("F4:4 F4 F4");
    // The sharp would carry on to the later F's in the bar, so the edit has to keep them natural.
    // Taking the second note's sign away lets it follow the first as F#4, and it keeps that pitch
    // when the first is deleted.
    Do(NewSetAccidentalAction(score, chords[0]->notes[0], Accidental::Sharp));
    EXPECT_EQ(Music(), "F#4:4 F4:4 F4:4");
    Do(NewSetAccidentalAction(score, chords[1]->notes[0], Accidental::None));
    Do(NewDeleteNoteAction(score, chords[0]->notes[0]));
    EXPECT_EQ(Music(), "F#4:4 F4:4");
}

TEST_F(Editing, ATieGoesWithItsPitchAndLeavesItsAccidentalBehind) {
    const std::vector<Chord*> chords = Write("C4:4~ C4 F#4~ | F4");
    // A semitone takes both C's to C#4 and the tie stays. A step then takes the second one alone
    // to D4, and a tie between unlike pitches has to go. Deleting the F#4 leaves the note behind
    // the bar line as F#4 in its own right.
    Do(NewShiftPitchesAction(score, {&chords[0]->notes[0], &chords[1]->notes[0]}, 1, PitchUnit::Semitone));
    EXPECT_EQ(Music(), "C#4:4~ C#4:4 F#4:4~ | F4:4");
    Do(NewShiftPitchesAction(score, {&chords[1]->notes[0]}, 1, PitchUnit::Step));
    Do(NewDeleteEventAction(score, *chords[2]));
    EXPECT_EQ(Music(), "C#4:4 D4:4 | F#4:4");
}

TEST_F(Editing, PlayedNotesAreTiedIntoNewBars) {
    StepResult step;
    for (const int pitch : {60, 62, 64}) step = EnterStep(editor, step.next, {pitch}, QuarterTicks);
    // One of the two beats fits in the first bar and the other is tied into a bar made for it. The
    // rest of three quarters then fills that bar.
    step = EnterStep(editor, step.next, {66}, 2 * QuarterTicks);
    step = EnterStep(editor, step.next, {}, 3 * QuarterTicks);
    EXPECT_EQ(Music(), "C4:4 D4:4 E4:4 F#4:4~ | F#4:4 r:2.");
    // The next place may lie one bar past the last; filling a bar does not yet add another.
    EXPECT_EQ(step.next.measure, 2);
    EXPECT_EQ(score.MeasureCount(), 2);
}

TEST_F(Editing, ALinkedStaffStartsAsACopyAndFollows) {
    const std::vector<Chord*> chords = Write("E4+F4:4 G4");
    Do(NewInsertLinkedStaffAction(score, score.staves[0], StaffType::Tablature));
    // Two notes of one chord cannot share a string, so the copy has to spread them.
    EXPECT_NE(Cell(0, 1).voices[0].events[0].notes[0].string, Cell(0, 1).voices[0].events[0].notes[1].string);
    // Entered on the tablature, and the first staff follows. Fret 12 on a string tuned to E4 gives
    // E5, which the transposition by 1 makes F5. G4 becomes G#4, so linked staves are not
    // transposed twice.
    Do(NewSetFretAction(score, *Click(6, 10, Eighth, 1), 12));
    Do(NewDeleteEventAction(score, *chords[0]));
    Do(NewTransposeAction(score, 1));
    EXPECT_EQ(Music(0), "G#4:4 F5:8");
    EXPECT_EQ(Music(1), Music(0));
}

TEST_F(Editing, ThreeEighthsMakeATripletThatNoBarLineSplits) {
    const std::vector<Chord*> chords = Write("C4:4 D4 E4 F4:8 G4 A4");
    // Three quarters and three eighths make four and a half beats. As three in the time of two,
    // the eighths take one beat and fill the bar exactly. The later chord is passed first, so the
    // builder has to accept either order.
    Do(NewCreateTupletAction(score, *chords[5], *chords[3]));
    EXPECT_TRUE(Cell(0).voices[0].IsFull());
    EXPECT_EQ(chords[4]->tuplet->normal, 2);
    EXPECT_FALSE(Do(NewInsertBarlineAction(score, score.measures[0], chords[3]->x + 0.5f, BarlineStyle::Normal)));
}

TEST_F(Editing, SplittingAndJoiningBarsKeepsPitchesAndTheFinalBarLine) {
    const std::vector<Chord*> chords = Write("F#4:4 G4 F4 A4");
    score.measures[0].SetBarlineStyle(BarlineStyle::Final);
    // The sharp on the first note also covers the third. Behind the new bar line the third needs a
    // sharp of its own, and once the bars are joined it must lose it again. The final bar line
    // belongs to the last bar, so it moves on when a bar is added.
    Do(NewInsertBarlineAction(score, score.measures[0], chords[1]->x + 0.5f, BarlineStyle::Double));
    EXPECT_EQ(Music(), "F#4:4 G4:4 | F#4:4 A4:4");
    Do(NewAddBarAction(score));
    EXPECT_EQ(score.measures[1].barlineStyle, BarlineStyle::Normal);
    Do(NewDeleteBarlineAction(score, score.measures[0]));
    EXPECT_EQ(Music(), "F#4:4 G4:4 F#4:4 A4:4");
    EXPECT_EQ(chords[2]->notes[0].accidental, Accidental::None);
    Do(NewExchangeBarsAction(score, 0, 2, 0));
    ASSERT_EQ(score.MeasureCount(), 1);
    EXPECT_EQ(score.measures[0].barlineStyle, BarlineStyle::Final);
}

TEST_F(Editing, SplittingAStaffLeavesRestsOnBoth) {
    Write("C3+E4:4 G4 D3:2");
    // With the split at 60, E4 and G4 stay while C3 and D3 go to the new staff. The first chord is
    // divided, and rests fill the beats that a staff gives up.
    Do(NewSplitStaffAction(score, score.staves[0], 60));
    EXPECT_EQ(Music(0), "E4:4 G4:4 r:2");
    EXPECT_EQ(Music(1), "C3:4 r:4 D3:2");
    EXPECT_EQ(Cell(0, 1).clef, Clef::Bass);
}

TEST_F(Editing, ANewKeyRunsUpToTheNextAndCanTakeTheNotesAlong) {
    Write("C4:4 F#4~ | F4 | C4");
    Do(MakeSetKeySignatureAction(score, Cell(2), Key::F));
    // The key set on the third bar stops this change, so two bars are affected and the last C4
    // stays. Their notes move by 7: C4 to G4 and F#4 to C#5.
    Do(MakeSetKeySignatureAction(score, Cell(0), Key::G, {true, 7}));
    EXPECT_EQ(Music(), "G4:4 C#5:4~ | C#5:4 | C4:4");
    EXPECT_EQ(Cell(2).key, Key::F);
    EXPECT_EQ(SemitonesBetweenKeys(Key::C, Key::FSharp, TransposeDirection::Nearest), -6);
    EXPECT_EQ(SemitonesBetweenKeys(Key::G, Key::F, TransposeDirection::Up), 10);
}

TEST_F(Editing, PastedObjectsGoAfterTheChordWhenTheyFit) {
    const std::vector<Chord*> chords = Write("C4:4 D4 | E4 F4");
    CopiedObjects copied;
    copied.chords = {chords[1], chords[2]};
    // The bar holds two quarters and takes two more after the first chord, which makes four. The
    // next attempt meets a full bar and gets null instead of an action.
    Do(NewPasteObjectsAction(score, Cell(0), chords[0], CollectBlock(copied)));
    EXPECT_EQ(Music(), "C4:4 D4:4 E4:4 D4:4 | E4:4 F4:4");
    EXPECT_EQ(NewPasteObjectsAction(score, Cell(0), nullptr, CollectBlock(copied)), nullptr);
}

// A bar of a one-staff score in G, pasted over the second bar of two staves and a drum staff in C.
TEST(PastingBars, GivesTheirKeyToTheStavesThatTheyDoNotBring) {
    const std::unique_ptr<Score> source = MakeScore(1, 1);
    WriteMusic(*source, "G4:4 A4 B4 F#5");
    source->GetStaffMeasureAt(0, 0)->SetKey(Key::G);
    const std::unique_ptr<Score> target = MakeScore(2, 2);
    const Staff& drums = AddStaff(*target, StaffType::Percussion);
    ScoreEditor editor{*target, NullHost::None()};
    editor.RefreshAfterEdit();
    const auto keys = [&](int measure) {
        std::vector<Key> found;
        for (const StaffMeasure& staffMeasure : target->measures[measure].staffMeasures) {
            found.push_back(staffMeasure.key);
        }
        return found;
    };
    const Key drumKey = target->GetStaffMeasureAt(0, drums.index)->key;

    // The bar goes through the clipboard's bytes and back, so its key has to travel with it.
    ASSERT_TRUE(
        editor.ExecuteAction(NewPasteBarsAction(*target, 1, 1, *ReadClipboardBlob(*WriteBarsBlob(*source, 0, 1)))));
    EXPECT_EQ(keys(1), (std::vector<Key>{Key::G, Key::G, drumKey}));
    EXPECT_TRUE(IsConsistent(*target));
    editor.UndoLastAction();
    EXPECT_EQ(keys(1), keys(0));
}

TEST_F(Editing, ABarMovesToThePreviousSystemByNarrowingIt) {
    Write("C4:4 | D4 | E4");
    ASSERT_NE(score.measures[2].system, score.measures[0].system);
    Do(NewMoveBarAction(score, 2, false));
    EXPECT_EQ(score.SystemCount(), 1);
}

TEST_F(Editing, UserTuningsComeAndGoWithTheirSteps) {
    // The presets are shared by the whole program, so the test must leave none behind. Add, rename
    // and delete are steps 0 to 2. Rolling back to 0 undoes the last two, which brings back
    // "Eigen", and the undo then removes it.
    const TuningPresets& presets = TuningPresets::Instance();
    Do(NewAddTablatureTuningAction(score, L"Eigen", TuningPresets::DefaultTuning(24, 7)));
    Do(NewRenameTablatureTuningAction(score, L"Eigen", L"Ander"));
    Do(NewDeleteTablatureTuningAction(score, L"Ander"));
    EXPECT_TRUE(presets.User().empty());
    editor.RollBackActions(0);
    EXPECT_TRUE(presets.FindByName(L"Eigen"));
    editor.UndoLastAction();
    EXPECT_TRUE(presets.User().empty());
}

TEST_F(StrictEditing, ANewTimeSignaturePoursTheMusicBothWays) {
    Write("C4:4 D4 F#4:2 | G4:4 A4 B4 C5");
    // Eight beats are poured into bars of three, three and two. The half F#4 crosses a bar line
    // and becomes two tied quarters, which stay apart when four beats bring them together in one
    // bar.
    Do(NewUpdateTimeSignatureAction(score, score.measures[0], ThreeFour));
    EXPECT_EQ(Music(), "C4:4 D4:4 F#4:4~ | F#4:4 G4:4 A4:4 | B4:4 C5:4");
    EXPECT_EQ(editor.History().Count(), 1);
    EXPECT_EQ(editor.History().Step(0).Name(), L"Werk maatsoort bij");
    Do(NewUpdateTimeSignatureAction(score, score.measures[0], {}));
    EXPECT_EQ(Music(), "C4:4 D4:4 F#4:4~ F#4:4 | G4:4 A4:4 B4:4 C5:4");
}

TEST_F(Editing, ANewTimeSignatureWithoutAutomaticFormattingIsAStepOfItsOwnName) {
    Write("C4:4 D4 F#4:2");
    Do(NewUpdateTimeSignatureAction(score, score.measures[0], ThreeFour));
    ASSERT_EQ(editor.History().Count(), 1);
    EXPECT_EQ(editor.History().Step(0).Name(), L"Stel Maatsoort in");
    EXPECT_EQ(Music(), "C4:4 D4:4 F#4:2");
}

TEST_F(StrictEditing, LengthsConsumeWhatFollowsOrLeaveRests) {
    const std::vector<Chord*> chords = Write("C4:4 D4:2 E4:4 | F4");
    // The longer chord takes its extra beat from D4, which shrinks from a half to a quarter.
    // Shortening or deleting works the other way and leaves rests.
    Do(NewSetDurationAction(score, *chords[0], Half));
    EXPECT_EQ(Music(), "C4:2 D4:4 E4:4 | F4:4");
    Do(NewSetDurationAction(score, *chords[1], Eighth));
    Do(NewDeleteEventAction(score, *chords[0]));
    EXPECT_EQ(Music(), "r:2 D4:8 r:8 E4:4 | F4:4");
    // A whole note on the fourth beat keeps a quarter there and ties a dotted half into the next
    // bar, where F4 moves to the last beat. Both bars are then full, and joining them is refused.
    Do(NewSetDurationAction(score, *chords[2], Whole));
    EXPECT_EQ(Music(), "r:2 D4:8 r:8 E4:4~ | E4:2. F4:4");
    EXPECT_FALSE(Do(NewDeleteBarlineAction(score, score.measures[0])));
}

TEST_F(StrictEditing, RestsThatFillABarGiveWayToNotes) {
    const ScopedFeatures withRests(FeatureChoices::Only({Feature::Strictautoformat, Feature::Appendrest}));
    Click(1, C4);
    EXPECT_EQ(Music(), "C4:4 r:2.");
    // The address is that of the rest, event 1. The note takes its first beat and leaves a half
    // rest, from which the click at event 2 takes the next beat.
    EnterStep(editor, {0, 0, 0, 1}, {62}, QuarterTicks);
    EXPECT_EQ(Music(), "C4:4 D4:4 r:2");
    Click(score.FindEvent({0, 0, 0, 2})->x, G4);
    EXPECT_EQ(Music(), "C4:4 D4:4 G4:4 r:4");
    EXPECT_EQ(score.MeasureCount(), 1);
}

TEST_F(Editing, ANewKitTakesAnIdThatTheFileKeepsAndNoKitUses) {
    struct Case {
        std::vector<int> stored;
        int expected;
    };
    // An id of 300 is followed by 301. When the highest id is in use, the search goes on from the
    // lowest; the last case has two taken there, which leaves the third.
    const Case cases[] = {
        {{300}, 301},
        {{DrumKit::LastCustomId}, DrumKit::FirstCustomId},  // The highest id a file keeps has nothing after it.
        {{DrumKit::FirstCustomId, DrumKit::FirstCustomId + 1, DrumKit::LastCustomId}, DrumKit::FirstCustomId + 2},
    };
    for (const Case& row : cases) {
        // These names hide the fixture's own score and editor, whose destructor check does not
        // cover them. Hence the consistency check at the end of the round.
        const std::unique_ptr<Score> owned = MakeScore(1, 1);
        Score& score = *owned;
        ScoreEditor editor{score, host};
        Staff& staff = AddStaff(score, StaffType::Percussion);
        for (const int id : row.stored) {
            auto kit = std::make_unique<DrumKit>();
            kit->id = id;
            ASSERT_TRUE(score.AddDrumKit(std::move(kit)));
        }
        DrumKit copy;
        copy.CopyFrom(DefaultDrumKit());
        copy.SetName(L"Kopie");
        copy.id = NextDrumKitId(score);
        EXPECT_EQ(copy.id, row.expected);
        {
            // The kit is attached first, since the staff then refers to it by id. The end of the
            // block closes the group before the score is written out.
            const ActionGroup group(editor, L"Dupliceer en pas drumkitkaart toe");
            EXPECT_TRUE(editor.ExecuteAction(NewAttachDrumKitMapAction(score, copy)));
            EXPECT_TRUE(editor.ExecuteAction(NewSetDrumKitMapAction(score, staff, copy.id)));
        }
        EXPECT_EQ(staff.GetDrumKit().name, L"Kopie");

        const std::optional<ByteBuffer> bytes = SerializeScore(score);
        ASSERT_TRUE(bytes);
        Score reread;
        MemoryReader source(*bytes);
        ASSERT_TRUE(GaveScore(ReadScore(reread, source)));
        EXPECT_EQ(reread.staves[staff.index].GetDrumKit().name, L"Kopie") << "the copy survives a save";
        EXPECT_EQ(reread.customDrumKits.size(), row.stored.size() + 1);
        EXPECT_TRUE(IsConsistent(score));
    }
}

}  // namespace
}  // namespace varnelo
