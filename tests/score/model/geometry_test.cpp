/*
 * Checks how a score turns positions into geometry: measure widths, places inside a measure, and
 * what lies under a point. Each test builds a small score with MakeScore, given its staves and
 * measures, and reads back what the model makes of it. Positions inside a measure count in units
 * of 8 mm, with TestMeasureWidth at 10, while points on a page are in millimetres.
 */
#include <gtest/gtest.h>

#include <limits>

#include "score/model/editing/positions.h"
#include "score/model/hit_test.h"
#include "tests/fixtures/score/model/score_builder.h"

namespace varnelo {
namespace {

// Both measures get the same rest at 11.6, past their width of 10. The last grows to 12, the rest
// plus a margin of 0.4, and pays the 2 from its extra width of 5; 3 are left, so the total stays
// 15.
TEST(MeasureWidth, OnlyTheLastOfASystemGrowsAndItUsesItsExtraWidth) {
    const auto score = MakeScore(1, 2);
    LayOutPlainly(*score, 2);
    for (Measure& measure : score->measures) {
        measure.extraWidth = 5;
        measure.staffMeasures[0].voices[0].InsertEventAt(Chord::CreateRest(), 11.6f);
    }
    Measure& last = score->measures[1];
    EXPECT_EQ(score->measures[0].width, TestMeasureWidth);
    EXPECT_FLOAT_EQ(last.width, 12);
    EXPECT_FLOAT_EQ(last.TotalWidth(), 15);

    last.SetWidth(20);
    EXPECT_EQ(last.extraWidth, 0);
    last.ReduceExtraWidth(50);
    EXPECT_FLOAT_EQ(last.width, 12);
}

TEST(MeasureWidth, MovingAChordWidensTheLastMeasureOnlyOutOfItsExtraWidth) {
    const auto score = MakeScore(1, 1);
    Chord& chord = *WriteMusic(*score, "C4")[0];
    LayOutPlainly(*score, 1);
    Measure& measure = score->measures[0];
    chord.SetPosition(14);
    EXPECT_EQ(measure.width, TestMeasureWidth);
    measure.extraWidth = 10;
    chord.SetPosition(14.6f);
    EXPECT_FLOAT_EQ(measure.width, 15);
    EXPECT_FLOAT_EQ(measure.extraWidth, 5);
}

TEST(MeasureWidth, FittingCrowdsTheContentsWithoutCountingAsAnEdit) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4 D4 E4 F4");
    Measure& measure = score->measures[0];
    score->needsLayout = false;
    EXPECT_FLOAT_EQ(measure.FitContentsToWidth(3.4f), 3.4f);
    EXPECT_FLOAT_EQ(chords[2]->x, 2.575f);
    EXPECT_EQ(chords[1]->x, 2);
    // A width of 0.5 cannot hold four chords, so the result is the least that can. Callers have to
    // use the returned width, not the one they asked for.
    EXPECT_FLOAT_EQ(measure.FitContentsToWidth(0.5f), 0.8f + 3 * EventGap);
    EXPECT_FLOAT_EQ(chords[0]->x, MeasureMargin);
    EXPECT_FALSE(score->needsLayout);
}

TEST(MeasureWidth, TheIdealFollowsTheShortestValue) {
    const auto score = MakeScore(1, 2);
    WriteMusic(*score, "C4:4 | C4:16");
    LayOutPlainly(*score, 2);
    EXPECT_FLOAT_EQ(score->measures[0].IdealWidth(), 5.2f);
    EXPECT_FLOAT_EQ(score->measures[1].IdealWidth(), 9.98f);
    // A system is 182 mm wide, or 22.75 units. The free width is what the ideal widths leave of
    // it, 22.75 - (5.2 + 9.98) = 7.57, not what the laid-out widths leave.
    EXPECT_NEAR(score->GetSystem(0)->FreeWidth(), 182.0f / 8 - 15.18f, 0.001);
}

TEST(Positions, LooseObjectsKeepTheirPlaceBetweenChordsAndCanBePutBack) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4 D4");
    StaffMeasure& bar = *chords[0]->GetStaffMeasure();
    Dynamic& dynamic = bar.Attach(std::make_unique<Dynamic>(DynamicKind::P));
    dynamic.x = 1.25f;
    RangeMarking& hairpin = score->NewRangeMarking(RangeKind::Hairpin, HairpinType::Crescendo);
    hairpin.SetAnchors({{1.5f}, &bar}, {{5}, &bar});
    const std::string before = DescribeScore(*score);

    const PositionSnapshot snapshot(bar);
    // Placements have to be taken before the chords move, as they record where an object lies
    // between its neighbours. The dynamic at 1.25 is a quarter of the way from the chord at 1 to
    // the one at 2, so with the chords at 4 and 8 it lands on 5.
    const PlacementSet placements(bar);
    score->SetEventPositions({{chords[0], 4}, {chords[1], 8}});
    placements.Apply(2 * TestMeasureWidth);
    EXPECT_EQ(dynamic.x, 5);
    EXPECT_EQ(hairpin.Start().x, 6);
    EXPECT_EQ(hairpin.End().x, 10);
    snapshot.Restore(bar);
    EXPECT_EQ(DescribeScore(*score), before);
}

