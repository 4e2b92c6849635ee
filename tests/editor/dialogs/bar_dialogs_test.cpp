/*
 * Drives the dialogs for bars, repeats, tempo, margins, pasting, pitch and keys through their own
 * controls, then checks the score or the value returned. A dialog call returns only once its
 * dialog has ended, so the script that reads, types and presses is handed over beforehand, either
 * as the last argument of ExpectOneStep or as an ExpectDialog object that must be alive when the
 * dialog opens. Some tests go through a command on the score and its undo history, others call a
 * Run...Dialog function with no owner window and look at its answer alone. Controls are found by
 * their Dutch labels or by number, so changing either in a dialog breaks tests here.
 */
#include "editor/dialogs/objects/bars/bar_dialogs.h"

#include "editor/dialogs/objects/pitch/pitch_dialogs.h"
#include "editor/vocabulary/display_names.h"
#include "score/model/editing/transposition.h"
#include "tests/editor/dialogs/object_dialog_test.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/service.h"

namespace varnelo {
namespace {

using BarDialogs = ObjectDialogTest;

/// Notes the pages asked for.
class HelpRecord final : public HelpPages {
public:
    // Copies the topic into a string of its own, since the view may not outlive the call, and
    // returns true to tell the caller that a page was opened.
    bool OpenTopic(std::wstring_view topic) override {
        topics.emplace_back(topic);
        return true;
    }
    // Kept in order and with repeats, so comparing the whole vector also shows that one press
    // asked for one page.
    std::vector<std::wstring> topics;
};
using PitchDialogs = ObjectDialogTest;

// Bar 2 goes from an upper value of 4 to 6/8. The refused 0 lies just below the range of 1 to 99,
// and the script goes on in the same dialog, so a refusal must leave it open.
TEST_F(BarDialogs, TimeSignature) {
    ExpectOneStep(
        L"time_signature", [&] { return EditTimeSignature(editor, score->measures[2]); },
        [](DialogItems dialog) {
            const NativeWindow upper = FieldAfter(dialog, L"Bovenste:");
            EXPECT_EQ(upper.GetText(), L"4");
            // The field is found by its label and then pinned by its number, so two fields that
            // changed places under their labels would be noticed.
            EXPECT_EQ(GetDlgCtrlID(upper), 102);
            EXPECT_EQ(GetDlgCtrlID(FieldAfter(dialog, L"Onderste:")), 105);
            EXPECT_EQ(dialog.GetText(), L"Maatsoort");
            EXPECT_EQ(dialog.GetDlgItemString(103), L"Bovenste:");
            EXPECT_EQ(dialog.GetDlgItemString(106), L"Onderste:");
            ExpectRefusal(dialog, upper, L"0", L"Voer het gehele getal in tussen 1 en 99");
            gui::ReplaceText(upper, L"6");
            Enter(FieldAfter(dialog, L"Onderste:"), L"8");
        });
    EXPECT_EQ(score->measures[2].timeSignature, (TimeSignature{TimeSignatureKind::Numeric, 6, 8}));
    EXPECT_EQ(editor.History().Step(editor.History().Count() - 1).Name(), L"Werk maatsoort bij")
        << "also without strict formatting";
}

// Bar 0 carries 90 with a beat of 80, bars 3 and 6 carry 60. The edit starts at bar 1 with a range
// argument of 4, so the mark in bar 3 must follow the new tempo and the one in bar 6 must not.
TEST_F(BarDialogs, TempoGoesToEveryMarkOfTheRange) {
    const ScopedFeatures features(FeatureChoices::Only({Feature::ShowTempoMarkByDefault}));
    score->measures[0].SetTempoMark({.tempo = {90, 80}, .hasTempoMark = true, .tempoText = {}});
    for (const int index : {3, 6})
        score->measures[index].SetTempoMark({.tempo = {60}, .hasTempoMark = true, .tempoText = {}});
    // Has to come after all three marks are set: bar 1 has none of its own, and the 90 that its
    // dialog shows is the tempo of bar 0.
    for (Measure& measure : score->measures) measure.InheritTempo();
    ExpectOneStep(
        L"tempo", [&] { return EditTempoMark(editor, score->measures[1], 4); },
        [](DialogItems dialog) {
            const NativeWindow tempo = FieldAfter(dialog, L"Tempo:");
            EXPECT_EQ(tempo.GetText(), L"90");
            EXPECT_EQ(dialog.GetDlgItemString(103), L"Tempo:");
            EXPECT_EQ(dialog.GetDlgItemString(105), L"Nootlengte:");
            EXPECT_TRUE(GetDlgItem(dialog, 110)) << "the line above the buttons";
            EXPECT_FALSE(FieldAfter(dialog, L"Weergavebeschrijving").IsEnabled());
            // 281 is one above the maximum, and the 280 entered afterwards is the maximum itself,
            // so the two together fix the upper limit.
            ExpectRefusal(dialog, tempo, L"281", L"Voer een geldige BPM in tussen 5 en 280");
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101)) << "the refusal points at the arrows";
            Enter(tempo, L"280");
        });
    // Only the bpm was typed. The 80 came from bar 0 along with the 90 and must survive although
    // the dialog cannot show it.
    EXPECT_EQ(score->measures[1].tempo, (Tempo{280, 80})) << "a beat that is not listed stays";
    EXPECT_TRUE(score->measures[1].showTempoMark);
    EXPECT_EQ(score->measures[3].tempo.bpm, 280);
    EXPECT_EQ(score->measures[6].tempo.bpm, 60);
}

