#include "score/format/clipboard_blobs.h"

#include <gtest/gtest.h>

#include <random>

#include "score/format/score_file.h"
#include "score/model/consistency.h"
#include "tests/fixtures/score/format/full_score.h"
#include "tests/fixtures/score/format/mutation.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "vesk/core/structured_container.h"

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

TEST(ClipboardBlobs, CopiedBarsKeepOnlyTheNoteLinksThatStayOnOneStaffWithinThem) {
    const auto score = MakeScore(2, 3);
    const std::vector<Chord*> upper = WriteMusic(*score, "C5:2 D5 | E5 F5 | G5 A5", 0);
    const std::vector<Chord*> lower = WriteMusic(*score, "C3:2 D3 | E3 F3 | G3 A3", 1);
    score->NewLink(LinkKind::StraightGlissando).Attach(upper[0]->notes[0], upper[1]->notes[0]);
    score->NewLink(LinkKind::Portamento).Attach(upper[2]->notes[0], lower[3]->notes[0]);
    score->NewShiftSlide(false).Attach(lower[2]->notes[0], lower[3]->notes[0]);
    score->NewShiftSlide(true).Attach(lower[3]->notes[0], lower[4]->notes[0]);
    score->NewStringArticulation(StringArticulationKind::HammerOn, true).Attach(upper[3]->notes[0], lower[4]->notes[0]);

    const StaffClipboardBlock all = ReadClipboardBlob(*WriteBarsBlob(*score, 0, 3))->block;
    ASSERT_EQ(all.links.size(), 1u);
    EXPECT_EQ(all.links[0].kind, LinkKind::StraightGlissando);
    EXPECT_EQ(all.shiftSlides.size(), 2u);
    EXPECT_TRUE(all.stringArticulations.empty());

    // The second bar alone: the slide into the third bar stays behind.
    const StaffClipboardBlock second = ReadClipboardBlob(*WriteBarsBlob(*score, 1, 1))->block;
    EXPECT_TRUE(second.links.empty());
    ASSERT_EQ(second.shiftSlides.size(), 1u);
    EXPECT_FALSE(second.shiftSlides[0].showText);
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

TEST(ClipboardBlobs, TextsAloneTravelWithoutOtherSections) {
    const auto score = MakeFullScore();
    Chord& first = *score->FindEvent({});
    CopiedObjects objects;
    objects.lyrics = {&first.lyrics[0]};
    const ByteBuffer bytes = *WriteSelectionBlob(objects);
    MemoryReader source(bytes);
    const StructuredReader reader(source, ContainerKind::Clipboard);
    std::vector<int> ids;
    for (const Element& section : reader.Root()) ids.push_back(section.Id());
    EXPECT_EQ(ids, std::vector{0x1370});
    const ClipboardContents contents = *ReadClipboardBlob(bytes);
    EXPECT_EQ(contents.block.looseLyrics.at(0).MakeLyric()->text, L"Één");
    EXPECT_EQ(contents.block.jumpMark, JumpMark::None);
    EXPECT_EQ(contents.block.jumpMarkOffset, 0);
}

TEST(ClipboardBlobs, ChordsInFallingOrderKeepTheirNumbers) {
    const auto score = MakeScore(1, 1);
    const std::vector<Chord*> chords = WriteMusic(*score, "C4 D4 E4 F4");
    AddSlur(*chords[0], *chords[2]);
    AddLyric(*chords[3], L"la");
    StaffClipboardBlock block = CollectBlock(*score);
    const int last = static_cast<int>(block.events.size()) - 1;
    std::ranges::reverse(block.events);
    for (SlurRecord& slur : block.slurs) {
        std::tie(slur.first, slur.last) = std::pair(last - slur.first, last - slur.last);
    }
    for (LyricRecord& lyric : block.events[0].lyrics) lyric.position.target = last - lyric.position.target;

    const auto copy = MakeScore(1, 1);
    const PlacedObjects placed = PlaceBlock(block, *copy);
    EXPECT_EQ(DescribeScore(*copy), DescribeScore(*score));
    ASSERT_EQ(placed.chords.size(), chords.size());
    EXPECT_EQ(placed.chords[0]->x, chords.back()->x);
}

/// A blob of each format, with the staff it pastes onto.
std::vector<std::pair<ByteBuffer, int>> EveryKindOfBlob(const Score& score) {
    CopiedObjects objects;
    const Chord& first = *score.FindEvent({});
    objects.chords = {first.next, first.next->next};
    objects.dynamics = {&score.GetStaffMeasureAt(0, 0)->dynamics[0]};
    objects.lyrics = {&first.lyrics[0]};
    objects.jumpMarkMeasure = &score.measures[1];
    return {{*WriteBarsBlob(score, 0, 4), 0},
            {*WriteStaffBlob(score, GuitarStaff, 0, 4), 3},
            {*WriteSelectionBlob(objects), 0}};
}

TEST(ClipboardBlobs, CutOrMutatedBlobsPasteSoundly) {
    const auto source = MakeFullScore();
    std::mt19937 random(2);
    const auto paste = [&](ByteSpan bytes, int firstStaff) {
        const auto score = MakeFullScore();
        if (const auto contents = ReadClipboardBlob(bytes)) Append(*score, *contents, firstStaff);
        ASSERT_EQ(CheckConsistency(*score), std::vector<std::string>{});
        ASSERT_TRUE(SerializeScore(*score));
    };
    for (const auto& [whole, firstStaff] : EveryKindOfBlob(*source)) {
        for (size_t length = whole.size() - 1; length > 0 && !HasFailure();
             length -= std::min(length, length % 97 + 1)) {
            SCOPED_TRACE(length);
            paste(ByteSpan(whole).first(length), firstStaff);
        }
        for (int round = 0; round < 200 && !HasFailure(); ++round) {
            SCOPED_TRACE(round);
            ByteBuffer bytes = round % 2 ? WithMutatedValues(whole, 20, random) : whole;
            for (int change = 0; change < 3; ++change) bytes[random() % bytes.size()] = random();
            if (round % 3 == 0) bytes = WithDamagedElement(std::move(bytes), random);
            paste(bytes, firstStaff);
        }
    }
}

}  // namespace
}  // namespace varnelo
