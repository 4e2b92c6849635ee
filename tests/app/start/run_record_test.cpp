#include "app/start/run_record.h"

#include <gtest/gtest.h>

#include "app/services/optional_services.h"
#include "vesk/core/features.h"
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

}  // namespace
}  // namespace varnelo