// Asks the dialog function directly. It answers with a beat of 0 when the list has no entry for
// the one given, whereas the command in the test above leaves the 80 in the bar, so 0 must not be
// stored as if it were a chosen length.
TEST_F(BarDialogs, ATempoWithAnUnlistedBeatComesBackWithNoBeat) {
    const gui::ExpectDialog dialog(L"Bewerk Tempomarkering", [](DialogItems items) {
        EXPECT_EQ(items.Combo(104).GetSel(), NoSelection);
        gui::PressKey(VK_RETURN);
    });
    const auto mark = RunTempoMarkDialog(editor.Frame().OwnerWindow(), {.tempo = {100, 80}, .hasTempoMark = true});
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->tempo, (Tempo{100, 0}));
}

TEST_F(BarDialogs, InsertsBarsAndMakesALongRest) {
    ExpectOneStep(
        L"insert_bars", [&] { return InsertBarsCommand(editor, score->measures[0], true); },
        [](DialogItems dialog) {
            const NativeWindow count = FieldAfter(dialog, L"Aantal maten:");
            EXPECT_EQ(count.GetText(), L"4");
            EXPECT_EQ(dialog.GetDlgItemString(103), L"Aantal maten:");
            EXPECT_TRUE(GetDlgItem(dialog, 105)) << "the line above the buttons";
            // Widths converted from dialog units may be rounded, hence the pixel of tolerance. The
            // height has only a lower bound, so the dialog may be taller than 55 units.
            EXPECT_NEAR(dialog.ClientRect().width, dialog.DluToPixelsX(240), 1);
            EXPECT_GE(dialog.ClientRect().height, dialog.DluToPixelsY(55) - 1);
            // One above the maximum, one below the minimum, and no number at all: all three get
            // the same message and leave the dialog open for the next try.
            for (const wchar_t* refused : {L"101", L"0", L""}) {
                ExpectRefusal(dialog, count, refused,
                              L"Specificeer het aantal maten dat moet worden ingevoegd van 1 tot 100.");
                EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101)) << "the refusal points at the arrows";
            }
            // The minus sign and the x are dropped one by one and the digits around them stay, so
            // the text becomes 12 instead of being rejected as a whole.
            gui::ReplaceText(count, L"-1x2");
            EXPECT_EQ(count.GetText(), L"12") << "the field takes digits only";
            Enter(count, L"3");
        });
    // Three new bars ahead of the last chord move it from bar 1 to bar 4.
    EXPECT_EQ(chords.back()->MeasureIndex(), 4);

    // Works on the score as the insertion left it, so bar 1 is counted with the three new bars in
    // place.
    ExpectOneStep(
        L"multi_rest", [&] { return EditMultiMeasureRest(editor, score->measures[1]); },
        [](DialogItems dialog) {
            const NativeWindow count = FieldAfter(dialog, L"Aantal maten:");
            EXPECT_EQ(dialog.GetDlgItemString(103), L"Aantal maten:");
            EXPECT_TRUE(GetDlgItem(dialog, 104)) << "the line above the buttons";
            ExpectRefusal(dialog, count, L"1000",
                          L"Geef het aantal toe te voegen rusten van meerdere maten op tussen 1 en 999");
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101)) << "the refusal points at the arrows";
            Enter(count, L"3");
        });
    EXPECT_EQ(score->measures[1].multiMeasureLength, 3);
}

