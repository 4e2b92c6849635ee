/*
 * Enters music into a score view by mouse, keyboard and MIDI, then compares the text from Music(),
 * the selection, the tool and the undo history with what the input should have left. Music() gives
 * one staff as pitch and length, such as "C4+G4:4" for a quarter chord, with "|" between bars.
 * Write() sets up music without adding an undo step, so history counts cover just the input that
 * follows. Where a test changes the score directly, Refresh() or Write() comes before the next
 * input, so that pixel positions are taken from the new layout.
 */
#include <functional>

#include "editor/dialogs/options/program_settings.h"
#include "editor/undo/actions.h"
#include "score/engrave/objects/texts/lyric_object.h"
#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"
#include "tests/fixtures/editor/view/view_fixture.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

// Starts with one staff of one bar, so a test that fills the bar also shows how new ones are
// appended.
class NoteInput : public ViewFixture {
protected:
    NoteInput() : ViewFixture(1, 1) {}

    /// Holds keys down together for so many quarters, after a silence.
    void Play(std::initializer_list<int> keys, float quarters = 1, float silence = 0) {
        // The clock stamps the event and, halved, gives the second argument, so both times move
        // together.
        const auto send = [&](int key, int velocity) {
            view.GetStepInput().OnMidiNote(MidiEvent::NoteOn(now_, 0, key, velocity), static_cast<uint32_t>(now_ / 2));
        };
        // The silence passes before the keys go down and the held time after it: Play({62}, 1.8f,
        // 2) advances two quarters, presses, advances 1.8 and releases. The keys of one call share
        // both moments, which makes them a chord.
        now_ += RoundFloat(silence * StepInput::TimeUnitsPerQuarter);
        for (const int key : keys) send(key, 80);
        now_ += RoundFloat(quarters * StepInput::TimeUnitsPerQuarter);
        // In MIDI a note-on with velocity 0 is a release.
        for (const int key : keys) send(key, 0);
    }
    static void Press(std::initializer_list<KeyCode> keys) {
        for (const KeyCode key : keys) gui::PressKey(key);
    }

private:
    // Runs on through the Play() calls of one test, so a gap is measured from the release before
    // it. The fixture is built anew for each test and starts at 0 again.
    int32_t now_ = 0;
};

TEST_F(NoteInput, ClicksEnterNotesChordsAndRests) {
    view.SetCurrentTool(Tool::QuarterNote);
    // Position 0 is the bottom line, E4, and one position is one staff step, so the positions -2,
    // -1 and 0 give C4, D4 and E4.
    for (const int step : {0, 1, 2}) Click(PixelAt(0, 1 + 2.0f * static_cast<float>(step), step - 2));
    // Close enough to the first note at 1 to join it as a chord. Position 2 is G4, MIDI pitch 67.
    Click(PixelAt(0, 1.2f, 2));
    EXPECT_EQ(view.GetSelection().SingleNote()->PlayedPitch(), 67);
    // Selected as a picked note is: playing starts from it.
    EXPECT_FALSE(view.GetSelection().IsTransient());
    view.SetCurrentTool(Tool::EighthRest);
    // Lands between the notes clicked at 3 and 5, so the rest is inserted there and not appended.
    Click(PixelAt(0, 4, 4));
    EXPECT_EQ(Music(), "C4+G4:4 D4:4 r:8 E4:4");
    // Four notes were clicked, and the rest adds no sound.
    EXPECT_EQ(host.previewedEvents.size(), 4u);

    view.SetCurrentTool(Tool::SixteenthNote);
    // The staff lines are at positions 0 to 8, so 16 and -9 lie well above and below them, and -4
    // just below. Moving the pointer must not change the score.
    for (const int position : {16, -9, -4}) {
        gui::MoveMouse(Window(), PixelAt(0, 7, position));
        EXPECT_TRUE(ScreenIsUpToDate());
    }
    gui::Screenshot(Window(), L"view_ghost");
    Click({5, 5});
    // Four notes and one rest: neither the moves nor the click in the window's corner made a step.
    EXPECT_EQ(view.History().Count(), 5);
    while (view.UndoLastAction()) EXPECT_TRUE(ScreenIsUpToDate());
    EXPECT_EQ(Music(), "");
    EXPECT_EQ(view.CurrentTool(), Tool::SixteenthNote);
    gui::PressKey(VK_ESCAPE);
    EXPECT_EQ(view.CurrentTool(), Tool::Select);
}

