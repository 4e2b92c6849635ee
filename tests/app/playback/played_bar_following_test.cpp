/*
 * Runs a table of played bars through one laid-out score and checks, for each, whether the view
 * should follow, given the bar it followed last.
 */
#include <gtest/gtest.h>

#include "app/playback/played_bar_following.h"
#include "tests/fixtures/score/model/score_builder.h"

namespace varnelo {
namespace {

TEST(PlayedBarFollowing, FollowsPlaybackOnButNotBackUnlessAPageBreakLiesThere) {
    // Four bars to a line; bar 4 begins a page, bar 8 a section on a new page.
    const std::unique_ptr<Score> score = MakeScore(1, 12);
    score->measures[4].breakKind = BreakKind::Page;
    score->measures[8].breakKind = BreakKind::SectionAndPage;
    LayOutPlainly(*score, 4);

    struct Case {
        int bar;
        // -1 means that no bar has been followed yet, so even bar 0 counts as moving on.
        int lastFollowed;
        bool follows;
        const char* why;
    };
    // Bars count from 0, so 12 is one past the end. From bar 7, going back to 5 is followed
    // because bar 4 began that line with a page break, while going back to 4 itself is not.
    const Case cases[] = {
        {0, -1, true, "the first bar played"},
        {5, 4, true, "playback moves on"},
        {9, 2, true, "a jump forward"},
        {4, 4, false, "the same bar again"},
        {1, 3, false, "back to a repeat"},
        {5, 7, true, "back to a line that a page break began"},
        {4, 7, false, "back to the first bar of such a line"},
        {0, 8, true, "back from a new section"},
        {12, 3, false, "past the end"},
        {-2, 3, false, "before the start"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(FollowsPlayedBar(*score, test.bar, test.lastFollowed), test.follows) << test.why;
    }
}

}  // namespace
}  // namespace varnelo