// Starting from pass 1, pressing 2 and 4 gives passes 1, 2 and 4, which the list writes as "1-2,
// 4" because neighbours are joined into a run. The other way round, the text "2-3, 9" ticks box 3.
// Pass 9 has no box, as they end at 8, and so lives in the list alone.
TEST_F(BarDialogs, VoltaBoxesAndListFollowEachOther) {
    MeasureSpan& volta = score->NewMeasureSpan({1}, false);
    volta.SetRange(score->measures[1], score->measures[1]);
    const auto run = [&] { return VoltaCommand(editor, volta); };
    ExpectOneStep(L"volta", run, [](DialogItems dialog) {
        EXPECT_NEAR(dialog.ClientRect().width, dialog.DluToPixelsX(240), 1);
        EXPECT_GE(dialog.ClientRect().height, dialog.DluToPixelsY(105) - 1);
        const NativeWindow list = FieldAfter(dialog, L"Aangepast:");
        Press(dialog, L"2");
        Press(dialog, L"4");
        EXPECT_EQ(list.GetText(), L"1-2, 4");
        {
            // The error appears while SetText is still running, so it must be expected before the
            // text is set. The braces end that expectation before the next text, which is valid.
            const gui::ExpectDialog error(L"Ongeldige herhalingslijst", [](DialogItems) { gui::PressKey(VK_RETURN); });
            list.SetText(L"32");
        }
        list.SetText(L"2-3, 9");
        EXPECT_EQ(gui::FindChild(dialog, L"3").Send(BM_GETCHECK), BST_CHECKED);
        Press(dialog, L"Open einde");
        Press(dialog, L"OK");
    });
    EXPECT_EQ(FormatPassList(volta.passes, false), L"2-3, 9");
    EXPECT_TRUE(volta.openEnd);
    // The stored passes are now exactly what the list reads back, so running the command again
    // with nothing edited must leave the history as it is.
    ExpectNoStep(run);
}