TEST_F(NoteInput, AClickIntoAFullBarGoesOnInTheNextOne) {
    // The bar's rest makes way for the first note, wherever that is clicked.
    Write("r:1");
    view.SetCurrentTool(Tool::QuarterNote);
    for (int step = 0; step < 4; ++step) Click(PixelAt(0, 3 + 2.0f * static_cast<float>(step), 0));
    ASSERT_EQ(Music(), "E4:4 E4:4 E4:4 E4:4");
    // Between the first two notes, where a fifth would overfill the bar.
    const Voice& first = score->measures[0].staffMeasures[0].voices[0];
    // Taken afresh from the layout, since the clicks above have moved the notes.
    const float between = (first.EventAt(0)->x + first.EventAt(1)->x) / 2;
    // The first four clicks fill a second bar and the fifth opens a third, though all of them
    // point into the first.
    for (int click = 0; click < 5; ++click) Click(PixelAt(0, between, 2));
    EXPECT_EQ(Music(), "E4:4 E4:4 E4:4 E4:4 | G4:4 G4:4 G4:4 G4:4 | G4:4");
    EXPECT_EQ(score->MeasureCount(), 3);
    EXPECT_TRUE(ScreenIsUpToDate());
    // The note and the bar added for it are one step, so undoing it takes the bar away as well.
    view.UndoLastAction();
    EXPECT_EQ(score->MeasureCount(), 2);
}

TEST_F(NoteInput, AClickedDynamicGoesWithItsNoteBelowTheStaffAndTheMusic) {
    // Below the staff, a stem that reaches out of it, a note within it.
    const std::vector<Chord*> chords = Write("A3:4 B4 G4:2");
    view.SetCurrentTool(Tool::MezzoForte);
    for (Chord* chord : chords) Click(PixelOf(*chord));
    const StaffMeasure& staffMeasure = score->measures[0].staffMeasures[0];
    ASSERT_EQ(staffMeasure.dynamics.Count(), 3);
    // The top of the glyph's ink relative to its origin. Offsets grow downwards, so adding it to y
    // gives the highest point that is drawn.
    const float inkTop = GetGlyphBounds(DynamicGlyph(DynamicKind::Mf)).top;
    for (const Dynamic& dynamic : staffMeasure.dynamics) {
        // A dynamic without a target gives null here, which the assertion below reports before the
        // chord is used.
        const Chord* chord = dynamic.target ? dynamic.target->MainEvent() : nullptr;
        ASSERT_TRUE(chord && std::ranges::count(chords, chord) == 1);
        const Note& low = chord->notes.front();
        // With the stem down its end is the lowest point; with the stem up the first note of the
        // chord is, with a margin below its offset.
        const float lowest = chord->StemPointsDown() ? low.LineOffset() + chord->stemLength : low.LineOffset() + 0.125f;
        EXPECT_GT(dynamic.y + inkTop, std::max(lowest, score->GetStaff(0)->HeightFactor())) << low.PlayedPitch();
    }
    gui::Screenshot(Window(), L"view_dynamics");
    EXPECT_TRUE(ScreenIsUpToDate());
}

TEST_F(NoteInput, ArrowsAndWheelMoveTheSelectedNote) {
    const std::vector<Chord*> chords = Write("C4:4 E4 | G4");
    // Nothing is selected yet, so the key is declined.
    EXPECT_FALSE(view.OnKeyDown(VK_UP));
    Click(PixelOf(*chords[0]));
    // Up makes C4 a D4. Two steps right reach G4 in the next bar, and the third finds nothing
    // further. Down makes G4 an F4, and left goes back to E4.
    Press({VK_UP, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_LEFT});
    EXPECT_EQ(Music(), "D4:4 E4:4 | F4:4");
    EXPECT_FALSE(view.OnKeyDown('3'));
    // Three turns move E4 by staff steps to F4, G4 and A4. The A#4 below comes from the arrow key,
    // which moves by a semitone under the feature.
    for (int turn = 0; turn < 3; ++turn) view.OnWheel(PixelAt(0, chords[1]->x, 0), WHEEL_DELTA);
    EXPECT_FALSE(view.OnWheel({5, 5}, WHEEL_DELTA));
    const ScopedFeatures features(FeatureChoices::Only({Feature::Keypitchchange}));
    Press({VK_UP});
    EXPECT_EQ(Music(), "D4:4 A#4:4 | F4:4");
    // Several arrow presses changed a pitch, yet the hint is recorded once.
    EXPECT_EQ(host.hints, std::vector{Hint::UpDownKeys});
}

