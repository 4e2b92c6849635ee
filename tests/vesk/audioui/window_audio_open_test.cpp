#include "vesk/audioui/window_audio_open.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/window/gui_driver.h"

namespace vesk {
namespace {

TEST(WindowAudioOpen, AsksTheFormatOfAHeaderlessFileAndThenTellsNothingMore) {
    const TempFolder folder;
    const WideString path = folder.Write(L"a.raw", std::string_view("\1\2\3\4", 4));
    bool mayInteract = true;
    WindowAudioOpenContext context(&mayInteract, nullptr);
    SoundStreamRef stream;
    {
        gui::ExpectDialog user(L"RAW Encoder-opties", [](DialogItems dialog) {
            gui::Choose(dialog.Item(101), 4);  // Unsigned 8-bit: one frame a byte.
            gui::Choose(dialog.Item(105), 1);
            gui::Click(dialog.Item(IDOK));
        });
        ASSERT_EQ(OpenAudioFile(path, stream, context), TaskResult::Done);
    }
    EXPECT_EQ(stream->GetLength(), 4);
    EXPECT_FALSE(mayInteract);
    // No message box comes for a failure now: the question was the open's one interaction.
    EXPECT_EQ(OpenAudioFile(folder.Path(L"missing.au"), stream, context), TaskResult::Failed);
}

TEST(WindowAudioOpen, ShowsOneErrorBox) {
    const TempFolder folder;
    bool mayInteract = true;
    WindowAudioOpenContext context(&mayInteract, nullptr);
    SoundStreamRef stream;
    const WideString path = folder.Write(L"a.aiff", std::string_view("FORM"));
    {
        // A second box would wait for an answer that never comes.
        gui::ExpectDialog user([&](DialogItems dialog) {
            EXPECT_TRUE(gui::FindChild(dialog, L"Kan bestand \"" + path + L"\" niet openen omdat het corrupt is."));
            gui::PressButton(dialog.Item(IDOK));
        });
        EXPECT_EQ(OpenAudioFile(path, stream, context), TaskResult::Failed);
    }
    EXPECT_FALSE(mayInteract);
}

}  // namespace
}  // namespace vesk
