/*
 * Opens the tuning dialog with a script in place of the user and checks its labels, its pitch
 * names and three refusals: a string count out of range, an OK with nothing changed and a preset
 * name that is taken. The script is set up first; RunTuningDialog at the end sets it going and
 * hands back the result.
 */
#include "editor/dialogs/staves/tuning_dialog.h"

#include "score/model/instruments/tuning_presets.h"
#include "tests/editor/dialogs/object_dialog_test.h"

namespace varnelo {
namespace {

using namespace std::chrono_literals;

// Open strings as MIDI pitches, lowest first. The last is 61, a black key, because a white one
// would read the same with sharps and with flats.
constexpr uint8_t GuitarWithAHighCSharp[] = {40, 45, 50, 55, 59, 61};

TEST(TuningDialog, RefusesWhatCannotBeKeptAndNamesPitchesBothWays) {
    const Tuning tuning(25, 0, GuitarWithAHighCSharp, 19);
    const WideString builtInName = TuningPresets::BuiltIn().front().name;
    const gui::ExpectDialog user([&](DialogItems dialog) {
        for (const auto& [id, text] : {std::pair{10003, L"Aantal Snaren:"},
                                       {10006, L"Aantal Toetsen:"},
                                       {10009, L"Wijziging:"},
                                       {10010, L"Toon Kruis"},
                                       {10011, L"Toon Mol"}}) {
            EXPECT_EQ(dialog.GetDlgItemString(id), text) << id;
        }
        const ListView list(gui::FindChildByClass(dialog, WC_LISTVIEWW));
        EXPECT_EQ(list.GetItemText(0, 1), L"C#4") << "string 1 is the highest";
        gui::Click(gui::FindChild(dialog, L"Toon Mol"));
        EXPECT_EQ(list.GetItemText(0, 1), L"Db4");

        const NativeWindow strings = FieldAfter(dialog, L"Aantal Snaren:");
        // One above the upper limit of 12.
        gui::ReplaceText(strings, L"13");
        const WideString stringsMessage = L"Het aantal notenbalklijnen (snaren) moet van 3 tot 12 zijn";
        EXPECT_TRUE(gui::WaitUntil([&] { return BalloonText(dialog) == stringsMessage; }, 2s));
        gui::PressKey(VK_RETURN);
        EXPECT_TRUE(dialog.IsVisible());
        EXPECT_EQ(BalloonText(dialog), stringsMessage);
        // Six is the count in the array above, so the tuning is unchanged again, which the next
        // refusal needs.
        gui::ReplaceText(strings, L"6");

        // Nothing changed, so there is nothing for the preset to take over.
        gui::Click(gui::FindChild(dialog, L"Pas ook wijziging toe op de afstemmingspreset"));
        Press(dialog, L"OK");
        EXPECT_TRUE(dialog.IsVisible());
        EXPECT_EQ(BalloonText(dialog), L"De afstemmingseigenschappen worden niet gewijzigd.");

        // The name of a built-in preset is taken; giving up leaves the dialog open.
        bool offeredAnother = false;
        // Both expectations must stand before the button is pressed, as the Enter in the name box
        // brings up this one.
        const gui::ExpectDialog taken(L"Dupliceer Naam", [&](DialogItems box) {
            offeredAnother = gui::FindChild(box, L"Probeer een Andere Naam").Exists();
            Press(box, L"Annuleer");
        });
        const gui::ExpectDialog name(L"Voer Naam van Afstemmingspreset in", [&](DialogItems entry) {
            gui::ReplaceText(gui::FindChildByClass(entry, WC_EDITW), builtInName);
            gui::PressKey(VK_RETURN);
        });
        Press(dialog, L"Bewaar Preset als...");
        EXPECT_TRUE(offeredAnother);
        EXPECT_TRUE(dialog.IsVisible());
        gui::PressKey(VK_ESCAPE);
    });
    // The script ends with Escape, hence no tuning.
    EXPECT_EQ(RunTuningDialog(nullptr, tuning, true), std::nullopt);
}

}  // namespace
}  // namespace varnelo