TEST_F(NoteInput, DigitsSetTheFret) {
    AddStaff(*score, StaffType::Tablature);
    Refresh();
    view.SetCurrentTool(Tool::QuarterNote);
    Click(PixelAt(0, 2, 10, 1));
    EXPECT_EQ(host.hints, std::vector{Hint::FretNumber});
    // The digits combine into fret 12 on a string that sounds E4 when open, hence E5. After that 7
    // and 5 do not combine into 75: the 5 stands alone and gives A4.
    Press({'1', '2'});
    EXPECT_EQ(Music(1), "E5:4");
    Press({'7', '5'});
    EXPECT_EQ(Music(1), "A4:4");
}

TEST_F(NoteInput, PlayedNotesFillTheBarAndAreTiedIntoANewOne) {
    view.SetCurrentTool(Tool::QuarterNote);
    for (const int key : {60, 62, 64}) Play({key});
    view.SetCurrentTool(Tool::HalfNote);
    // One quarter is left in the bar, so the half note is split into two tied quarters, the second
    // in a new bar.
    Play({65});
    Play({60, 64, 67});
    EXPECT_EQ(Music(), "C4:4 D4:4 E4:4 F4:4~ | F4:4 C4+E4+G4:2");
    EXPECT_TRUE(view.GetSelection().IsEmpty());
    gui::WaitForIdle();
    gui::Screenshot(Window(), L"view_caret");
    // Takes back the chord, then the tied note in both its parts together with the bar it had
    // opened. The caret returns too, since B4 then fills the fourth quarter.
    view.UndoLastAction();
    view.UndoLastAction();
    view.SetCurrentTool(Tool::QuarterNote);
    Play({71});
    EXPECT_EQ(Music(), "C4:4 D4:4 E4:4 B4:4");
    EXPECT_EQ(score->MeasureCount(), 1);
    Play({72});
    EXPECT_EQ(Music(), "C4:4 D4:4 E4:4 B4:4 | C5:4");
}

TEST_F(NoteInput, WithoutANoteToolTheHeldTimeCountsAndGapsOnlyWithTheMetronome) {
    Play({60}, 0.2f);
    // With the metronome off the two quarters of silence leave no rest. Held for 1.8 quarters, the
    // note is rounded to a half.
    Play({62}, 1.8f, 2);
    host.metronomeRunning = true;
    // Now the gap of 1.2 quarters becomes a quarter rest. It completes the bar after 1 + 2
    // quarters, so E4 opens the next one.
    Play({64}, 0.9f, 1.2f);
    EXPECT_EQ(Music(), "C4:4 D4:2 r:4 | E4:4");
}

TEST_F(NoteInput, ASplitKeepsBothStavesOfAGrandStaffInStep) {
    view.ExecuteAction(NewInsertStaffAction(*score, score->parts[0], 1, StaffType::Standard));
    Write("E4:4");
    setting::MidiInputSplit.Write(true);
    // Key 48 goes to the lower staff and 67 to the upper. The lower staff first gets a rest
    // beneath the E4 that was already there.
    Play({48, 67});
    Play({50});
    Play({60});
    // 50 belongs to the lower staff and 60 to the upper, and each time the other staff gets a rest
    // of the same length.
    EXPECT_EQ(Music(0), "E4:4 G4:4 r:4 C4:4");
    EXPECT_EQ(Music(1), "r:4 C3:4 D3:4 r:4");
    // The inserted staff and three plays: a play is one step even where it writes to both staves.
    EXPECT_EQ(view.History().Count(), 4);
}

