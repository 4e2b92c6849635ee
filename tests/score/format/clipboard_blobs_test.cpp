#include "score/format/clipboard_blobs.h"

#include <gtest/gtest.h>

#include <random>

#include "score/model/consistency.h"
#include "tests/fixtures/score/format/full_score.h"

namespace varnelo {
namespace {

constexpr int GuitarStaff = 1;

PlacedObjects Append(Score& score, const ClipboardContents& contents, int firstStaff = 0) {
    const int first = score.MeasureCount();
    for (const MeasureRecord& record : contents.measures) score.InsertMeasure(record.MakeMeasure(score));
    return PlaceBlock(contents.block, score, {.firstMeasure = first, .firstStaff = firstStaff});
}

TEST(ClipboardBlobs, PastedBarsEqualTheCopiedOnes) {
    const auto score = MakeFullScore();
    const ByteBuffer blob = *WriteBarsBlob(*score, 0, 4);
    // Twice, because some lists turn round at every paste.
    Append(*score, *ReadClipboardBlob(blob));
    Append(*score, *ReadClipboardBlob(*WriteBarsBlob(*score, 4, 4)));

    EXPECT_EQ(CheckConsistency(*score), std::vector<std::string>{});
    EXPECT_TRUE(WriteBarsBlob(*score, 8, 4) == blob);
}

TEST(ClipboardBlobs, LeavesOutWhatReachesBeyondTheCopy) {
    const auto score = MakeFullScore();
    const StaffClipboardBlock second = ReadClipboardBlob(*WriteBarsBlob(*score, 1, 1))->block;
    EXPECT_TRUE(second.slurs.empty());
    EXPECT_TRUE(second.shiftSlides.empty());
    EXPECT_TRUE(second.rangeMarkings[RangeKind::Hairpin].empty());
    EXPECT_EQ(second.stringArticulations.size(), 2u);
    EXPECT_TRUE(ReadClipboardBlob(*WriteBarsBlob(*score, 0, 1))->block.shiftSlides.empty());
}

TEST(ClipboardBlobs, OneStaffGoesOntoAnother) {
    const auto score = MakeFullScore();
    const ClipboardContents contents = *ReadClipboardBlob(*WriteStaffBlob(*score, GuitarStaff, 1, 2));
    EXPECT_EQ(contents.sourceStaff, GuitarStaff);
    EXPECT_TRUE(contents.block.measureSpans.empty());

    const PlacedObjects placed = Append(*score, contents, 4);
    ASSERT_EQ(placed.chords.size(), 8u);
    ASSERT_EQ(placed.rangeMarkings.size(), AllRangeKinds.size());
    EXPECT_EQ(placed.chords[0]->GetStaffMeasure(), score->GetStaffMeasureAt(4, 4));
    EXPECT_EQ(placed.rangeMarkings[0]->Start().target, placed.chords[1]);
    EXPECT_EQ(CheckConsistency(*score), std::vector<std::string>{});
}

TEST(ClipboardBlobs, ASelectionRefersOnlyToItself) {
    const auto score = MakeFullScore();
    Chord& first = *score->FindEvent({});
    CopiedObjects objects;
    EXPECT_FALSE(WriteSelectionBlob(objects));
    objects.chords = {first.next->next};
    objects.dynamics = {&score->GetStaffMeasureAt(0, 0)->dynamics[0]};
    objects.lyrics = {&first.lyrics[0]};
    objects.jumpMarkMeasure = &score->measures[1];

    const StaffClipboardBlock block = ReadClipboardBlob(*WriteSelectionBlob(objects))->block;
    EXPECT_EQ(block.events.size(), 1u);
    EXPECT_TRUE(block.slurs.empty());
    EXPECT_EQ(block.dynamics.at(0).position.target, NoNumber);
    EXPECT_EQ(block.dynamics.at(0).position.x, first.next->x);
    EXPECT_EQ(block.looseLyrics.at(0).MakeLyric()->text, L"Één");
    EXPECT_EQ(block.jumpMark, JumpMark::Segno);
}

TEST(ClipboardBlobs, MutatedBlobsPasteSoundly) {
    const ByteBuffer whole = *WriteBarsBlob(*MakeFullScore(), 0, 4);
    std::mt19937 random(2);
    for (int round = 0; round < 300; ++round) {
        ByteBuffer bytes = whole;
        for (int change = 0; change < 3; ++change) bytes[random() % bytes.size()] = random();
        const auto score = MakeFullScore();
        if (const auto contents = ReadClipboardBlob(bytes)) Append(*score, *contents);
        ASSERT_EQ(CheckConsistency(*score), std::vector<std::string>{}) << round;
    }
}

}  // namespace
}  // namespace varnelo