TEST_F(BarDialogs, VoltaOfOnePassBecomesASetAndAnEmptyListRemovesIt) {
    MeasureSpan& volta = score->NewMeasureSpan({3}, false);
    volta.SetRange(score->measures[1], score->measures[2]);
    // OK stores what the list reads, and a listed single pass reads as a set of one.
    {
        const gui::ExpectDialog ok([](DialogItems dialog) { Press(dialog, L"OK"); });
        // Nothing was edited, yet the command reports a change: the lone pass 3 and the set
        // holding only 3 are different values. Undo brings the lone pass back, and the rest of the
        // test relies on that start.
        EXPECT_TRUE(VoltaCommand(editor, volta));
        EXPECT_EQ(volta.passes, ParsePassList(L"3"));
        EXPECT_TRUE(volta.passes.IsSet());
        editor.UndoLastAction();
        ASSERT_EQ(volta.passes, VoltaPasses{3});
    }
    // Gives one character for each of the eight boxes, with control 103 standing for pass 1 and
    // 110 for pass 8. Pass 3 alone reads "..x....." and the list "1-3, 5" reads "xxx.x...".
    const auto checked = [](DialogItems dialog) {
        std::wstring boxes;
        for (int box = 103; box <= 110; ++box) boxes += dialog.Item(box).Send(BM_GETCHECK) == BST_CHECKED ? L'x' : L'.';
        return boxes;
    };
    const gui::ExpectDialog user([&](DialogItems dialog) {
        EXPECT_EQ(dialog.GetDlgItemString(112), L"Aangepast:");
        EXPECT_EQ(dialog.GetDlgItemString(111), L"3");
        EXPECT_EQ(checked(dialog), L"..x.....");
        EXPECT_EQ(dialog.Item(115).Send(BM_GETCHECK), BST_CHECKED) << "a closed end";
        Press(dialog, L"1");
        EXPECT_EQ(dialog.GetDlgItemString(111), L"1, 3");
        dialog.Item(111).SetText(L"1-3, 5");
        EXPECT_EQ(checked(dialog), L"xxx.x...");
        Press(dialog, L"OK");
    });
    EXPECT_TRUE(VoltaCommand(editor, volta));
    EXPECT_EQ(FormatPassList(volta.passes, false), L"1-3, 5");

    // An empty list and a 0 both leave no pass, so every box is cleared and OK takes the volta
    // away.
    for (const wchar_t* removing : {L"", L"0"}) {
        const gui::ExpectDialog remove([&](DialogItems dialog) {
            dialog.Item(111).SetText(removing);
            EXPECT_EQ(checked(dialog), L"........");
            Press(dialog, L"OK");
        });
        EXPECT_TRUE(VoltaCommand(editor, volta));
        // The reference is read after the removal, so the command must take the volta out of the
        // score without destroying it. The undo then places the same object again, which the
        // second round of the loop needs.
        EXPECT_FALSE(volta.IsPlaced()) << "the list \"" << WideToUtf8(removing) << "\" removes the volta";
        editor.UndoLastAction();
        ASSERT_TRUE(volta.IsPlaced());
    }
}

TEST_F(BarDialogs, Tuplet) {
    Tuplet& tuplet = AddTuplet(*chords[0], *chords[2]);
    const auto run = [&] { return EditTuplet(editor, tuplet); };
    ExpectNoStep(run);
    ExpectOneStep(L"tuplet", run, [](DialogItems dialog) {
        EXPECT_EQ(FieldAfter(dialog, L"Divisiewaarde:").GetText(), L"Achtste Noot");
        // A count outside its arrows' range does not hold the dialog open: the arrows keep the last valid one.
        gui::ReplaceText(FieldAfter(dialog, L"Aantal Divisies:"), L"0");
        Enter(FieldAfter(dialog, L"In de ruimte van:"), L"4");
    });
    EXPECT_EQ(chords[0]->tuplet->actual, 3);
    EXPECT_EQ(chords[0]->tuplet->normal, 4);

    // A value that the list lacks shows no entry, and is kept.
    const int unlisted = tuplet.unitTicks * 5 / 4;
    // Set past the command, so it makes no undo step. Five quarters of the eighth note shown
    // before is neither a plain nor a dotted length.
    tuplet.unitTicks = unlisted;
    const gui::ExpectDialog user([](DialogItems dialog) {
        EXPECT_EQ(FieldAfter(dialog, L"Divisiewaarde:").GetText(), L"");
        EXPECT_EQ(FieldAfter(dialog, L"Aantal Divisies:").GetText(), L"3");
        Press(dialog, L"OK");
    });
    // False means that nothing changed, not that the dialog was cancelled: it was closed with OK.
    // The missing list entry must therefore not be read as a new value.
    EXPECT_FALSE(run());
    EXPECT_EQ(tuplet.unitTicks, unlisted);
}

