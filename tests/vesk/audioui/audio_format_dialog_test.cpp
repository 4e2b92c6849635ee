/*
 * Plays the user in the raw and VOX format questions and checks what comes back in the caller's
 * record and in the stored settings. Each test sets up the expected dialog with a lambda that
 * works its controls, then calls the question, which returns once the lambda has closed the dialog
 * with OK or Cancel. The results are checked after that inner scope ends.
 */
#include "vesk/audioui/audio_format_questions.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/window/common_controls.h"

namespace vesk {
namespace {

// Control ids in the dialog under test; the lookups below depend on these numbers agreeing with
// it.
enum Id { CodecId = 101, RateId = 103, ChannelsId = 105, ResetId = 108 };

AudioFormatSettings Settings(int codec, int rate, int channels) {
    AudioFormatSettings settings;
    settings.codec = codec;
    settings.sampleRate = rate;
    settings.channels = static_cast<uint8_t>(channels);
    return settings;
}

TEST(AudioFormatDialog, ShowsTheRecordAndStoresWhatTheUserChose) {
    AudioFormatSettings settings = Settings(7, 22'050, 2);
    bool accepted = false;
    {
        // This must exist before the question is asked, because the lambda has to answer while
        // that call is still waiting.
        gui::ExpectDialog user(L"RAW Encoder-opties", [](DialogItems dialog) {
            gui::Screenshot(dialog, L"audio_format");
            EXPECT_EQ(gui::FindLayoutFaults(dialog), StringList());
            // One pixel of slack absorbs rounding when dialog units become pixels.
            EXPECT_NEAR(dialog.ClientRect().width, dialog.DluToPixelsX(280), 1);
            EXPECT_NEAR(dialog.ClientRect().height, dialog.DluToPixelsY(85), 1);
            EXPECT_NEAR(dialog.GetDlgItemRect(ResetId).width, dialog.DluToPixelsX(80), 1);
            EXPECT_NEAR(dialog.GetDlgItemRect(ResetId).height, dialog.DluToPixelsY(14), 1);
            EXPECT_EQ(dialog.Combo(CodecId).SelectedText(), L"32 bit float (Intel Endian)");
            EXPECT_EQ(dialog.Combo(RateId).GetText(), L"22050 Hz");
            EXPECT_EQ(dialog.Combo(ChannelsId).SelectedText(), L"Stereo");
            // The codec's list position is its stored number, but the channel list's is not: item
            // 3 comes back as 6 channels.
            gui::Choose(dialog.Item(CodecId), 6);
            gui::Choose(dialog.Item(ChannelsId), 3);
            const NativeWindow rateEdit = gui::FindChildByClass(dialog.Item(RateId), WC_EDITW);
            // A refused rate leaves the dialog open after OK, so the next one can be typed into
            // the same field.
            for (const std::wstring_view refused : {L"5999", L"196001"}) {
                gui::ReplaceText(rateEdit, refused);
                gui::Click(dialog.Item(IDOK));
                EXPECT_TRUE(IsWindow(dialog)) << WideToUtf8(refused);
            }
            gui::ReplaceText(rateEdit, L"8000");
            gui::Click(dialog.Item(IDOK));
        });
        accepted = AskRawFormat(settings, nullptr);
    }
    EXPECT_TRUE(accepted);
    EXPECT_EQ(settings.codec, 6);
    EXPECT_EQ(settings.sampleRate, 8000);
    EXPECT_FALSE(settings.matchSourceSampleRate);
    EXPECT_EQ(settings.channels, 6);
    // The arguments 44'100 and 3 differ from the chosen 8000 and 6, so merely getting them back
    // would fail.
    const AudioFormatSettings stored = ReadAudioFormatSettings(RawAudioSection, 44'100, 3);
    EXPECT_EQ(stored.codec, 6);
    EXPECT_EQ(stored.sampleRate, 8000);
    EXPECT_EQ(stored.channels, 6);
}

TEST(AudioFormatDialog, AnUnlistedChannelCountIsStereoAndTheDefaultsMatchTheSource) {
    // Four channels has no entry in the list, so Stereo is shown, and a plain OK then writes 2
    // into the record.
    AudioFormatSettings settings = Settings(1, 8000, 4);
    {
        gui::ExpectDialog user(L"RAW Encoder-opties", [](DialogItems dialog) {
            EXPECT_EQ(dialog.Combo(ChannelsId).SelectedText(), L"Stereo");
            gui::Click(dialog.Item(IDOK));
        });
        EXPECT_TRUE(AskRawFormat(settings, nullptr));
    }
    EXPECT_EQ(settings.channels, 2);
    {
        gui::ExpectDialog user(L"RAW Encoder-opties", [](DialogItems dialog) {
            // Reset only changes the controls; OK is still needed to carry the defaults into the
            // record.
            gui::Click(dialog.Item(ResetId));
            gui::Click(dialog.Item(IDOK));
        });
        EXPECT_TRUE(AskRawFormat(settings, nullptr));
    }
    EXPECT_EQ(settings.codec, 3);
    EXPECT_TRUE(settings.matchSourceSampleRate);
    EXPECT_TRUE(settings.matchSourceChannels);
}

TEST(AudioFormatDialog, TheVoxVariantHasItsOwnTitleAndDefaultsAndCancelStoresNothing) {
    AudioFormatSettings settings = Settings(3, 11'025, 1);
    {
        gui::ExpectDialog user(L"VOX Encoder-opties", [](DialogItems dialog) {
            gui::Click(dialog.Item(ResetId));
            EXPECT_EQ(dialog.Combo(CodecId).GetSel(), 0);
            EXPECT_EQ(dialog.Combo(ChannelsId).SelectedText(), L"Stereo");
            gui::Click(dialog.Item(IDCANCEL));
        });
        EXPECT_FALSE(AskVoxFormat(settings, nullptr));
    }
    // Reset had already moved the list to item 0, so a codec still at 3 shows that Cancel left the
    // record alone.
    EXPECT_EQ(settings.codec, 3);
    EXPECT_EQ(ReadAudioFormatSettings(VoxAudioSection, 8000, 0).codec, 0);
}

}  // namespace
}  // namespace vesk
