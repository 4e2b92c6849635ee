#include "score/format/score_file.h"
#include "tests/app/documents/document_fixture.h"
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
        const User user{Press(title, L"Annuleer")};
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

}  // namespace
}  // namespace varnelo
