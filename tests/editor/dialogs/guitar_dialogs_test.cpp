/*
 * Works the chord and bend editors with clicks, drags and wheel turns, and tests the rules of
 * BendDraft without a window. ClickFret and BendPoint repeat the layout arithmetic of the two
 * drawings to turn a string and row or a column and row into pixels, so they have to change along
 * with it. New chords come back as a return value, while edits to a chord or bend already in the
 * score go through a command, where the tests also check how many steps it records.
 */
#include "editor/dialogs/objects/guitar/bend_draft.h"
#include "editor/dialogs/objects/guitar/bend_editor.h"
#include "editor/dialogs/objects/guitar/chord_editor.h"
#include "tests/editor/dialogs/object_dialog_test.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

using GuitarDialogs = ObjectDialogTest;

constexpr int DiagramId = 10004;
constexpr int FirstBarreId = 11000;
constexpr int GraphId = 10000;

/// On a six-string grid; row 0 lies above the nut.
void ClickFret(DialogItems dialog, int string, int row) {
    const ItemRect area = dialog.Item(DiagramId).ClientRect();
    // The five rows share two thirds of the height less 8 units, row 3 falls on the middle of the
    // control, and strings lie 0.75 of a row apart around 2.5. With rows of 40 pixels, string 0 in
    // row 0 is 75 left of the middle and 120 above it.
    const double rowHeight = (area.height * 2.0 / 3 - dialog.DluToPixelsY(8)) / 5;
    const POINT middle = area.Centre();
    gui::Click(dialog.Item(DiagramId), POINT{middle.x + RoundDouble((string - 2.5) * 0.75 * rowHeight),
                                             middle.y + RoundDouble((row - 3) * rowHeight)});
}

// Gives the pixel of a grid crossing, with 12 steps each way over 85 percent of the graph. Rows
// count upwards: row 0 lies at 0.925 of the height, row 6 at 0.5 and row 12 at 0.075. Columns
// start 8 character widths from the left.
POINT BendPoint(DialogItems dialog, int column, int row) {
    const ItemRect area = dialog.Item(GraphId).ClientRect();
    return {dialog.ColumnsToPixels(8) + RoundDouble(0.85 * area.width * column / 12),
            RoundDouble(area.height * (0.925 - 0.85 * row / 12))};
}

TEST_F(GuitarDialogs, DrawsANewChord) {
    const ScopedFeatures features(FeatureChoices::AllOn());
    const gui::ExpectDialog user([](DialogItems dialog) {
        Press(dialog, L"OK");
        EXPECT_EQ(BalloonText(dialog), L"Akkoordnaam is leeg");
        for (const auto& [label, text] : {std::pair{10000, L"Akkoordnaam:"}, {10007, L"Fret:"}})
            EXPECT_EQ(dialog.GetDlgItemString(label), text);
        ExpectRefusal(dialog, FieldAfter(dialog, L"Akkoordnaam:"), L"Bm",
                      L"Definieer speelsnaren als u toetsdiagram wilt gebruiken");

        // A second click on the same fret takes it away again, so string 3 ends unplayed. One
        // stopped string in row 1 is not enough for a barre; string 5 in that row is the second.
        for (const auto& [string, row] : {std::pair{0, 0}, {1, 1}, {2, 3}, {3, 2}, {3, 2}})
            ClickFret(dialog, string, row);
        EXPECT_FALSE(dialog.Item(FirstBarreId).IsEnabled());
        ClickFret(dialog, 5, 1);
        gui::Click(dialog.Item(FirstBarreId));
        ExpectRefusal(dialog, FieldAfter(dialog, L"Fret:"), L"16", L"Voer fretwaarden in van 1 tot 15.");
        gui::ReplaceText(FieldAfter(dialog, L"Fret:"), L"3");
        CheckLooks(dialog, L"chord_editor_all_on");
        Press(dialog, L"OK");
    });
    const auto chord = RunNewChordEditor(nullptr);
    ASSERT_TRUE(chord);
    // Stopped rows count from the base fret: with base 3, row 1 becomes 3 and row 3 becomes 5. The
    // open string stays 0 and unplayed strings are -1.
    EXPECT_EQ(std::vector<int>(chord->Frets().begin(), chord->Frets().end()), (std::vector{0, 3, 5, -1, -1, 3}));
    EXPECT_EQ(chord->baseFret, 3);
    EXPECT_TRUE(chord->HasBarre(0));
    EXPECT_EQ(chord->displayFlags, ChordDisplay::Name | ChordDisplay::Diagram);
}