// The empty range stands for no particular bars, and both systems take the margins. 93.01 is
// refused and 93.00 accepted, so the limit itself is a valid margin.
TEST_F(BarDialogs, SystemMarginsGoToEverySystemOfTheRange) {
    const auto run = [&] { return SystemMarginsCommand(editor, {}); };
    ExpectNoStep(run);
    ExpectOneStep(L"system_margins", run, [](DialogItems dialog) {
        const NativeWindow left = FieldAfter(dialog, L"Systeem Linker Marge (mm):");
        EXPECT_EQ(left.GetText(), L"14.00");
        ExpectRefusal(dialog, left, L"1-2", L"U kunt hier alleen een nummer typen.");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101)) << "the refusal points at the arrows";
        ExpectRefusal(dialog, left, L"93.01", L"Kan niet groter zijn dan 93.00mm");
        // The right margin is refused at its own arrows, and the maximum itself is allowed.
        gui::ReplaceText(left, L"20");
        // The left field holds a valid 20 by now, so the refusal that follows can only concern the
        // right one.
        const NativeWindow right = FieldAfter(dialog, L"Systeem Rechter Marge (mm):");
        ExpectRefusal(dialog, right, L"93.01", L"Kan niet groter zijn dan 93.00mm");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 104));
        Enter(right, L"93.00");
    });
    EXPECT_EQ(score->GetSystem(0)->left, 20);
    EXPECT_EQ(score->GetSystem(1)->left, 20);
    EXPECT_FLOAT_EQ(score->GetSystem(1)->right, 93);
}

// Covers the dialog without a score or command: the largest count comes back as 100, and Escape
// gives an empty optional rather than 0. The inner braces end the first expectation before the
// same dialog opens again.
TEST_F(BarDialogs, InsertBarsAsksForOneToAHundred) {
    {
        const gui::ExpectDialog user([](DialogItems dialog) {
            CheckLooks(dialog, L"insert_bars");
            const NativeWindow bars = FieldAfter(dialog, L"Aantal maten:");
            EXPECT_EQ(bars.GetText(), L"4");
            for (const wchar_t* refused : {L"0", L"101", L""}) {
                ExpectRefusal(dialog, bars, refused,
                              L"Specificeer het aantal maten dat moet worden ingevoegd van 1 tot 100.");
            }
            Enter(bars, L"100");
        });
        EXPECT_EQ(RunInsertBarsDialog(nullptr), 100);
    }
    const gui::ExpectDialog user([](DialogItems) { gui::PressKey(VK_ESCAPE); });
    EXPECT_EQ(RunInsertBarsDialog(nullptr), std::nullopt);
}

