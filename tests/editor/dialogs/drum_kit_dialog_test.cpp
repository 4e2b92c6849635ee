/*
 * Drives the modal drum kit dialog as a user would and compares what its list shows on the way
 * with the kit that comes back. The handler given to gui::ExpectDialog does that work while
 * RunDrumKitDialog blocks, so it has to be in place before the call and has to close the dialog
 * itself. SmallKit feeds both tests: the first leaves with Escape and expects no kit, the second
 * leaves with OK and inspects the result.
 */
#include "editor/dialogs/staves/drum_kit_dialog.h"

#include "tests/editor/dialogs/object_dialog_test.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

using namespace std::chrono_literals;

// Unnumbered entries count on from the one before, so NameColumn is 2 and DefaultColumn 5; column
// 3 is not read here.
enum Column { NoteNameColumn = 1, NameColumn, PositionColumn = 4, DefaultColumn };

/// Two snares on the fourth line, the first of them its default, and a kick drum.
DrumKit SmallKit() {
    DrumKit kit;
    kit.SetNoteEntry(36, {.midiNote = 36, .name = L"Kick", .position = 1});
    kit.SetNoteEntry(38, {.midiNote = 38, .name = L"Snare", .position = 4, .isDefault = true});
    kit.SetNoteEntry(40, {.midiNote = 40, .name = L"Electric Snare", .position = 4});
    return kit;
}

TEST(DrumKitDialog, Is440By240UnitsOr48WiderWithTheNoteNamesAndCentredOnItsOwner) {
    const gui::TestWindow owner{300, 200};
    for (const auto& [features, width] :
         {std::pair{FeatureChoices::Only({}), 440}, {FeatureChoices::Only({Feature::Drumkitmidinotename}), 488}}) {
        SCOPED_TRACE(width);
        const ScopedFeatures chosen(features);
        const gui::ExpectDialog user([&](DialogItems dialog) {
            EXPECT_EQ(gui::FindLayoutFaults(dialog), StringList{});
            EXPECT_EQ(dialog.ClientRect().width, dialog.DluToPixelsX(width));
            EXPECT_EQ(dialog.ClientRect().height, dialog.DluToPixelsY(240));
            const POINT centre = dialog.ScreenRect().Centre();
            const POINT ownerCentre = owner.ScreenRect().Centre();
            // Halving an odd size can round differently for dialog and owner, hence a pixel of
            // slack.
            EXPECT_NEAR(centre.x, ownerCentre.x, 1);
            EXPECT_NEAR(centre.y, ownerCentre.y, 1);
            gui::PressKey(VK_ESCAPE);
        });
        EXPECT_FALSE(RunDrumKitDialog(owner.Handle(), SmallKit()));
    }
}

TEST(DrumKitDialog, KeepsOneDefaultPerLineAndChecksWhatIsTyped) {
    const ScopedFeatures features(FeatureChoices::Only({Feature::Drumkitmidinotename}));
    const gui::ExpectDialog user([](DialogItems dialog) {
        CheckLooks(dialog, L"drum_kit_note_names");
        const ListView list(gui::FindChildByClass(dialog, WC_LISTVIEWW));
        const NativeWindow name = FieldAfter(dialog, L"Instrumentnaam:");
        const NativeWindow position = FieldAfter(dialog, L"Notenbalkpositie:");
        const auto select = [&](int note) {
            // Rows are MIDI note numbers: row 60 reads C4 and row 61 C#4/Db4, so a note serves as
            // its own index.
            list.SelectOnly(note);
            gui::WaitForIdle();
        };
        // Each label carries the id just below its field's.
        for (const auto& [id, label] :
             {std::pair{10001, L"Instrumentnaam:"}, {10003, L"Nootkop:"}, {10005, L"Notenbalkpositie:"}}) {
            EXPECT_EQ(dialog.GetDlgItemString(id), label) << id;
        }
        EXPECT_EQ(list.GetItemText(61, NoteNameColumn), L"C#4/Db4");
        EXPECT_EQ(list.GetItemText(60, NoteNameColumn), L"C4");

        // The standard names are those of notes 27 to 87.
        for (const auto& [note, restores] : {std::pair{26, false}, {27, true}, {87, true}, {88, false}}) {
            select(note);
            EXPECT_EQ(gui::FindChild(dialog, L"Herstel").IsEnabled(), restores) << note;
        }

        select(40);
        gui::Click(gui::FindChild(dialog, L"Stel als Standaard in"));
        EXPECT_EQ(list.GetItemText(40, DefaultColumn), L"Ja");
        EXPECT_EQ(list.GetItemText(38, DefaultColumn), L"");
        gui::ReplaceText(position, L"6");
        EXPECT_EQ(list.GetItemText(40, PositionColumn), L"6");
        EXPECT_EQ(list.GetItemText(40, DefaultColumn), L"") << "the default of the line it left";

        // The 1 of 13 is a valid position by itself and passes through the field first; the value
        // still has to end at 12, the top of the range.
        gui::ReplaceText(position, L"13");
        EXPECT_EQ(BalloonText(dialog), L"") << "not before a pause";
        EXPECT_TRUE(gui::WaitUntil([&] { return !BalloonText(dialog).empty(); }, 2s));
        EXPECT_EQ(BalloonText(dialog), L"De notenbalkpositie moet tussen -4 en 12 liggen");
        EXPECT_EQ(position.GetText(), L"12") << "the nearer end, not the 1 typed on the way";
        EXPECT_EQ(list.GetItemText(40, PositionColumn), L"12");
        gui::ReplaceText(position, L"x");
        EXPECT_TRUE(gui::WaitUntil([&] { return position.GetText() == L"12"; }, 2s)) << "what is no number goes back";

        select(36);
        // An emptied name undefines the note: there is nothing left to clear and no head to
        // choose, and entry 36 comes back undefined.
        gui::ReplaceText(name, L"");
        EXPECT_FALSE(gui::FindChild(dialog, L"Wis").IsEnabled());
        EXPECT_FALSE(FieldAfter(dialog, L"Nootkop:").IsEnabled());
        EXPECT_EQ(list.GetItemText(36, NameColumn), L"");
        Press(dialog, L"OK");
    });
    DrumKit edited = SmallKit();
    // The kit goes in with a custom id, so the NoId that comes back shows the dialog dropped it
    // while keeping the name.
    edited.id = DrumKit::FirstCustomId;
    edited.SetName(L"Studio");
    const auto kit = RunDrumKitDialog(nullptr, edited);
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->id, DrumKit::NoId) << "a new kit, which the caller places";
    EXPECT_EQ(kit->name, L"Studio");
    EXPECT_EQ(kit->GetNoteEntry(40).position, 12);
    EXPECT_FALSE(kit->GetNoteEntry(40).isDefault || kit->GetNoteEntry(38).isDefault);
    EXPECT_FALSE(kit->GetNoteEntry(36).IsDefined());
}

}  // namespace
}  // namespace varnelo