TEST_F(GuitarDialogs, ChordLosesItsStringsAndBarreWithItsDiagram) {
    ChordSymbolData data;
    data.name = L"F";
    data.SetFrets(std::array<int8_t, 6>{1, 3, 3, 2, 1, 1});
    data.fretFlags = 1;
    ChordSymbol& symbol = score->GetStaffMeasureAt(0, 0)->Attach(std::make_unique<ChordSymbol>(*score, data));
    const auto run = [&] { return ChordEditCommand(editor, symbol); };
    // Has to come first: this run must record nothing, and the next one changes the symbol.
    ExpectNoStep(run);
    ExpectOneStep(L"chord_editor", run, [](DialogItems dialog) {
        Press(dialog, L"Toetsdiagram Gebruiken");
        Press(dialog, L"OK");
    });
    EXPECT_FALSE(symbol.data.HasPlayedString());
    EXPECT_EQ(symbol.data.fretFlags, 0);
}

// The fret field is checked with or without a diagram; a chord without one leaves with the name alone.
TEST_F(GuitarDialogs, AChordWithoutADiagramStillNeedsAFretInRange) {
    const ScopedFeatures features(FeatureChoices::AllOn());
    const gui::ExpectDialog user([](DialogItems dialog) {
        gui::ReplaceText(FieldAfter(dialog, L"Akkoordnaam:"), L"C");
        gui::ReplaceText(FieldAfter(dialog, L"Fret:"), L"16");
        // The button toggles: off here with 16 still in the field, on again below to change it to
        // 2, then off once more, so the chord leaves with ChordDisplay::Name only.
        Press(dialog, L"Toetsdiagram Gebruiken");
        Press(dialog, L"OK");
        EXPECT_EQ(BalloonText(dialog), L"Voer fretwaarden in van 1 tot 15.");
        EXPECT_TRUE(dialog.IsVisible());
        Press(dialog, L"Toetsdiagram Gebruiken");
        gui::ReplaceText(FieldAfter(dialog, L"Fret:"), L"2");
        Press(dialog, L"Toetsdiagram Gebruiken");
        Press(dialog, L"OK");
    });
    const auto chord = RunNewChordEditor(nullptr);
    ASSERT_TRUE(chord);
    EXPECT_EQ(chord->name, L"C");
    EXPECT_FALSE(chord->HasPlayedString());
    EXPECT_EQ(chord->displayFlags, ChordDisplay::Name);
}

// A notch towards the user raises the base fret by one; the stopped strings go with it, an open one stays open.
TEST_F(GuitarDialogs, WheelAndScrollBarMoveTheBaseFretWithinItsRange) {
    constexpr int ScrollId = 10005;
    const ScopedFeatures features(FeatureChoices::AllOn());
    const gui::ExpectDialog user([](DialogItems dialog) {
        const NativeWindow bar = dialog.Item(ScrollId);
        const auto expectBase = [&](int base) {
            EXPECT_EQ(GetScrollPos(bar, SB_CTL), base);
            EXPECT_EQ(FieldAfter(dialog, L"Fret:").GetText(), std::to_wstring(base));
        };
        gui::ReplaceText(FieldAfter(dialog, L"Akkoordnaam:"), L"E");
        ClickFret(dialog, 0, 0);
        ClickFret(dialog, 1, 1);
        gui::TurnWheel(dialog.Item(DiagramId), -2);
        expectBase(3);
        // A scroll bar control reports to its parent with its own handle in lParam, so the message
        // goes to the dialog and not to the bar.
        dialog.Send(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), reinterpret_cast<LPARAM>(bar.Handle()));
        expectBase(15);
        // Thirty notches back from 15 would end at -15, but the range stops at 1. The stopped
        // string survives both ends: row 1 with base 2 comes out as fret 2.
        gui::TurnWheel(dialog.Item(DiagramId), 30);
        expectBase(1);
        gui::TurnWheel(dialog.Item(DiagramId), -1);
        expectBase(2);
        Press(dialog, L"OK");
    });
    const auto chord = RunNewChordEditor(nullptr);
    ASSERT_TRUE(chord);
    EXPECT_EQ(std::vector<int>(chord->Frets().begin(), chord->Frets().end()), (std::vector{0, 2, -1, -1, -1, -1}));
    EXPECT_EQ(chord->baseFret, 2);
}

TEST_F(GuitarDialogs, ChordOfOneStringCanBeClicked) {
    const gui::ExpectDialog user([](DialogItems dialog) {
        gui::Click(dialog.Item(DiagramId));
        Enter(FieldAfter(dialog, L"Akkoordnaam:"), L"G");
    });
    // The click hits the middle of the diagram, which is row 3, and with the base fret at 1 that
    // gives fret 3.
    EXPECT_EQ(RunNewChordEditor(nullptr, 1).value().frets[0], 3);
}