TEST_F(NoteInput, APlayedNoteFollowsTheSelectedOneOrUnderTheVariantReplacesIt) {
    const std::vector<Chord*> chords = Write("C4:4 E4");
    Click(PixelOf(*chords[0]));
    // The new note is inserted after the selected C4, and E4 moves along behind it.
    Play({62});
    EXPECT_EQ(Music(), "C4:4 D4:4 E4:4");
    const ScopedFeatures features(FeatureChoices::Only({Feature::Midirepitch}));
    Click(PixelOf(*chords[1]));
    EXPECT_FALSE(view.GetStepInput().Caret());
    // Both keys replace the selected E4 as one chord, which keeps the quarter length.
    Play({66, 69});
    EXPECT_EQ(Music(), "C4:4 D4:4 F#4+A4:4");
}

TEST_F(NoteInput, TheCaretIsWorkedWithKeys) {
    score->GetStaffMeasureAt(0, 0)->SetKey(Key::D);
    Refresh();
    view.SetCurrentTool(Tool::HalfNote);
    EXPECT_FALSE(view.OnKeyDown(VK_RETURN));
    // Right brings up the caret at B4, where Return was declined before. Each Up raises it one
    // staff step, and the key of D major turns C into C#.
    Press({VK_RIGHT, VK_RETURN, VK_UP, VK_RETURN, VK_UP, VK_RETURN});
    EXPECT_EQ(Music(), "B4:2 C#5:2 | D5:2");
    // Two steps left put the caret before C#5, and Backspace removes the event ahead of it, B4. D5
    // stays in its own bar, so the first bar has room for the half rest below.
    Press({VK_LEFT, VK_LEFT, VK_BACK});
    EXPECT_EQ(Music(), "C#5:2 | D5:2");
    view.SetCurrentTool(Tool::HalfRest);
    Press({VK_RETURN, VK_ESCAPE});
    EXPECT_EQ(Music(), "r:2 C#5:2 | D5:2");
    EXPECT_FALSE(view.GetStepInput().Caret());
    EXPECT_TRUE(ScreenIsUpToDate());
}

TEST_F(NoteInput, VersesAreTypedOnTheirLinesAtTheScoresStaffSize) {
    score->staffSize = 5.5f;
    const std::vector<Chord*> chords = Write("C5:4 D5 E5 F5");
    view.SetCurrentTool(Tool::Lyrics);
    // Both rounds start on the first note. The second finds verse 1 taken and goes to verse 2.
    for (const wchar_t* syllables : {L"Het gaat on-der", L"in de zon-ne"}) {
        Click(PixelOf(*chords[0]));
        gui::Type(syllables);
        gui::PressKey(VK_RETURN);
    }
    for (const int verse : {1, 2}) {
        const TextItem* lyric = chords[2]->FindLyric(verse);
        ASSERT_TRUE(lyric) << verse;
        EXPECT_NEAR(lyric->y, LyricLineOffset(*score, *score->GetStaff(0), verse), 0.001f) << verse;
    }
    // A space and a hyphen both end a syllable, so the third note gets "on".
    EXPECT_EQ(chords[2]->FindLyric(1)->text, L"on");
    gui::Screenshot(Window(), L"view_verses");
    EXPECT_TRUE(ScreenIsUpToDate());

    // Escape keeps what was typed, as Enter does, and leaves the tool.
    Click(PixelOf(*chords[3]));
    gui::Type(L"zee");
    gui::PressKey(VK_ESCAPE);
    // This note already has two verses, so the new syllable is its third.
    ASSERT_TRUE(chords[3]->FindLyric(3));
    EXPECT_EQ(chords[3]->FindLyric(3)->text, L"zee");
    EXPECT_EQ(view.CurrentTool(), Tool::Select);

    // A syllable that is typed over shows only its hyphens or extender meanwhile.
    const auto syllables = [&] {
        // Collects addresses and not texts, so the comparison below also fails if opening a
        // syllable replaces or moves one.
        std::vector<const TextItem*> all;
        for (const Chord* chord : chords) {
            for (const TextItem& lyric : chord->lyrics) all.push_back(&lyric);
        }
        return all;
    };
    const std::vector<const TextItem*> before = syllables();
    view.SetCurrentTool(Tool::Lyrics);
    Click(PixelOf(chords[2]->FindLyric(1)->layout));
    EXPECT_EQ(syllables(), before);
    EXPECT_EQ(std::ranges::count_if(before, &TextItem::textHidden), 1);
    gui::Screenshot(Window(), L"view_typed_over");
    gui::PressKey(VK_ESCAPE);
    EXPECT_EQ(std::ranges::count_if(before, &TextItem::textHidden), 0);
}

