/*
 * Drives the score's text and colour dialogs as a user would and checks what they leave in the
 * score and its undo history. Commands are handed to the fixture's step helpers or run under a
 * scripted dialog callback, which has to be in place before the call, because the call returns
 * only once the dialog is closed. The callback types, clicks and inspects controls; the checks
 * after it read the score, the edited object or the dialog's result. Sizes are entered in points
 * but kept in millimetres or as a fraction of the staff size, so expectations convert them first.
 */
#include "editor/dialogs/objects/text/text_dialogs.h"

#include "editor/dialogs/objects/colour_dialogs.h"
#include "editor/dialogs/staves/part_commands.h"
#include "tests/editor/dialogs/object_dialog_test.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/window/painted_control.h"

namespace varnelo {
namespace {

using TextDialogs = ObjectDialogTest;
using ColourDialogs = ObjectDialogTest;

// An inch is 25.4 mm and holds 72 points, so 20 points come to about 7.06 mm and 12 points to
// about 4.23 mm.
constexpr float MillimetresPerPoint = 25.4f / 72;

TEST_F(TextDialogs, HeadingIsPreviewedAndTakesSigns) {
    const auto run = [&] { return EditHeadingText(editor, HeadingKind::Right); };
    ExpectNoStep(run);
    {
        // The callback confirms nothing. The typed text must reach the score while the dialog is
        // still open, and be gone again once the command has returned false.
        const gui::ExpectDialog user([&](DialogItems) {
            gui::Type(L"Bach");
            EXPECT_EQ(score->Heading(HeadingKind::Right).text, L"Bach");
        });
        EXPECT_FALSE(run());
        EXPECT_EQ(score->Heading(HeadingKind::Right).text, L"");
    }
    ExpectOneStep(L"text_edit", run, [](DialogItems dialog) {
        gui::Type(L"F majeur");
        EditBox(GetFocus()).SetCaret(1);
        gui::PressKey(CtrlKey | ShiftKey | 'S');
        Press(dialog, L"Mol (\u266D)");
        gui::Type(L"!");
        const NativeWindow size = FieldAfter(dialog, L"Lettergrootte:");
        // 0 lies below the lowest accepted size of 2. The dialog has to survive the refusal,
        // because the next line enters 20 in the same field.
        ExpectRefusal(dialog, size, L"0", L"Voer waarde in tussen 2 en 200");
        Enter(size, L"20");
    });
    EXPECT_EQ(score->Heading(HeadingKind::Right).text, L"F\u266F\u266D! majeur");
    EXPECT_NEAR(score->Heading(HeadingKind::Right).font.size, 20 * MillimetresPerPoint, 0.001);
}

TEST_F(TextDialogs, StaffTextKeepsItsBaseline) {
    // The measure takes over the object, so the reference is what the test keeps for editing and
    // checking it.
    StaffText& text = score->GetStaffMeasureAt(0, 0)->Attach(std::make_unique<StaffText>());
    text.text = L"dolce";
    // The text's y is in staff sizes and its font size in millimetres, so y is multiplied before
    // the two are added. With the sum fixed, a larger font must move y up by as much as the size
    // grows: from 4 mm to 24 points, about 8.47 mm, y times the staff size drops by about 4.47.
    const float baseline = text.y * score->staffSize + text.font.size;
    ExpectOneStep(
        L"text_edit_filled", [&] { return EditStaffText(editor, text); },
        [](DialogItems dialog) {
            // The style buttons are 16 units square and end at the right margin.
            const ItemRect underline = gui::FindChild(dialog, L"U").ScreenRect();
            EXPECT_EQ(underline.width, dialog.DluToPixelsX(16));
            POINT end{underline.x + underline.width, underline.y};
            // The button's rectangle is in screen coordinates, while the margin is measured from
            // the dialog's client area.
            ScreenToClient(dialog.Handle(), &end);
            EXPECT_NEAR(end.x, dialog.ClientRect().width - dialog.DluToPixelsX(dlu::Margin), 2);
            // The font controls are numbered in this dialog's own series.
            EXPECT_EQ(GetDlgCtrlID(FieldAfter(dialog, L"Lettertype:").Handle()), 21006);
            EXPECT_EQ(GetDlgCtrlID(FieldAfter(dialog, L"Lettergrootte:").Handle()), 21004);
            EXPECT_EQ(GetDlgCtrlID(gui::FindChild(dialog, L"B").Handle()), 21007);
            // The static control's type is a number in the low bits of its style, not a set of
            // flags, so it is masked out and compared as a whole.
            EXPECT_EQ(dialog.Item(21010).Style() & SS_TYPEMASK, SS_ETCHEDHORZ) << "the line above the buttons";
            Press(dialog, L"I");
            Enter(FieldAfter(dialog, L"Lettergrootte:"), L"24");
        });
    EXPECT_TRUE(text.font.Has(FontStyle::Italic));
    EXPECT_NEAR(text.y * score->staffSize + text.font.size, baseline, 0.001);
}

TEST_F(TextDialogs, LyricOverridesOnlyWhatWasChanged) {
    const ScopedFeatures features(FeatureChoices::AllOn());
    // The 3 is the verse, which the dialog's title must name.
    TextItem& lyric = AddLyric(*chords[0], L"la", 3);
    ExpectOneStep(
        L"lyric", [&] { return EditLyric(editor, lyric); },
        [](DialogItems dialog) {
            EXPECT_EQ(dialog.GetText(), L"Bewerk Teksten (Vers 3)");
            gui::Type(L"do");
            Press(dialog, L"B");
            Press(dialog, L"Instellen");
        });
    EXPECT_EQ(lyric.text, L"do");
    // The overrides are compared as a whole, so a font name or size stored along with the bold
    // style would fail the test too.
    TextOverrides bold;
    bold.style = FontStyle::Bold;
    EXPECT_EQ(lyric.overrides, bold);
}

TEST_F(TextDialogs, VersesFollowTheStandardStyleUntilTheyGetTheirOwn) {
    const auto run = [&] { return EditLyricsStyle(editor); };
    ExpectNoStep(run);
    ExpectOneStep(L"lyrics_style", run, [](DialogItems dialog) {
        const NativeWindow tabs = gui::FindChildByClass(dialog, WC_TABCONTROLW);
        // A real click on the middle of the tab makes the control notify the dialog; selecting the
        // tab by message would change it without that notification.
        const auto turnTo = [&](int tab) {
            RECT rect{};
            tabs.Send(TCM_GETITEMRECT, tab, &rect);
            gui::Click(tabs, ItemRect::From(rect).Centre());
        };
        // The dialog is as wide as the font panel, which follows the last control that is shown.
        EXPECT_NEAR(dialog.ClientRect().width, dialog.DluToPixelsX(240), 1);
        EXPECT_EQ(dialog.Item(23005).Style() & SS_TYPEMASK, SS_ETCHEDHORZ) << "the line above the buttons";
        // All three tabs share this one panel, so its position tells which rows stand above it:
        // none on tab 0, the verse and the check box on tab 1, the check box alone on tab 2.
        const NativeWindow panel = GetParent(gui::FindChild(dialog, L"Lettertypenaam:"));
        const int standardTop = panel.RectInParent().y;
        turnTo(1);
        const NativeWindow follows = gui::FindChild(dialog, L"Standaardstijl gebruiken");
        CheckLooks(dialog, L"lyrics_style_verse");
        // From the top: the verse, the check box, the panel.
        EXPECT_LT(FieldAfter(dialog, L"Vers:").RectInParent().Bottom(), follows.RectInParent().y);
        EXPECT_GT(panel.RectInParent().y, follows.RectInParent().Bottom());
        const int verseTop = panel.RectInParent().y;
        turnTo(2);
        CheckLooks(dialog, L"lyrics_style_chorus");
        EXPECT_GT(panel.RectInParent().y, follows.RectInParent().Bottom());
        EXPECT_LT(panel.RectInParent().y, verseTop) << "under the check box, with no room for the hidden verse";
        EXPECT_GT(panel.RectInParent().y, standardTop);
        const NativeWindow italic = gui::FindChild(dialog, L"I");
        EXPECT_EQ(follows.Send(BM_GETCHECK), BST_CHECKED);
        Press(dialog, L"I");
        EXPECT_EQ(follows.Send(BM_GETCHECK), BST_UNCHECKED);
        gui::Click(follows);
        EXPECT_EQ(italic.Send(BM_GETCHECK), BST_UNCHECKED) << "the standard style at once";
        Press(dialog, L"I");
        EXPECT_EQ(follows.Send(BM_GETCHECK), BST_UNCHECKED);
        turnTo(0);
        EXPECT_EQ(panel.RectInParent().y, standardTop);
        // Bold now goes to the standard style. The chorus has its own style by this time and must
        // not pick it up, whereas the untouched verses must.
        Press(dialog, L"B");
        Press(dialog, L"OK");
    });
    // Index 0 is the chorus and higher indexes are the verses, so verse 2 shows what a follower of
    // the standard style gets.
    EXPECT_EQ(score->GetTextStyle(0).style, FontStyle::Italic);
    EXPECT_EQ(score->GetTextStyle(2).style, FontStyle::Bold);
}

TEST_F(TextDialogs, AVerseWithOnlyAColourOfItsOwnUsesTheStandardStyle) {
    constexpr Color Red{200, 0, 0};
    // Set directly in the score and not through the editor, so it adds no step to the history.
    // Only the colour differs; the verse's font is left as it was.
    score->textStyles.numbered[1].color = Red;
    ExpectNoStep([&] { return EditLyricsStyle(editor); });
    ExpectOneStep(
        L"lyrics_style", [&] { return EditLyricsStyle(editor); },
        [&](DialogItems dialog) {
            const NativeWindow tabs = gui::FindChildByClass(dialog, WC_TABCONTROLW);
            const auto turnTo = [&](int tab) {
                RECT rect{};
                tabs.Send(TCM_GETITEMRECT, tab, &rect);
                gui::Click(tabs, ItemRect::From(rect).Centre());
            };
            turnTo(1);
            EXPECT_EQ(gui::FindChild(dialog, L"Standaardstijl gebruiken").Send(BM_GETCHECK), BST_CHECKED);
            // The middle of the colour button shows the colour it stands for, away from its
            // border.
            const RasterImage colour = gui::Capture(FieldAfter(dialog, L"Tekstkleur:"));
            EXPECT_EQ(colour.Pixel(colour.Width() / 2, colour.Height() / 2), Red) << "its own colour, until then";
            turnTo(0);
            Press(dialog, L"B");
            Press(dialog, L"OK");
        });
    // Verse 1 still counts as following, so the bold set on the standard tab reaches it, and the
    // red it had is replaced along with the rest.
    EXPECT_EQ(score->GetTextStyle(1).style, FontStyle::Bold);
    EXPECT_EQ(score->GetTextColor(1), score->textStyles.defaultColor) << "the standard style, copied in whole";
}

TEST_F(TextDialogs, DefaultChordStyleRestylesEverySymbol) {
    ChordSymbolData data;
    data.name = L"Am";
    ChordSymbol& symbol = score->GetStaffMeasureAt(1, 1)->Attach(std::make_unique<ChordSymbol>(*score, data));
    ExpectNoStep([&] { return ChordStyleCommand(editor, symbol); });
    ExpectOneStep(
        L"chord_style", [&] { return EditDefaultChordNameStyle(editor); },
        [](DialogItems dialog) {
            const NativeWindow size = FieldAfter(dialog, L"Lettertypegrootte:");
            EXPECT_EQ(size.GetText(), L"9");
            Enter(size, L"12");
        });
    // A chord symbol's font size is a fraction of the staff size, unlike a heading's, so it is
    // multiplied back to millimetres before the comparison.
    EXPECT_NEAR(symbol.font.size * score->staffSize, 12 * MillimetresPerPoint, 0.001);
    EXPECT_EQ(score->chordSymbolFont, symbol.font);

    // Confirming the style as it stands is a step too, with the score's default in it.
    const int steps = editor.History().Count();
    const gui::ExpectDialog user([](DialogItems dialog) { gui::Click(dialog.Item(IDOK)); });
    EXPECT_TRUE(EditDefaultChordNameStyle(editor));
    // The count before the command is also the index of the step it adds. Stopping here when no
    // step was added keeps the next line from reading past the end of the history.
    ASSERT_EQ(editor.History().Count(), steps + 1);
    EXPECT_EQ(editor.History().Step(steps).Name(), L"Stel standaard akkoordnaamstijl in");
}

TEST_F(TextDialogs, VoiceName) {
    score->parts[0].SetNames(L"Viool", L"Vl.");
    ExpectOneStep(
        L"voice_name", [&] { return EditVoiceName(editor, score->parts[0]); },
        [](DialogItems dialog) {
            // Both names share one field, joined by a single backslash, which the literal has to
            // write twice.
            EXPECT_EQ(FieldAfter(dialog, L"Stemnaam:").GetText(), L"Viool\\Vl.");
            EXPECT_EQ(GetDlgCtrlID(gui::FindChild(dialog, L"Stemnaam:").Handle()), 101);
            // Typing replaces the old names without selecting them first, so the field must open
            // with its text selected.
            gui::Type(L"Cello\\Vc.");
            gui::PressKey(VK_RETURN);
        });
    EXPECT_EQ(score->parts[0].name, L"Cello");
    EXPECT_EQ(score->parts[0].shortName, L"Vc.");
}

TEST_F(TextDialogs, AVoiceNameSplitsAtItsLastBackslash) {
    const struct {
        const wchar_t* text;
        const wchar_t* name;
        const wchar_t* shortName;
    } cases[] = {{L" Alt \\ A. ", L"Alt", L"A."}, {L"Hoorn", L"Hoorn", L""}, {L"Fl\\1\\Fl. 1", L"Fl\\1", L"Fl. 1"}};
    // The cases run on the same part in turn. Hoorn has no backslash, so its empty short name also
    // shows that the "A." of the case before is cleared. In the last case only the second
    // backslash splits, which leaves the first one in the name, and the spaces around the names in
    // the first case are dropped.
    for (const auto& [text, name, shortName] : cases) {
        EXPECT_TRUE(SetVoiceName(text, editor, score->parts[0])) << text;
        EXPECT_EQ(score->parts[0].name, name);
        EXPECT_EQ(score->parts[0].shortName, shortName);
    }
}

TEST_F(ColourDialogs, ResetsOneVoice) {
    score->voiceColors = {Color{200, 0, 0}, Color{0, 120, 0}, Color{0, 0, 200}, Color{}};
    const auto run = [&] { return EditVoiceColours(editor); };
    ExpectNoStep(run);
    ExpectOneStep(L"voice_colours", run, [](DialogItems dialog) {
        EXPECT_EQ(dialog.ClientRect().height, dialog.DluToPixelsY(134));
        // Each voice's label, picker and reset button, then the line above the buttons.
        for (int voice = 0; voice < 4; ++voice) {
            // Labels are four apart: 102, 106, 110 and 114, each followed by its picker and its
            // reset button. The last reset button is thus 116, and the line above the buttons
            // comes next as 117.
            const int label = 102 + 4 * voice;
            EXPECT_EQ(dialog.Item(label).GetText(), Format(L"Spraak %d:", voice + 1));
            EXPECT_TRUE(dialog.Item(label + 1).HasClass(PaintedControlClass));
            EXPECT_EQ(gui::TooltipOf(dialog.Item(label + 2)), L"Herstel kleur naar standaard");
        }
        EXPECT_EQ(GetWindowLongW(dialog.Item(117).Handle(), GWL_STYLE) & SS_TYPEMASK, SS_ETCHEDHORZ);
        // The second control after the label is the reset button; the first would be the picker.
        gui::Click(FieldAfter(dialog, L"Spraak 2:", 2));
        Press(dialog, L"OK");
    });
    EXPECT_EQ(score->VoiceColor(0), (Color{200, 0, 0}));
    // Voice 2 has index 1. It returns to the default while voice 1 keeps its red.
    EXPECT_EQ(score->VoiceColor(1), Color{});
}

TEST_F(ColourDialogs, VoiceColoursStartFromTheDefaultUnlessGivenOnePerVoice) {
    // Named arrays, because the cases below hold only spans, which refer to these colours without
    // keeping them alive.
    const std::array<Color, 3> three{Color{200, 0, 0}, Color{0, 120, 0}, Color{0, 0, 200}};
    const std::array<Color, 4> four{Color{200, 0, 0}, Color{0, 120, 0}, Color{0, 0, 200}, Color{9, 9, 9}};
    const struct {
        std::span<const Color> given;
        VoiceColours shown;
    } cases[] = {{three, VoiceColours{}}, {{}, VoiceColours{}}, {four, four}};
    // Three colours are one short of a colour per voice, so they are ignored altogether and not
    // used for the first three voices. An empty list gives the defaults as well.
    for (const auto& [given, shown] : cases) {
        const gui::ExpectDialog user([](DialogItems dialog) { Press(dialog, L"OK"); });
        EXPECT_EQ(RunVoiceColourDialog(nullptr, given), shown) << given.size();
    }
    const gui::ExpectDialog user([](DialogItems dialog) { Press(dialog, L"Annuleer"); });
    // Cancelling gives no value at all, which a caller can tell from confirming the colours
    // unchanged.
    EXPECT_EQ(RunVoiceColourDialog(nullptr, four), std::nullopt);
}

TEST_F(ColourDialogs, OneNoteShowsItsColourAndSeveralStartFromTheDefault) {
    const std::vector notes{&chords[0]->notes[0], &chords[1]->notes[0]};
    for (Note* note : notes) note->color = {200, 0, 0};
    ExpectNoStep([&] { return EditNoteColour(editor, {notes[0]}); });
    // Both notes are the same red, yet the dialog for several notes starts from the default
    // colour, so OK without choosing anything resets them.
    ExpectOneStep(
        L"note_colour", [&] { return EditNoteColour(editor, notes); },
        [](DialogItems dialog) {
            EXPECT_EQ(dialog.ClientRect().width, dialog.DluToPixelsX(240));
            EXPECT_EQ(dialog.ClientRect().height, dialog.DluToPixelsY(57));
            EXPECT_EQ(dialog.Item(102).GetText(), L"Kleur:");
            EXPECT_EQ(gui::FindChildByClass(dialog, PaintedControlClass).Handle(), dialog.Item(103).Handle());
            EXPECT_EQ(GetWindowLongW(dialog.Item(104).Handle(), GWL_STYLE) & SS_TYPEMASK, SS_ETCHEDHORZ);
            Press(dialog, L"OK");
        });
    EXPECT_EQ(notes[1]->color, Color{});

    // A note without a colour of its own shows its voice's, and keeping that is no change.
    score->voiceColors[0] = Color{0, 0, 200};
    const gui::ExpectDialog user([](DialogItems dialog) {
        const RasterImage button = gui::Capture(dialog.Item(103));
        EXPECT_EQ(button.Pixel(button.Width() / 2, button.Height() / 2), (Color{0, 0, 200}));
        Press(dialog, L"OK");
    });
    EXPECT_FALSE(EditNoteColour(editor, {notes[1]}));
    // The blue on the button is only what the note inherits. Stored in the note, it would stay
    // behind when the voice's colour changes.
    EXPECT_EQ(notes[1]->color, Color{});
}

TEST_F(ColourDialogs, SeveralNotesAreRecolouredInOneStepThoughSomeKeepTheirColour) {
    const std::vector notes{&chords[0]->notes[0], &chords[1]->notes[0], &chords[2]->notes[0]};
    // Only the middle note has a colour of its own, so confirming the default changes that one and
    // leaves the other two as they were.
    notes[1]->color = {200, 0, 0};
    const int steps = editor.History().Count();
    const gui::ExpectDialog user([](DialogItems dialog) { Press(dialog, L"OK"); });
    EXPECT_TRUE(EditNoteColour(editor, notes));
    ASSERT_EQ(editor.History().Count(), steps + 1);
    EXPECT_EQ(notes[1]->color, Color{});
    // A single undo must bring back the red and leave the uncoloured notes without a colour.
    editor.UndoLastAction();
    EXPECT_EQ(notes[0]->color, Color{});
    EXPECT_EQ(notes[1]->color, (Color{200, 0, 0}));

    // Also when none of them changes.
    for (Note* note : notes) note->color = {};
    const gui::ExpectDialog again([](DialogItems dialog) { Press(dialog, L"OK"); });
    EXPECT_TRUE(EditNoteColour(editor, notes));
    // The count is again one above the start, not two: the step undone above no longer counts once
    // this one is added. Unlike a single note kept as it is, several notes give a step even when
    // no colour changes.
    ASSERT_EQ(editor.History().Count(), steps + 1);
    EXPECT_EQ(editor.History().Step(steps).Name(), L"Stel toonhoogtekleur in");
    EXPECT_EQ(notes[1]->color, Color{});
}

}  // namespace

}  // namespace varnelo