TEST(BendDraft, TheEndFollowsAHoldUntilTheEndIsMovedOrTheHoldsStartCleared) {
    constexpr int8_t U = NoBendPoint;
    // A curve has 13 entries, one per column, holding the row of the point there. This preset
    // starts at 0, reaches 4 at column 3 and holds it to column 12. The end is linked to that hold
    // and takes on the row the hold's start is dragged to.
    BendDraft draft(*BendPresetCurve(BendPreset::Bend));
    // A point dragged onto the start of the hold replaces it; the end stays where it was.
    draft.Toggle({1, 2});
    EXPECT_EQ(draft.Move({1, 2}, {3, 6}), (BendCell{3, 6}));
    EXPECT_EQ(draft.Curve(), (BendCurve{0, U, U, 6, U, U, U, U, U, U, U, U, 4}));
    // Resetting the end leaves the hold linked to it.
    draft.Toggle({12, 4});
    EXPECT_EQ(draft.Move({3, 6}, {5, 7}), (BendCell{5, 7}));
    EXPECT_EQ(draft.Curve(), (BendCurve{0, U, U, U, U, 7, U, U, U, U, U, U, 7}));
    // A middle point may be taken onto an end, and from then on is that end.
    EXPECT_EQ(draft.Move({5, 7}, {12, 8}), (BendCell{12, 8}));
    // An end keeps its column, so of the move to {4, 2} only the row is taken; the start behaves
    // the same below.
    EXPECT_EQ(draft.Move({12, 8}, {4, 2}), (BendCell{12, 2}));
    draft.Toggle({6, 5});
    EXPECT_EQ(draft.Move({6, 5}, {0, 1}), (BendCell{0, 1}));
    EXPECT_EQ(draft.Move({0, 1}, {4, 3}), (BendCell{0, 3}));
    EXPECT_EQ(draft.Curve(), (BendCurve{3, U, U, U, U, U, U, U, U, U, U, U, 2}));

    // Clearing the start of the hold ends the link.
    BendDraft cleared(*BendPresetCurve(BendPreset::Bend));
    // The first toggle removes the hold's start and the second puts a point back in the same cell,
    // but as an ordinary one: dragging it to row 6 leaves the end at 4.
    cleared.Toggle({3, 4});
    cleared.Toggle({3, 4});
    EXPECT_EQ(cleared.Move({3, 4}, {3, 6}), (BendCell{3, 6}));
    EXPECT_EQ(cleared.Curve().back(), 4);
}

TEST_F(GuitarDialogs, DrawsABend) {
    Note& note = chords[0]->notes[0];
    note.SetPitchBend(std::make_unique<PitchBend>(*BendPresetCurve(BendPreset::BendRelease)));
    ExpectOneStep(
        L"bend_editor", [&] { return EditBendCommand(editor, *note.pitchBend); },
        [](DialogItems dialog) {
            const NativeWindow preset = FieldAfter(dialog, L"Preset:");
            const NativeWindow graph = dialog.Item(GraphId);
            EXPECT_EQ(dialog.GetDlgItemString(10001), L"Preset:");
            EXPECT_EQ(GetDlgCtrlID(preset), 10002);
            // The list keeps its width, and opens wide enough for the longest name.
            EXPECT_NEAR(preset.RectInParent().x, dialog.DluToPixelsX(8 + 32 + 4), 1);
            EXPECT_NEAR(preset.RectInParent().width, dialog.DluToPixelsX(80), 1);
            EXPECT_GT(preset.Send(CB_GETDROPPEDWIDTH), preset.RectInParent().width);
            EXPECT_TRUE(dialog.GetDlgItemString(10003).starts_with(L"Klik op een snijpunt"));
            // 80 by 32 characters; everything 8 units in from the left and top, the graph 8 from either side.
            const ItemRect client = dialog.ClientRect();
            EXPECT_EQ(client.width, dialog.ColumnsToPixels(80));
            EXPECT_EQ(client.height, dialog.LinesToPixels(32));
            const ItemRect label = dialog.Item(10001).RectInParent();
            EXPECT_EQ(label.x, dialog.DluToPixelsX(8));
            EXPECT_EQ(label.Centre().y, preset.RectInParent().Centre().y);
            EXPECT_EQ(preset.RectInParent().y, dialog.DluToPixelsY(8));
            const ItemRect reset = dialog.Item(10004).RectInParent();
            EXPECT_EQ(reset.width, reset.height);
            EXPECT_EQ(reset.height, dialog.ColumnsToPixels(3.7f));
            EXPECT_EQ(reset.x, preset.RectInParent().Right() + dialog.DluToPixelsX(4));
            const ItemRect graphRect = graph.RectInParent();
            EXPECT_EQ(graphRect.x, dialog.DluToPixelsX(8));
            EXPECT_EQ(graphRect.y, dialog.DluToPixelsY(26));
            EXPECT_EQ(graphRect.width, client.width - 2 * dialog.DluToPixelsX(8));
            EXPECT_EQ(graphRect.height, dialog.DluToPixelsY(184));
            EXPECT_EQ(dialog.Item(10003).RectInParent().y, graphRect.Bottom() + dialog.DluToPixelsY(4));
            bool hasLine = false;
            // EnumChildWindows takes a plain function pointer, so the lambda captures nothing and
            // the flag travels through LPARAM. Returning TRUE carries the walk on to the next
            // child.
            EnumChildWindows(
                dialog.Handle(),
                [](HWND child, LPARAM found) {
                    const bool line = NativeWindow(child).HasClass(L"Static") &&
                                      (NativeWindow(child).Style() & SS_TYPEMASK) == SS_ETCHEDHORZ;
                    *reinterpret_cast<bool*>(found) |= line;
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&hasLine));
            EXPECT_FALSE(hasLine) << "no line above the buttons";
            EXPECT_EQ(preset.GetText(), L"Verbuiging/Uitsterftijd") << "the curve's own preset";
            // This one click makes a curve that OK refuses. The dialog stays open, and choosing a
            // preset next replaces the curve.
            gui::Click(graph, BendPoint(dialog, 3, 4));
            Press(dialog, L"OK");
            EXPECT_TRUE(BalloonText(dialog).starts_with(L"Ongeldige verbuigingswaarden."));

            gui::Choose(preset, static_cast<int>(BendPreset::PreBend));
            // The expression column % 4 * 4 gives rows 8, 0, 8, 0, 8: a zigzag of five points that
            // goes past the limit OK enforces.
            for (const int column : {2, 4, 6, 8, 10}) gui::Click(graph, BendPoint(dialog, column, column % 4 * 4));
            EXPECT_EQ(preset.GetText(), L"Aangepast");
            gui::Screenshot(dialog, L"bend_editor_custom");
            Press(dialog, L"OK");
            EXPECT_TRUE(BalloonText(dialog).starts_with(L"Verbuigingslimiet bereikt. Tel op tot 6"));

            gui::Choose(preset, static_cast<int>(BendPreset::Bend));
            // Column 3, row 4 is where the hold starts, so the end follows to row 6 and the shape
            // still counts as the same preset.
            gui::Drag(graph, BendPoint(dialog, 3, 4), BendPoint(dialog, 4, 6));
            EXPECT_EQ(preset.GetText(), L"Verbuiging");
            Press(dialog, L"OK");
        });
    EXPECT_EQ(note.pitchBend->points, (BendCurve{0, -1, -1, -1, 6, -1, -1, -1, -1, -1, -1, -1, 6}));
}

