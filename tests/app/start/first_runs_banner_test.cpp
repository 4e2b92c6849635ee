/*
 * Checks which tip banner a new window shows for a stored run count. The test writes the count to
 * the settings, restarts the window and compares the banner with a table, first with a web host
 * set and then without one. The suite, host and feature overrides are scoped objects that stay in
 * force across the restarts.
 */
#include "app/services/optional_services.h"
#include "tests/app/documents/document_fixture.h"
#include "vesk/core/features.h"
#include "vesk/core/settings.h"
#include "vesk/install/maker_servers.h"

namespace varnelo {
namespace {

class AvailableSuite final : public ProgramSuite {
public:
    bool IsAvailable() const override { return true; }
};

class FirstRunsBanner : public DocumentFixture {};

// Of the banners that a run may show, the last that applies is the one seen.
TEST_F(FirstRunsBanner, ShowsTheLastOfThoseThatApplyToTheRun) {
    const WideString tutorial = L"Bezoek onze tutorialpagina voor tips.";
    const WideString transcribe = L"Wilt u liedjes, composities of improvisaties transcriberen?";
    const WideString tuner = L"Om een eenvoudige instrumententuner te gebruiken";
    const WideString metronome = L"Houd een vaste maat met Beatmark Metronoomsoftware";
    const std::pair<int, WideString> cases[] = {
        {0, L""},        {3, tutorial}, {7, tutorial}, {10, tutorial},    {14, transcribe},
        {15, metronome}, {20, tuner},   {21, L""},     {28, transcribe},  {56, transcribe},
        {70, tuner},     {100, tuner},  {105, L""},    {112, transcribe}, {110, L""},
    };
    AvailableSuite suite;
    // Declared after the suite, so that it ends before the suite is destroyed.
    const ScopedService<ProgramSuite> scopedSuite(suite);
    const ScopedMakerHosts hosts({.web = L"web.test"});
    const ScopedFeatures features(FeatureChoices::AllOff());
    for (const auto& [run, message] : cases) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(WriteSettingInt(sections::Settings, L"Runs", run));
        Restart();
        const TipBanner& banner = window->Banner();
        // A hidden banner counts as an empty message, so L"" in the table means no banner,
        // whatever text a hidden one may hold.
        EXPECT_EQ(banner.IsShown() ? banner.Message() : WideString(), message);
    }

    // Without the web site the tutorial does not apply, so what it would have replaced stays.
    const ScopedMakerHosts noSite(MakerHosts{});
    // Run 7 is in both tables: the tutorial with a host, the transcription tip without one. Run 3
    // has nothing beneath the tutorial, so no banner shows.
    for (const auto& [run, message] : {std::pair{5, metronome}, {7, transcribe}, {3, WideString()}}) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(WriteSettingInt(sections::Settings, L"Runs", run));
        Restart();
        const TipBanner& banner = window->Banner();
        EXPECT_EQ(banner.IsShown() ? banner.Message() : WideString(), message);
    }
}

}  // namespace
}  // namespace varnelo
