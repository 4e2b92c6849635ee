#include "editor/undo/actions/staff_actions.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/format/score_file.h"
#include "tests/app/documents/document_fixture.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "vesk/core/user_setting.h"

namespace varnelo {
namespace {

using ScoreWindowCommands = DocumentFixture;

/// The windows that set up a score or the program open from their commands, and closing them leaves the score alone.
TEST_F(ScoreWindowCommands, OpenEachWindowAndChangeNothing) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    const std::optional<ByteBuffer> before = SerializeScore(Active().GetScore());
    constexpr std::pair<Command, const wchar_t*> Windows[] = {
        {Command::ScoreSetup, L"Partituurinstellingen"}, {Command::ScoreSetupMenuItem, L"Partituurinstellingen"},
        {Command::PrintPreview, L"Afdrukvoorbeeld"},     {Command::Options, L"Varnelo Opties"},
        {Command::MidiInputOptions, L"Varnelo Opties"},  {Command::MetronomeOptions, L"Varnelo Opties"}};
    for (const auto& [command, title] : Windows) {
        SCOPED_TRACE(WideToUtf8(title));
        // The options sheet's buttons are the system's own.
        const User user{std::wstring_view(title) == L"Varnelo Opties"
                            ? Reaction{title, [](DialogItems sheet) { gui::Click(sheet.Item(IDCANCEL)); }}
                            : Press(title, L"Annuleer")};
        window->Run(command);
    }

    window->Run(Command::VoicesAndStaves);
    gui::WaitForIdle();
    EXPECT_TRUE(gui::FindWindowByTitle(L"Stemmen en Notenbalken").IsVisible());
    window->Run(Command::VoicesAndStaves);
    gui::WaitForIdle();
    EXPECT_FALSE(gui::FindWindowByTitle(L"Stemmen en Notenbalken").Exists());

    EXPECT_EQ(SerializeScore(Active().GetScore()), before);
    EXPECT_FALSE(Active().View().IsModified());

    const size_t tabs = TabCount();
    const User user{Press(L"Partituurwizard", L"Annuleer")};
    window->Run(Command::NewScore);
    EXPECT_EQ(TabCount(), tabs) << "a cancelled wizard makes no score";
}

// A setting may keep the toolbox pane away, until a tool that lives in it is chosen; then the setting is cleared.
TEST_F(ScoreWindowCommands, HiddenToolboxesComeBackForTheirTools) {
    constexpr UserSetting<bool> Hidden{L"HideToolboxes", false};
    ASSERT_TRUE(Hidden.Write(true));
    Restart();
    Open(WriteSong(L"lied.vnl", L"Lied"));
    const auto scoreWidth = [&] {
        gui::WaitForIdle();
        return NativeWindow(Active().View().GetWindow()).ClientRect().width;
    };
    const int without = scoreWidth();
    window->Run(CommandAt(Command::FirstFretboardStrings, 2));
    EXPECT_LT(scoreWidth(), without);
    EXPECT_FALSE(Hidden.Read());
}

// The kit dialog runs over the voices and staves window; the main window, where an undo could take its staff away,
// takes no input meanwhile, and both windows take it again afterwards.
TEST_F(ScoreWindowCommands, TheKitDialogHoldsTheMainWindowStill) {
    const std::unique_ptr<Score> score = MakeScore(1, 2);
    AddStaff(*score, StaffType::Percussion);
    Layout(*score);
    ASSERT_TRUE(WriteScoreFile(*score, folder.Path(L"slagwerk.vnl")));
    Open(folder.Path(L"slagwerk.vnl"));
    window->Run(Command::VoicesAndStaves);
    gui::WaitForIdle();
    const NativeWindow frame(GetAncestor(window->Handle(), GA_ROOT));
    const DialogItems voices = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    const TreeView tree(gui::FindChildByClass(voices, WC_TREEVIEWW));
    tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0)));
    gui::WaitForIdle();
    constexpr int EditButton = 10023;
    ASSERT_TRUE(voices.Item(EditButton).IsEnabled());

    bool heldStill = false;
    {
        const gui::ExpectDialog kit(L"Bewerk Slaginstrumenten", [&](DialogItems dialog) {
            heldStill = !frame.IsEnabled() && !voices.IsEnabled();
            gui::Click(dialog.Item(IDCANCEL));
        });
        gui::Click(voices.Item(EditButton));
        gui::WaitForIdle();
    }
    EXPECT_TRUE(heldStill);
    EXPECT_TRUE(frame.IsEnabled());
    EXPECT_TRUE(voices.IsEnabled());
    EXPECT_EQ(GetActiveWindow(), voices.Handle()) << "the window that opened the dialog is active again";
    window->Run(Command::VoicesAndStaves);
}