TEST_F(GuitarDialogs, CancellingTheBendEditorRecordsNothingAfterAnEdit) {
    Note& note = chords[0]->notes[0];
    note.SetPitchBend(std::make_unique<PitchBend>(*BendPresetCurve(BendPreset::Bend)));
    const gui::ExpectDialog user([](DialogItems dialog) {
        // Adds a point that the cancel throws away; the note's own curve must still equal the
        // preset afterwards.
        gui::Click(dialog.Item(GraphId), BendPoint(dialog, 6, 8));
        Press(dialog, L"Annuleer");
    });
    EXPECT_FALSE(EditBendCommand(editor, *note.pitchBend));
    EXPECT_EQ(editor.History().Count(), 0);
    EXPECT_EQ(note.pitchBend->points, *BendPresetCurve(BendPreset::Bend));
}

TEST_F(GuitarDialogs, BendGraphKeepsAPointThatIsLetGoAndClearsOneThatIsReleasedOn) {
    Note& note = chords[0]->notes[0];
    note.SetPitchBend(std::make_unique<PitchBend>(*BendPresetCurve(BendPreset::Bend)));
    ExpectOneStep(
        L"bend_editor", [&] { return EditBendCommand(editor, *note.pitchBend); },
        [](DialogItems dialog) {
            const NativeWindow graph = dialog.Item(GraphId);
            const auto press = [&](POINT from, POINT to) {
                gui::MoveMouse(graph, from);
                gui::MouseDown();
                gui::MoveMouse(graph, to);
                gui::MouseUp();
            };
            const POINT held = BendPoint(dialog, 3, 4);
            // Pressed, moved 2 pixels across and 1 down and let go, the point stays at row 4 of
            // column 3.
            press(held, {held.x + 2, held.y + 1});
            // No point lies at column 2, so nothing is dragged; the release on the end point is
            // what counts and resets it to 0. The click after it adds a point at column 5.
            press(BendPoint(dialog, 2, 2), BendPoint(dialog, 12, 4));
            gui::Click(graph, BendPoint(dialog, 5, 4));
            Press(dialog, L"OK");
        });
    EXPECT_EQ(note.pitchBend->points, (BendCurve{0, -1, -1, 4, -1, 4, -1, -1, -1, -1, -1, -1, 0}));
}

}  // namespace

}  // namespace varnelo