TEST(Positions, ASnapshotPutsBackOnlyWhatStillHasItsShape) {
    const auto score = MakeScore(1, 2);
    const auto chords = WriteMusic(*score, "C4 D4");
    StaffMeasure& bar = *chords[0]->GetStaffMeasure();
    StaffMeasure& next = *score->GetStaffMeasureAt(1, 0);
    Dynamic& dynamic = bar.Attach(std::make_unique<Dynamic>(DynamicKind::P));
    dynamic.x = 1.25f;
    RangeMarking& hairpin = score->NewRangeMarking(RangeKind::Hairpin, HairpinType::Crescendo);
    hairpin.SetAnchors({{1.5f}, &bar}, {{5}, &next});

    const PositionSnapshot snapshot(bar);
    // The extra rest means the snapshot no longer fits this voice, so the chord stays at 7. The
    // dynamic and the hairpin's start still go back; the hairpin's end lies in the next bar,
    // outside the snapshot, and keeps its 6.
    chords[0]->voice->InsertEventAt(Chord::CreateRest(), 3);
    chords[1]->SetPosition(7);
    dynamic.x = 4;
    hairpin.Start().x = 2;
    hairpin.End().x = 6;
    snapshot.Restore(bar);
    EXPECT_EQ(chords[1]->x, 7);
    EXPECT_EQ(dynamic.x, 1.25f);
    EXPECT_EQ(hairpin.Start().x, 1.5f);
    EXPECT_EQ(hairpin.End().x, 6);

    // After the last chord a position runs on to the end of the measure, and never leaves it.
    const Chord& lastChord = *chords[1]->voice->LastEvent();
    const AttachmentPlacement last{&lastChord, nullptr, 0.5f, 0.25f};
    EXPECT_FLOAT_EQ(last.Position(TestMeasureWidth), lastChord.x + (TestMeasureWidth - lastChord.x) / 2);
    const AttachmentPlacement before{nullptr, chords[0], -3, 0};
    EXPECT_EQ(before.Position(TestMeasureWidth), 0);
}

TEST(HitTest, FindsTheSystemMeasureAndStaffUnderAPoint) {
    // Systems are 56 mm high, with their staves at 24 and 48 mm; measures are 80 mm wide from 14 mm on.
    const auto score = MakeScore(2, 4);
    LayOutPlainly(*score, 2);
    const auto bar = [&](int measure, int staff) { return score->GetStaffMeasureAt(measure, staff); };
    // Between two staves the nearer one wins. With staves 8 mm high, the first ends at 32 and the
    // second begins at 48, so the border is at 40; between the systems it is at 68.
    EXPECT_EQ(HitTest(*score, {50, 40}).staffMeasure, bar(0, 0));
    EXPECT_EQ(HitTest(*score, {100, 41}).staffMeasure, bar(1, 1));
    EXPECT_EQ(HitTest(*score, {50, 67}).staffMeasure, bar(0, 1));
    EXPECT_EQ(HitTest(*score, {50, 69}).staffMeasure, bar(2, 0));
    // With a staff given, the others are passed over and the borders shift: staff 1 comes back at
    // 104, so 79 is still nearer to the first system.
    EXPECT_EQ(HitTest(*score, {50, 79}, 1).staffMeasure, bar(0, 1));
    EXPECT_EQ(HitTest(*score, {50, 57}, 0).staffMeasure, bar(2, 0));

    EXPECT_EQ(HitTest(*score, {15, 28}).measure, nullptr);
    EXPECT_EQ(HitTestMeasure(*score, {15, 28}), bar(0, 0));
    EXPECT_TRUE(HitTest(*score, {50, 200}).outside);
    EXPECT_TRUE(HitTest(*score, {50, 310}).outside);

    score->pageArrangement = PageArrangement::SideBySide;
    score->GetOrAddPage(1);
    // The second page begins 1.01 page widths along, at 212.1 mm. The hit's point is relative to
    // the page found, hence an x of 1.
    const ScoreHit hit = HitTest(*score, {210 * 1.01f + 1, 5});
    EXPECT_EQ(hit.page, score->GetPage(1));
    EXPECT_NEAR(hit.point.x, 1, 0.001);

    score->pageArrangement = static_cast<PageArrangement>(2);
    EXPECT_EQ(HitTest(*score, {50, 40}).page, nullptr);
}

TEST(Score, GivesNoSystemOrPageOutsideThoseInUse) {
    const auto score = MakeScore(2, 4);
    LayOutPlainly(*score, 2);
    ASSERT_EQ(score->SystemCount(), 2);
    EXPECT_NE(score->GetSystem(1), nullptr);
    EXPECT_NE(score->GetPage(0), nullptr);
    // The smallest int is included because negating it or subtracting from it would overflow.
    for (const int index : {-1, -2, std::numeric_limits<int>::min()}) {
        EXPECT_EQ(score->GetSystem(index), nullptr) << index;
        EXPECT_EQ(score->GetPage(index), nullptr) << index;
    }
    EXPECT_EQ(score->GetSystem(score->SystemCount()), nullptr);
    EXPECT_EQ(score->GetPage(score->PageCount()), nullptr);
}

}  // namespace
}  // namespace varnelo