// The first number passed is the bars to paste, the second the bars selected, and the texts are
// worked out from both. With 3 and 1, one bar is pasted over, 3 - 1 = 2 bars after the selection
// would be overwritten, or all 3 are put in.
TEST_F(BarDialogs, PasteOptionsNameTheCounts) {
    const gui::ExpectDialog user([](DialogItems dialog) {
        CheckLooks(dialog, L"paste_options");
        // Its own "Annuleer" among the choices, and no row of buttons under them.
        EXPECT_FALSE(dialog.Item(IDOK).Exists() || dialog.Item(IDCANCEL).Exists());
        EXPECT_NEAR(dialog.ClientRect().height, dialog.DluToPixelsY(118), dialog.DluToPixelsY(5));
        EXPECT_EQ(dialog.GetText(), L"Notenbalk Plakopties");
        const std::pair<int, std::wstring_view> texts[] = {
            {101, L"U probeert 3 maten in 1 geselecteerde Maatstreep te plakken."},
            {102, L"Wat wilt u doen:"},
            {103, L"Plak alleen 1 Maatstreep"},
            {104, L"Overschrijf 2 Maten na de selectie"},
            {105, L"Plaats alle 3 Maten in de selectie"},
            {106, L"Annuleer"},
            {107, L"Help"}};
        // The control number is added to the message, as the loop would otherwise not tell which
        // text differs.
        for (const auto& [id, text] : texts) EXPECT_EQ(dialog.GetDlgItemString(id), text) << id;
        Press(dialog, L"Overschrijf 2 Maten na de selectie");
    });
    EXPECT_EQ(RunPasteStaffOptionsDialog(nullptr, 3, 1), PasteStaffChoice::OverwriteFollowing);
    {
        // Several selected: the plural everywhere; Help leaves the question open.
        HelpRecord help;
        // Puts the record in place of the help pages for this block only. It is declared after the
        // record and so is destroyed before it, which keeps the service from pointing at a dead
        // object.
        const ScopedService<HelpPages> service(help);
        const gui::ExpectDialog user([&](DialogItems dialog) {
            EXPECT_EQ(dialog.GetDlgItemString(101), L"U probeert 5 maten in 2 geselecteerde Maten te plakken.");
            EXPECT_EQ(dialog.GetDlgItemString(103), L"Plak alleen 2 Maten");
            Press(dialog, L"Help");
            EXPECT_EQ(help.topics, std::vector<std::wstring>{L"pastestaffoptions"});
            EXPECT_TRUE(dialog.IsVisible());
            Press(dialog, L"Plaats alle 5 Maten in de selectie");
        });
        EXPECT_EQ(RunPasteStaffOptionsDialog(nullptr, 5, 2), PasteStaffChoice::InsertAll);
    }

    // One bar over: the singular word; Escape and "Annuleer" choose nothing.
    for (const bool escape : {true, false}) {
        const gui::ExpectDialog user([&](DialogItems dialog) {
            EXPECT_TRUE(gui::FindChild(dialog, L"Overschrijf 1 Maatstreep na de selectie").Exists());
            // Escape ends the dialog, so the script must stop here: the button pressed below would
            // no longer be there.
            if (escape) return gui::PressKey(VK_ESCAPE);
            Press(dialog, L"Annuleer");
        });
        EXPECT_EQ(RunPasteStaffOptionsDialog(nullptr, 2, 1), std::nullopt);
    }
    // Windows can send IDOK to a dialog without such a button, for instance when Enter is pressed
    // and there is no default button. That must close this one without a choice or not count as
    // one of the three pastes.
    const gui::ExpectDialog elsewhere([](DialogItems dialog) { dialog.SendCommand(IDOK); });
    EXPECT_EQ(RunPasteStaffOptionsDialog(nullptr, 2, 1), std::nullopt) << "an OK from elsewhere chooses nothing";
}

// The first note plays 60 at the start. Going to G takes it 5 down to 55 instead of 7 up to 67,
// and the key of the bar follows. The interval of -2 then counts from there and gives 53.
TEST_F(PitchDialogs, TransposesByKeyAndByInterval) {
    const auto run = [&] { return AskAndTranspose(editor); };
    ExpectOneStep(L"transpose", run, [](DialogItems dialog) {
        // The key's enum value is used as the list index, so the list must keep the order of the
        // enum.
        gui::Choose(FieldAfter(dialog, L"Toon:"), static_cast<int>(Key::G));
        Press(dialog, L"Transponeren");
    });
    EXPECT_EQ(chords[0]->notes[0].PlayedPitch(), 55);
    EXPECT_EQ(score->GetStaffMeasureAt(0, 0)->key, Key::G);

    ExpectOneStep(L"transpose", run, [](DialogItems dialog) {
        Press(dialog, L"Per Interval");
        EXPECT_FALSE(FieldAfter(dialog, L"Toon:").IsEnabled());
        // The field after the label is a control with an edit box inside it, and the typed text
        // has to go to that inner box.
        Enter(gui::FindChildByClass(FieldAfter(dialog, L"Semitones:"), L"Edit"), L"-2");
    });
    EXPECT_EQ(chords[0]->notes[0].PlayedPitch(), 53);
}

