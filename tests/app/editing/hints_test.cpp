#include "app/editing/hints.h"
#include "app/frame/notices.h"
#include "tests/app/documents/document_fixture.h"
#include "vesk/core/features.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

constexpr wchar_t StemHint[] = L"Gebruik de sneltoets 'X' om de stengel van geselecteerde noten te wijzigen.";
constexpr wchar_t UpDownHint[] =
    L"Gebruik de pijltoetsen omhoog of omlaag om de halve toon van de geselecteerde toonhoogte te wijzigen.";

class Hinting : public DocumentFixture {
protected:
    /// The banner's text after the hint was asked for, empty when none showed.
    WideString Shown(Hint hint) {
        window->GetNotices().HideBanner();
        window->GetHints().ShowHint(hint);
        return window->Banner().IsShown() ? window->Banner().Message() : WideString();
    }
};

// The counts are the machine's: they live in the settings, and deleting them starts the hints again.
TEST_F(Hinting, TheStemHintShowsThreeTimesAndTheUpDownHintOnceUntilTheirSettingsAreDeleted) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    EXPECT_EQ(Shown(Hint::StemShortcut), L"") << "only where its variant is on";
    EXPECT_EQ(ReadSettingInt(sections::Settings, L"NoteRangeSelectionCount", 0), 0);

    const ScopedFeatures features(FeatureChoices::Only({Feature::Stemshortcutinfo}));
    for (int round = 0; round < 2; ++round) {
        for (int time = 1; time <= 3; ++time) {
            EXPECT_EQ(Shown(Hint::StemShortcut), StemHint) << round << ' ' << time;
            EXPECT_EQ(ReadSettingInt(sections::Settings, L"NoteRangeSelectionCount", 0), time);
        }
        EXPECT_EQ(Shown(Hint::StemShortcut), L"");
        EXPECT_EQ(ReadSettingInt(sections::Settings, L"NoteRangeSelectionCount", 0), 3);

        EXPECT_EQ(Shown(Hint::UpDownKeys), UpDownHint) << round;
        EXPECT_EQ(ReadSettingString(sections::Settings, L"ShowUpDownKeyInfobar"), L"1");
        // Its own button closes it; the next tool leaves it be.
        ASSERT_EQ(window->Banner().Regions().size(), 2u);
        window->GetNotices().HideBannerUnlessHeld();
        EXPECT_TRUE(window->Banner().IsShown());
        window->Run(Command::CloseUpDownHint);
        EXPECT_FALSE(window->Banner().IsShown());
        EXPECT_EQ(Shown(Hint::UpDownKeys), L"");

        ASSERT_TRUE(DeleteSetting(sections::Settings, L"NoteRangeSelectionCount"));
        ASSERT_TRUE(DeleteSetting(sections::Settings, L"ShowUpDownKeyInfobar"));
    }
}

}  // namespace
}  // namespace varnelo