// Keys typed in the voices window are its own: Enter leaves it open, F2 and Delete act on its tree rather than as the
// main window's shortcuts, and Escape closes it.
TEST_F(ScoreWindowCommands, TheVoicesWindowKeepsItsKeysAndClosesOnEscape) {
    Open(WriteSong(L"duo.vnl", L"Duo"));
    Score& score = Active().GetScore();
    ASSERT_TRUE(Active().View().ExecuteAction(NewInsertStaffAction(score, score.parts[0], 1, StaffType::Standard)));
    window->Run(Command::VoicesAndStaves);
    gui::WaitForIdle();
    const DialogItems voices = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    const TreeView tree(gui::FindChildByClass(voices, WC_TREEVIEWW));
    tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0)));
    gui::Activate(voices);
    SetFocus(tree);
    gui::WaitForIdle();

    gui::PressKey(VK_RETURN);
    EXPECT_TRUE(voices.IsVisible()) << "Enter does not close the window";
    gui::PressKey(VK_F2);
    EXPECT_TRUE(NativeWindow(reinterpret_cast<HWND>(tree.Send(TVM_GETEDITCONTROL))).Exists())
        << "F2 edits the selected staff's name";
    gui::PressKey(VK_ESCAPE);
    EXPECT_TRUE(voices.IsVisible()) << "the first Escape only ends the edit";
    ASSERT_EQ(score.StaffCount(), 2);
    gui::PressKey(VK_DELETE);
    EXPECT_EQ(score.StaffCount(), 1) << "Delete removes the selected staff";
    gui::PressKey(VK_ESCAPE);
    EXPECT_FALSE(gui::FindWindowByTitle(L"Stemmen en Notenbalken").Exists());
}

// Asking for the score setup while it is open brings the open sheet forward; no second one opens.
TEST_F(ScoreWindowCommands, AskingForTheOpenScoreSetupBringsItForward) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    const NativeWindow frame(GetAncestor(window->Handle(), GA_ROOT));
    bool forward = false;
    const User user{{L"Partituurinstellingen", [&](DialogItems sheet) {
                         SetActiveWindow(frame.Handle());
                         Active().View().Windows().ShowScoreSetup();
                         forward = GetActiveWindow() == sheet.Handle();
                         gui::Click(gui::FindChild(sheet, L"Annuleer"));
                     }}};
    window->Run(Command::ScoreSetup);
    EXPECT_TRUE(forward);
}

// Escape closes the sheet in front and nothing else: the score behind it keeps its tool.
TEST_F(ScoreWindowCommands, EscapeClosesTheActiveScoreSetup) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    window->SelectTool(Tool::EighthNote);
    bool closed = false;
    const User user{{L"Partituurinstellingen", [&](DialogItems sheet) {
                         gui::Activate(sheet);
                         // As the frame's loop hands it on while the sheet is in front.
                         const MSG escape{GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1};
                         closed = window->FilterMessage(escape) && !sheet.IsVisible();
                         if (!closed) gui::Click(gui::FindChild(sheet, L"Annuleer"));
                     }}};
    window->Run(Command::ScoreSetup);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Active().View().CurrentTool(), Tool::EighthNote);
}

// The score setup's command closes the sheet that it opened.
TEST_F(ScoreWindowCommands, TheScoreSetupCommandClosesTheOpenSheet) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    for (const Command command : {Command::ScoreSetup, Command::ScoreSetupMenuItem}) {
        bool closed = false;
        const User user{{L"Partituurinstellingen", [&](DialogItems sheet) {
                             window->Run(command);
                             closed = !sheet.IsVisible();
                             if (!closed) gui::Click(gui::FindChild(sheet, L"Annuleer"));
                         }}};
        window->Run(command);
        EXPECT_TRUE(closed) << static_cast<int>(command);
    }
}

}  // namespace
}  // namespace varnelo