// Uses a score of its own, because it needs a note below the staff's range. The lowest allowed
// shift is then positive, so even "down" means upwards, and the dialog must open with that value
// instead of 0. The script presses the button without typing, which makes the shift the proposed
// one.
TEST_F(PitchDialogs, ByIntervalStartsAtTheLeastShiftThatBringsTheNotesWithinTheirRange) {
    const std::unique_ptr<Score> low = MakeScore(1, 2);
    const std::vector<Chord*> written = WriteMusic(*low, "C0:1");
    Layout(*low);
    ScoreEditor lowEditor{*low, NullHost::None()};
    const TranspositionRoom room = TranspositionRange(*low, {});
    ASSERT_GE(room.down, 1) << "the note lies below what the staff can show";
    const int before = written[0]->notes[0].PlayedPitch();
    const gui::ExpectDialog user([&](DialogItems dialog) {
        Press(dialog, L"Per Interval");
        const NativeWindow field = gui::FindChildByClass(FieldAfter(dialog, L"Semitones:"), L"Edit");
        EXPECT_EQ(field.GetText(), Format(L"%d", room.down));
        Press(dialog, L"Transponeren");
    });
    EXPECT_TRUE(AskAndTranspose(lowEditor));
    EXPECT_EQ(written[0]->notes[0].PlayedPitch(), before + room.down);
}

// Puts one note on the lowest place with a flat and one on the highest with a sharp, so no
// accidental leaves a semitone to spare. With a room of 0 both ways the command shows a message
// instead of its dialog and returns false.
TEST_F(PitchDialogs, NotesAtBothEndsOfTheStaffCannotBeTransposed) {
    const std::unique_ptr<Score> wide = MakeScore(1, 2);
    Chord& chord = *WriteMusic(*wide, "C4+C5:1").front();
    chord.notes[0].step = StepOfStaffPosition(LowestStaffPosition, Clef::Treble);
    chord.notes[0].accidental = Accidental::Flat;
    chord.notes[1].step = StepOfStaffPosition(HighestStaffPosition, Clef::Treble);
    chord.notes[1].accidental = Accidental::Sharp;
    Layout(*wide);
    const TranspositionRoom room = TranspositionRange(*wide, {});
    ASSERT_EQ(std::pair(room.down, room.up), std::pair(0, 0))
        << "the notes stand on the staff's lowest and highest place";
    ScoreEditor wideEditor{*wide, NullHost::None()};
    const gui::ExpectDialog message(L"Transponeren", [](DialogItems dialog) {
        EXPECT_TRUE(gui::FindChild(dialog, L"De huidige partituur kan niet worden getransponeerd").Exists());
        gui::PressKey(VK_RETURN);
    });
    EXPECT_FALSE(AskAndTranspose(wideEditor));
}

// From C to B flat is 10 semitones up, so the note goes from 60 to 70. With the single staff box
// ticked, the second staff stays in C. Bar 4 has no notes, so the key is set without a dialog, and
// on both staves, since nobody ticked the box.
TEST_F(PitchDialogs, KeyChangeMovesTheNotesOnlyWhenAsked) {
    ExpectOneStep(
        L"key_change", [&] { return AskAndChangeKey(editor, *score->GetStaffMeasureAt(0, 0), Key::BFlat, false); },
        [](DialogItems dialog) {
            Press(dialog, L"Enkele Notenbalk");
            Press(dialog, L"Transposeer 10 Semitones Omhoog om Overeen te komen met de Toonsoortwijziging");
        });
    EXPECT_EQ(chords[0]->notes[0].PlayedPitch(), 70);
    EXPECT_EQ(score->GetStaffMeasureAt(0, 1)->key, Key::C);

    EXPECT_TRUE(AskAndChangeKey(editor, *score->GetStaffMeasureAt(4, 0), Key::D, false)) << "no notes, no question";
    EXPECT_EQ(score->GetStaffMeasureAt(4, 1)->key, Key::D);
}

