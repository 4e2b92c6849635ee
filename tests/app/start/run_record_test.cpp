#include "app/start/run_record.h"

#include <gtest/gtest.h>

#include "app/services/optional_services.h"
#include "tests/app/documents/document_fixture.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/features.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/install/related_programs.h"

namespace varnelo {
namespace {

/// A suite whose missing programs the test decides; the offer's dialog itself is not reached here.
class CountingSuite final : public ProgramSuite {
public:
    int missing = 0;
    mutable int asked = 0;
    int CountMissingRelatedPrograms() const override {
        ++asked;
        return missing;
    }
};

/// The ends of a run count up to four; only the fourth asks whether anything could be offered, and an answered offer
/// (-1) is never counted again.
TEST(RunRecord, TheExtrasAreConsideredOnlyAtTheFourthEndOfARunAndNeverAfterAnAnswer) {
    CountingSuite suite;
    const ScopedService<ProgramSuite> scoped(suite);
    const ScopedFeatures features(FeatureChoices::AllOn());
    const struct { int stored, after, asked; } cases[] = {{0, 1, 0}, {2, 3, 0}, {3, 4, 1}, {4, 4, 0}, {-1, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteRelatedRuns(c.stored);
        suite.asked = 0;
        OfferRelatedPrograms(nullptr);
        EXPECT_EQ(ReadRelatedRuns(), c.after);
        EXPECT_EQ(suite.asked, c.asked);
    }
}

/// While the question is open the program is still running: an installer finds it by its hidden window, and closing
/// that window, as an installer does, ends the question without an answer.
TEST(RunRecord, TheRatingQuestionCanBeFoundAndClosedByAnInstaller) {
    const ScopedMakerHosts hosts({.olderWeb = L"127.0.0.1"});
    bool found = false;
    gui::ExpectDialog question(L"Varnelo Beoordelen", [&](DialogItems dialog) {
        const HWND chain = FindWindowW(InstanceChainClass, ProductName);
        found = chain != nullptr;
        PostMessageW(chain, WM_CLOSE, 0, 0);
        // The dialog ends as soon as the system loop is back; until then it is hidden.
        EXPECT_TRUE(gui::WaitUntil([&] { return !IsWindowVisible(dialog.Handle()); }, std::chrono::seconds(5)));
    });
    RunRecord::AskForRating();
    EXPECT_TRUE(found);
    EXPECT_EQ(FindWindowW(InstanceChainClass, ProductName), nullptr);
}

/// The end of a run counts the day once: a day that already counted, by the stored day, leaves both values as they
/// were; any other day, or none stored, adds one and stores when.
class DaysUsedTest : public DocumentFixture {};

TEST_F(DaysUsedTest, EachDayOfUseIsCountedOnce) {
    const SettingsKey settings = SettingsKey::User(sections::Settings);
    const TimeValue now = CurrentTime();
    const struct {
        TimeValue stored;
        bool counted;
    } cases[] = {{0, true}, {now - 2 * SecondsPerDay, true}, {now, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(settings.WriteInt(L"DayFirstRunDate", c.stored));
        ASSERT_TRUE(settings.WriteInt(L"DaysUsedProgram", 5));
        Restart();  // The window goes, which ends the run.
        EXPECT_EQ(settings.ReadInt(L"DaysUsedProgram"), c.counted ? 6 : 5);
        const TimeValue day = settings.ReadInt64(L"DayFirstRunDate");
        if (c.counted) {
            EXPECT_EQ(FormatDateText(day), FormatDateText(CurrentTime()));
        } else {
            EXPECT_EQ(day, c.stored);
        }
    }
}

}  // namespace
}  // namespace varnelo