/// Escape gives up a staff text that is being typed, and a click beside its box keeps it and ends the tool; control
/// characters, and the one that Ctrl+Backspace types, are not typed.
TEST_F(NoteInput, AStaffTextIsKeptByAClickBesideItsBoxAndGivenUpByEscape) {
    Write("C5:4 D5 E5 F5");
    const StaffMeasure& bar = *score->GetStaffMeasureAt(0, 0);
    // Counted before typing, so that a text given up can be told from one that was added and
    // undone.
    const int steps = view.History().Count();
    view.SetCurrentTool(Tool::Text);
    Click(PixelAt(0, 3, -8));
    ASSERT_TRUE(view.IsTypingText());
    gui::Type(L"mf");
    gui::PressKey(VK_ESCAPE);
    EXPECT_TRUE(bar.texts.empty());
    EXPECT_EQ(view.History().Count(), steps);

    view.SetCurrentTool(Tool::Text);
    Click(PixelAt(0, 3, -8));
    // The pointer is the I-beam over the open box, as it was before the click.
    gui::MoveMouse(Window(), Shifted(PixelAt(0, 3, -8), 0.2f, 0));
    gui::WaitForIdle();
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_IBEAM));
    // The three characters after "dol" are control characters; had one been entered, the text
    // could not read "dolce".
    gui::TypeHolding(0, L"dol\x01\x1f\x7f");
    gui::Type(L"ce");
    Click(PixelAt(0, 6, 14));
    ASSERT_EQ(bar.texts.size(), 1u);
    EXPECT_EQ(bar.texts.front().text, L"dolce");
    EXPECT_EQ(view.CurrentTool(), Tool::Select);
    EXPECT_TRUE(ScreenIsUpToDate());

    // With no box open, Ctrl+V is still the tool's, and Escape ends the tool.
    view.SetCurrentTool(Tool::Text);
    ASSERT_FALSE(view.IsTypingText());
    gui::PressKey(CtrlKey | 'V');
    EXPECT_EQ(view.CurrentTool(), Tool::Text);
    // The kept text is one step, and Ctrl+V added none.
    EXPECT_EQ(view.History().Count(), steps + 1);
    gui::PressKey(VK_ESCAPE);
    EXPECT_EQ(view.CurrentTool(), Tool::Select);
}

/// A multi-measure rest is one bar, and it takes a staff text as any other bar does; so does a bar that repeats the
/// one before it, and the hidden notes of a collapsed staff take none.
TEST_F(NoteInput, AStaffTextGoesOnEveryBarThatIsDrawn) {
    StaffMeasure& bar = *score->GetStaffMeasureAt(0, 0);
    const struct {
        const char* name;
        // Switches the state directly and not through an undo step, so the loop has to call it
        // again with false.
        std::function<void(bool)> set;
        bool takesText;
    } cases[]{
        {"multi-measure rest", [&](bool on) { score->measures[0].multiMeasureLength = on ? 4 : 0; }, true},
        {"repeat mark",
         [&](bool on) { bar.SetSimileMark(on ? std::make_unique<SimileMark>(SimileKind::OneMeasure) : nullptr); },
         true},
        {"collapsed staff", [&](bool on) { score->staves[0].collapsed = on; }, false},
    };
    for (const auto& [name, set, takesText] : cases) {
        SCOPED_TRACE(name);
        set(true);
        Refresh();
        view.SetCurrentTool(Tool::Text);
        Click(PixelAt(0, 3, -8));
        EXPECT_EQ(view.IsTypingText(), takesText);
        // On the collapsed staff no box is open, so these letters must not end up in the bar.
        gui::Type(L"solo");
        Click(PixelAt(0, 6, 14));
        ASSERT_EQ(bar.texts.size(), takesText ? 1u : 0u);
        if (takesText) {
            EXPECT_EQ(bar.texts.front().text, L"solo");
            // Leaves the bar without texts, so that the next case can expect exactly one or none.
            view.UndoLastAction();
        }
        view.SetCurrentTool(Tool::Select);
        set(false);
        Refresh();
    }
}

}  // namespace
}  // namespace varnelo