// Up and down lead to the same tonic an octave apart, so the two shifts always differ by 12: G to
// F is 10 up or 2 down. Without a starting key there is no distance to name, so the captions give
// no number and the shifts are merely 1 and -1.
TEST(KeyChangeDialog, OffersTheShiftsBetweenTheTonicsBothWays) {
    // Passed on through data() to a format that needs a terminated string, which holds here
    // because the view covers a whole literal.
    constexpr std::wstring_view Purpose = L"om Overeen te komen met de Toonsoortwijziging";
    const struct {
        std::optional<Key> from;
        Key to;
        const wchar_t* up;
        const wchar_t* down;
        int upShift;
        int downShift;
    } cases[] = {{Key::G, Key::F, L"Transposeer 10 Semitones Omhoog", L"Transposeer 2 Semitones Omlaag", 10, -2},
                 {Key::C, Key::FSharp, L"Transposeer 6 Semitones Omhoog", L"Transposeer 6 Semitones Omlaag", 6, -6},
                 {Key::C, Key::CSharp, L"Transposeer 1 Semitones Omhoog", L"Transposeer 11 Semitones Omlaag", 1, -11},
                 {std::nullopt, Key::D, L"Transponeer Omhoog", L"Transponeer Omlaag", 1, -1}};
    for (const auto& [from, to, up, down, upShift, downShift] : cases) {
        // Enter ends the dialog too, moving the notes down.
        const gui::ExpectDialog enter([](DialogItems dialog) { dialog.SendCommand(IDOK); });
        const auto entered = RunKeyChangeDialog(nullptr, to, from, false, true);
        ASSERT_TRUE(entered) << up;
        EXPECT_TRUE(entered->change.adjustNotes);
        EXPECT_TRUE(entered->singleStaff);
        EXPECT_EQ(entered->change.semitones, downShift) << up;
        for (const bool goingUp : {true, false}) {
            const gui::ExpectDialog user([&](DialogItems dialog) {
                EXPECT_EQ(dialog.GetText(), Format(L"Wijzig Toonsoort in '%s'", KeyName(to)));
                // Disabled, it still shows what it would be.
                const NativeWindow singleStaff = gui::FindChild(dialog, L"Enkele Notenbalk");
                EXPECT_FALSE(singleStaff.IsEnabled());
                EXPECT_EQ(singleStaff.Send(BM_GETCHECK), goingUp ? BST_CHECKED : BST_UNCHECKED);
                EXPECT_TRUE(gui::FindChild(dialog, Format(L"%s %s", down, Purpose.data())).Exists()) << down;
                Press(dialog, Format(L"%s %s", goingUp ? up : down, Purpose.data()));
            });
            // goingUp serves twice: it picks the button to press and is the starting state of the
            // single staff box. The false before it disables that box, which must still show the
            // state given.
            const auto choice = RunKeyChangeDialog(nullptr, to, from, false, goingUp);
            ASSERT_TRUE(choice) << up;
            EXPECT_TRUE(choice->change.adjustNotes);
            EXPECT_EQ(choice->change.semitones, goingUp ? upShift : downShift) << up;
        }
    }
    // Keeping the pitches moves nothing.
    const gui::ExpectDialog user(
        [](DialogItems dialog) { Press(dialog, L"Pas voortekens aan om de noten te behouden"); });
    const auto choice = RunKeyChangeDialog(nullptr, Key::D, std::nullopt, false, false);
    ASSERT_TRUE(choice);
    // Without a starting key the shift buttons would give 1 or -1, so 0 shows that this choice was
    // taken.
    EXPECT_EQ(choice->change.semitones, 0);
}

// The first note falls on the other side of the chosen point and leaves a rest in its place, so
// the events after it keep their numbers and event 1 is still a note.
TEST_F(PitchDialogs, SplitsAtTheChosenNote) {
    ExpectOneStep(
        L"split_staff", [&] { return SplitStaffCommand(editor, score->staves[0]); },
        [](DialogItems dialog) {
            EXPECT_EQ(FieldAfter(dialog, L"Splitspunt:", 2).GetText(), L"4");
            gui::Choose(FieldAfter(dialog, L"Splitspunt:"), 2);
            Press(dialog, L"OK");
        });
    EXPECT_TRUE(score->FindEvent({.event = 0})->IsRest());
    EXPECT_FALSE(score->FindEvent({.event = 1})->IsRest());
}

}  // namespace

}  // namespace varnelo
