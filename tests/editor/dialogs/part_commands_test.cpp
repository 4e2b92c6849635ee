/*
 * Runs the commands that add, delete, rename, move and hide voices and staves directly on a
 * ScoreEditor, over a small score built for each test. A command is judged by three things: what
 * the RecordingHost was told, which steps the undo history gained, and what the score holds
 * afterwards. The score is laid out before the first command. Entries of the parts tree are made
 * of raw pointers into the score, so the tests build them from the current addresses wherever an
 * earlier command may have changed the parts or staves.
 */
#include <gtest/gtest.h>

#include <functional>

#include "editor/dialogs/staves/part_commands.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/format/score_file.h"
#include "tests/fixtures/editor/undo/recording_host.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "tests/fixtures/vesk/window/gui_driver.h"

namespace varnelo {
namespace {

TEST(PartCommands, RefreshTheScoreSetupWhenTheScoreGainsOrLosesItsSecondStaff) {
    const std::unique_ptr<Score> score = MakeScore(1, 2);
    Layout(*score);
    RecordingHost host;
    ScoreEditor editor(*score, host);
    gui::TestWindow owner;
    // The entry is built from the part's current address at the moment of use. Adding and deleting
    // voices shifts the list of parts, so an entry kept from before could point at another part or
    // at none.
    const auto part = [&](int index) { return PartsTreeEntry{&score->parts[index]}; };

    // The count of staves runs 1, 2, 3, 2, 1, 2, 3 through this test. The setup is refreshed only
    // where the step is between 1 and 2, in either direction, which gives the totals 1, 1, 1, 2, 3
    // and 3.
    AddVoice(owner.Handle(), editor, StaffType::Standard);
    EXPECT_EQ(host.setupRefreshes, 1) << "the second staff";
    AddVoice(owner.Handle(), editor, StaffType::Tablature);
    EXPECT_EQ(host.setupRefreshes, 1) << "a third staff";
    DeleteVoiceOrStaff(editor, part(2));
    EXPECT_EQ(host.setupRefreshes, 1) << "back to two staves";
    DeleteVoiceOrStaff(editor, part(1));
    EXPECT_EQ(score->StaffCount(), 1);
    EXPECT_EQ(host.setupRefreshes, 2) << "back to one";
    AddStaff(owner.Handle(), editor, part(0), StaffType::Standard);
    EXPECT_EQ(host.setupRefreshes, 3) << "a second staff in the same part";
    AddStaff(owner.Handle(), editor, part(0), StaffType::Standard);
    EXPECT_EQ(host.setupRefreshes, 3);
    EXPECT_TRUE(IsConsistent(*score));
}

TEST(PartCommands, APageWithoutRoomRefusesEveryAdditionAndOffersThePageSettings) {
    const std::unique_ptr<Score> score = MakeScore(2, 2);
    // The height has to be lowered before the layout pass, so that the pass and the commands work
    // from the same page, one that has no room for another staff.
    score->pageHeight = 40;
    Layout(*score);
    RecordingHost host;
    ScoreEditor editor(*score, host);
    gui::TestWindow owner;
    // One entry can serve the whole test here, because each addition is refused and the parts and
    // staves stay where they are.
    const PartsTreeEntry staff{&score->parts[0], score->parts[0].staves[0]};
    const ByteBuffer before = SerializeScore(*score).value();

    const struct {
        const wchar_t* button;
        std::function<void()> add;
    } additions[] = {
        {L"Pagina-instellingen", [&] { AddVoice(owner.Handle(), editor, StaffType::Standard); }},
        {L"Annuleer", [&] { AddStaff(owner.Handle(), editor, staff, StaffType::Tablature); }},
        {L"Pagina-instellingen", [&] { AddLinkedStaff(owner.Handle(), editor, staff, StaffType::Standard); }},
    };
    int shown = 0;
    for (const auto& addition : additions) {
        SCOPED_TRACE(WideToUtf8(addition.button));
        bool explained = false;
        // The answer to the box is prepared before the command runs, since the command comes back
        // only after the box is closed.
        const gui::ExpectDialog user(L"Onvoldoende paginaruimte", [&](DialogItems dialog) {
            explained = gui::FindChild(dialog,
                                       L"Onvoldoende ruimte op de pagina om een ander partituurstem erin te passen. "
                                       L"Vergroot de paginagrootte.")
                            .Exists();
            gui::Click(gui::FindChild(dialog, addition.button));
        });
        addition.add();
        EXPECT_TRUE(explained);
        // The first letter tells the two buttons apart: "Pagina-instellingen" opens the page
        // settings and "Annuleer" does not. Over the three additions the expected count is
        // therefore 1, 1 and 2.
        if (addition.button[0] == L'P') ++shown;
        EXPECT_EQ(host.setupShown, shown);
        // An index of -1 means that no step has been done, so a refusal leaves neither an empty
        // step nor one already undone.
        EXPECT_EQ(editor.History().CurrentIndex(), -1);
        EXPECT_TRUE(SerializeScore(*score).value() == before);
    }
}

/// Counts how often the score is made ready for a dialog's change: its selection cleared, playback stopped.
class ResettingEditor : public ScoreEditor {
public:
    using ScoreEditor::ScoreEditor;
    void ResetForDialog() override {
        ++resets;
        // The base class still does the real reset. Without this call the commands would run on a
        // score in another state than they have in the program.
        ScoreEditor::ResetForDialog();
    }
    int resets = 0;
};

// A change to the structure, or a staff's name, clears the score's selection first; a linked staff and a part's name
// leave it.
TEST(PartCommands, ResetTheScoreOnlyForTheChangesThatAskForIt) {
    const std::unique_ptr<Score> score = MakeScore(2, 2);
    Layout(*score);
    RecordingHost host;
    ResettingEditor editor(*score, host);
    gui::TestWindow owner;
    const auto staff = [&] { return PartsTreeEntry{&score->parts[0], score->parts[0].staves[0]}; };
    // The cases run in this order on one score, and each builds on the one before. The move comes
    // last because it brings the second part to the front, where the checks after the loop look
    // for the new name.
    const struct {
        const wchar_t* undoName;
        bool resets;
        std::function<void()> run;
    } cases[] = {
        {L"Voeg Notenbalk in", true, [&] { AddStaff(owner.Handle(), editor, staff(), StaffType::Standard); }},
        {L"Voeg gekoppelde notenbalk in", false,
         [&] { AddLinkedStaff(owner.Handle(), editor, staff(), StaffType::Tablature); }},
        {L"Stel Notenbalknaam in", true, [&] { RenameVoiceOrStaff(editor, staff(), L"Rechts"); }},
        {L"Stel Stemnaam in", false, [&] { RenameVoiceOrStaff(editor, {&score->parts[1]}, L"Cello \\\\ Vc. "); }},
        {L"Verplaats Stem", true, [&] { MoveVoiceOrStaff(editor, {&score->parts[1]}, -1); }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(WideToUtf8(each.undoName));
        const int before = editor.resets;
        each.run();
        EXPECT_EQ(editor.resets - before, each.resets ? 1 : 0);
        // This stops the test before Step is asked for the index -1, should a command have made no
        // step.
        ASSERT_GE(editor.History().CurrentIndex(), 0);
        EXPECT_EQ(editor.History().Step(editor.History().CurrentIndex()).Name(), each.undoName);
    }
    // The text given holds two backslashes and splits at the last one. Before it stands "Cello \",
    // which becomes the name, and after it " Vc. ", which loses its spaces and becomes the short
    // name.
    EXPECT_EQ(score->parts[0].name, L"Cello \\");
    EXPECT_EQ(score->parts[0].shortName, L"Vc.");
    EXPECT_TRUE(IsConsistent(*score));
}

TEST(PartCommands, TheLastShownVoiceStaysShown) {
    const std::unique_ptr<Score> score = MakeScore(2, 2);
    Layout(*score);
    RecordingHost host;
    ScoreEditor editor(*score, host);

    ToggleVoiceShown(editor, score->parts[1]);
    EXPECT_FALSE(score->parts[1].visible);
    EXPECT_EQ(editor.History().CurrentIndex(), 0) << "one step";
    ToggleVoiceShown(editor, score->parts[0]);
    EXPECT_TRUE(score->parts[0].visible) << "the only voice left shown";
    // The index is still that of the first toggle, so a refused toggle adds no step that the user
    // would have to undo.
    EXPECT_EQ(editor.History().CurrentIndex(), 0);
    ToggleVoiceShown(editor, score->parts[1]);
    EXPECT_TRUE(score->parts[1].visible);
}

}  // namespace
}  // namespace varnelo
