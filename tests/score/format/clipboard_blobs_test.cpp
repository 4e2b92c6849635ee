/*
 * Covers the three clipboard formats, for whole bars, for one staff and for a loose selection, by
 * writing a blob, reading it back and mostly comparing the resulting block or the score it was
 * pasted into. Numbers in a block refer to its own events, so the tests look closely at what
 * happens to an object whose event or far end was not copied. Some tests look at the raw element
 * ids instead, because reading the blob back hides the order of its sections. The last test cuts
 * and damages blobs and demands that the score stays consistent after each paste.
 */
#include "score/format/clipboard_blobs.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <span>

#include "score/format/elements/content_sections.h"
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
    // The count is taken before the new bars go in, since it is also the index of the first of
    // them. The bars have to be there before PlaceBlock runs, as the block is placed from that
    // index on.
    const int first = score.MeasureCount();
    for (const MeasureRecord& record : contents.measures) score.InsertMeasure(record.MakeMeasure(score));
    return PlaceBlock(contents.block, score, {.firstMeasure = first, .firstStaff = firstStaff});
}

TEST(ClipboardBlobs, PastedBarsEqualTheCopiedOnes) {
    const auto score = MakeFullScore();
    // The full score has four bars, 0 to 3. The first paste puts the copy in bars 4 to 7, the
    // second copies those into 8 to 11, and the last line compares the blob of 8 to 11 with this
    // one byte for byte.
    const ByteBuffer blob = *WriteBarsBlob(*score, 0, 4);
    // Twice, because some lists turn round at every paste.
    Append(*score, *ReadClipboardBlob(blob));
    Append(*score, *ReadClipboardBlob(*WriteBarsBlob(*score, 4, 4)));

    EXPECT_EQ(CheckConsistency(*score), std::vector<std::string>{});
    EXPECT_TRUE(WriteBarsBlob(*score, 8, 4) == blob);
}

TEST(ClipboardBlobs, LeavesOutWhatReachesBeyondTheCopy) {
    const auto score = MakeFullScore();
    // The second bar alone. The slurs, the shift slide and the hairpin have an end outside it and
    // are dropped whole rather than shortened, while both string articulations lie inside it.
    const StaffClipboardBlock second = ReadClipboardBlob(*WriteBarsBlob(*score, 1, 1))->block;
    EXPECT_TRUE(second.slurs.empty());
    EXPECT_TRUE(second.shiftSlides.empty());
    EXPECT_TRUE(second.rangeMarkings[RangeKind::Hairpin].empty());
    EXPECT_EQ(second.stringArticulations.size(), 2u);
    // The same slide is missing from the first bar too, so it is left out whichever of its ends
    // was copied.
    EXPECT_TRUE(ReadClipboardBlob(*WriteBarsBlob(*score, 0, 1))->block.shiftSlides.empty());
}

TEST(ClipboardBlobs, CopiedBarsKeepOnlyTheNoteLinksThatStayOnOneStaffWithinThem) {
    const auto score = MakeScore(2, 3);
    const std::vector<Chord*> upper = WriteMusic(*score, "C5:2 D5 | E5 F5 | G5 A5", 0);
    const std::vector<Chord*> lower = WriteMusic(*score, "C3:2 D3 | E3 F3 | G3 A3", 1);
    // Two chords stand in each bar, so indices 0 and 1 are in the first bar, 2 and 3 in the
    // second, 4 and 5 in the third. This glissando stays on the upper staff. The portamento and
    // the hammer-on go from the upper to the lower staff and are lost even when both staves are
    // copied. The two shift slides stay on the lower staff, the one without text inside the second
    // bar and the one with text from the second into the third.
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
    // Tells the two slides apart: the one without text is the one that ends within the bar.
    EXPECT_FALSE(second.shiftSlides[0].showText);
}

TEST(ClipboardBlobs, OneStaffGoesOntoAnother) {
    const auto score = MakeFullScore();
    // Copies bars 1 and 2 of the guitar staff. Spans over measures belong to the score rather than
    // to one staff, so a staff blob has none.
    const ClipboardContents contents = *ReadClipboardBlob(*WriteStaffBlob(*score, GuitarStaff, 1, 2));
    EXPECT_EQ(contents.sourceStaff, GuitarStaff);
    EXPECT_TRUE(contents.block.measureSpans.empty());

    const PlacedObjects placed = Append(*score, contents, 4);
    ASSERT_EQ(placed.chords.size(), 8u);
    ASSERT_EQ(placed.rangeMarkings.size(), AllRangeKinds.size());
    // The paste goes onto staff 4 from bar 4, the first of the two appended bars, although the
    // music came from staff 1. The number that held the first range marking to an event now leads
    // to the second pasted chord, not to the one it was copied from.
    EXPECT_EQ(placed.chords[0]->GetStaffMeasure(), score->GetStaffMeasureAt(4, 4));
    EXPECT_EQ(placed.rangeMarkings[0]->Start().target, placed.chords[1]);
    EXPECT_EQ(CheckConsistency(*score), std::vector<std::string>{});
}

// A paste passes simile marks over; the blob carries those of the staff from the first copied bar on that are no
// longer than the copy.
TEST(ClipboardBlobs, AStaffBlobCarriesTheSimileMarksFromItsFirstBarThatTheCopyIsLongEnoughFor) {
    const auto score = MakeScore(2, 6);
    const auto mark = [&](int bar, SimileKind kind) {
        score->GetStaffMeasureAt(bar, 1)->simileMark = std::make_unique<SimileMark>(kind);
    };
    // The copy starts at bar 1, so this mark lies before it. The mark in bar 2 is carried as
    // measure 1 and the one in bar 4 as measure 3, even though bar 4 lies beyond a copy of two
    // bars. The mark on staff 0 belongs to another staff.
    mark(0, SimileKind::OneMeasure);
    mark(2, SimileKind::TwoMeasures);
    mark(4, SimileKind::OneMeasure);
    score->GetStaffMeasureAt(3, 0)->simileMark = std::make_unique<SimileMark>(SimileKind::OneMeasure);
    const auto carried = [&](int count) {
        const ByteBuffer bytes = *WriteStaffBlob(*score, 1, 1, count);
        MemoryReader source(bytes);
        // Walks the sections directly and reads only the simile marks.
        const StructuredReader reader(source, ContainerKind::Clipboard);
        StaffClipboardBlock block;
        for (const Element& section : reader.Root()) {
            if (section.Is(SectionId::SimileMarks)) ReadContentSection(section, block);
        }
        std::vector<std::pair<SimileKind, int>> marks;
        for (const SimileRecord& record : block.simileMarks) {
            // A staff blob numbers its single staff 0, whichever staff it was copied from.
            EXPECT_EQ(record.cell.staff, 0);
            marks.emplace_back(record.kind, record.cell.measure);
        }
        return marks;
    };
    using Marks = std::vector<std::pair<SimileKind, int>>;
    EXPECT_EQ(carried(2), (Marks{{SimileKind::TwoMeasures, 1}, {SimileKind::OneMeasure, 3}}));
    // With one bar copied, the mark over two measures is longer than the copy and drops out.
    EXPECT_EQ(carried(1), (Marks{{SimileKind::OneMeasure, 3}}));
}

TEST(ClipboardBlobs, ASelectionRefersOnlyToItself) {
    const auto score = MakeFullScore();
    Chord& first = *score->FindEvent({});
    CopiedObjects objects;
    // Nothing picked out gives no blob at all, not an empty one.
    EXPECT_FALSE(WriteSelectionBlob(objects));
    // Only the third chord is copied. The dynamic and the lyric are picked out without the chords
    // they belong to, which forces their records to do without an event number.
    objects.chords = {first.next->next};
    objects.dynamics = {&score->GetStaffMeasureAt(0, 0)->dynamics[0]};
    objects.lyrics = {&first.lyrics[0]};
    objects.jumpMarkMeasures = {&score->measures[1]};

    const StaffClipboardBlock block = ReadClipboardBlob(*WriteSelectionBlob(objects))->block;
    EXPECT_EQ(block.events.size(), 1u);
    EXPECT_TRUE(block.slurs.empty());
    EXPECT_EQ(block.dynamics.at(0).position.target, NoNumber);
    // With no event to name, the position still has an x, equal to that of the second chord.
    EXPECT_EQ(block.dynamics.at(0).position.x, first.next->x);
    EXPECT_EQ(block.LooseLyrics().at(0).MakeLyric()->text, L"Één");
    EXPECT_EQ(block.jumpMarks.at(0).mark, JumpMark::Segno);
}

/// The ids of the elements under `parent`, or under the root.
std::vector<int> ChildIds(ByteSpan bytes, std::initializer_list<int> path = {}) {
    MemoryReader source(bytes);
    const StructuredReader reader(source, ContainerKind::Clipboard);
    std::vector<int> ids;
    // Follows the path one id at a time and collects ids once the path is used up. At each level
    // only the first child with the wanted id is entered, because the return ends the loop there;
    // a path that leads nowhere gives an empty list.
    const std::function<void(const Element&, std::span<const int>)> walk = [&](const Element& parent,
                                                                               std::span<const int> rest) {
        for (const Element& child : parent) {
            if (rest.empty()) ids.push_back(child.Id());
            if (!rest.empty() && child.Id() == rest.front()) return walk(child, rest.subspan(1));
        }
    };
    walk(reader.Root(), std::span(path.begin(), path.size()));
    return ids;
}

TEST(ClipboardBlobs, ASelectionBlobHoldsEverySectionInItsOrderAndTextsOnlyWhenLeftWithoutTheirEvents) {
    const auto score = MakeFullScore();
    Chord& first = *score->FindEvent({});
    // These sections are written even when the selection has nothing for them: a single lyric is
    // enough to produce the whole list.
    const std::vector<int> everySection{0x2400, 0x2700, 0x2800, 0x2900, 0x2c00, 0x2b00, 0x2f00,
                                        0x2f20, 0x2cf1, 0x2d10, 0x3200, 0x3510, 0x3513};
    CopiedObjects objects;
    objects.lyrics = {&first.lyrics[0]};
    std::vector<int> withTexts = everySection;
    // The section with the loose texts comes second, directly after the events.
    withTexts.insert(withTexts.begin() + 1, 0x1370);
    const ByteBuffer textsAlone = *WriteSelectionBlob(objects);
    EXPECT_EQ(ChildIds(textsAlone), withTexts);
    EXPECT_TRUE(ReadClipboardBlob(textsAlone)->block.jumpMarks.empty());

    // The lyric of a copied chord goes with it.
    objects.chords = {&first};
    EXPECT_EQ(ChildIds(*WriteSelectionBlob(objects)), everySection);
}

TEST(ClipboardBlobs, LyricsCopiedWithoutTheirEventsGoOnThoseEventsBeforeTheCopyFirstThenAfterIt) {
    const auto score = MakeScore(1, 1);
    const std::vector<Chord*> upper = WriteMusic(*score, "C4 D4 E4 F4", 0, 0);
    const std::vector<Chord*> lower = WriteMusic(*score, "G3:2 A3", 0, 1);
    // Of the five lyrics, the second verse on the first chord is the one not picked out. The lyric
    // on D4 travels inside its copied chord. The other three need a carrier event: C4 and G3 both
    // start the bar, before D4, and F4 comes after it.
    TextItem& before = AddLyric(*upper[0], L"voor");
    AddLyric(*upper[0], L"niet", 2);
    TextItem& after = AddLyric(*upper[3], L"na");
    TextItem& otherVoice = AddLyric(*lower[0], L"onder");
    TextItem& onCopied = AddLyric(*upper[1], L"mee");
    CopiedObjects objects;
    objects.chords = {upper[1]};
    // The lyric after the copy is listed ahead of the one in the other voice, so the order
    // expected below cannot come from this list.
    objects.lyrics = {&before, &onCopied, &after, &otherVoice};
    const ByteBuffer bytes = *WriteSelectionBlob(objects);

    EXPECT_EQ(ChildIds(bytes, {0x1370}), (std::vector{0x1380, 0x1380, 0x1380}));
    // Looks into the first of the three entries: the number of the voice, then a chord that
    // carries the lyric.
    EXPECT_EQ(ChildIds(bytes, {0x1370, 0x1380}), (std::vector{0x2404, 0x2401}));
    const StaffClipboardBlock block = ReadClipboardBlob(bytes)->block;
    ASSERT_EQ(block.events.size(), 1u);
    ASSERT_EQ(block.events[0].lyrics.size(), 1u);
    ASSERT_EQ(block.textEvents.size(), 3u);
    const struct {
        int voice;
        int step;
        const wchar_t* text;
    } expected[] = {{0, upper[0]->notes[0].step, L"voor"},
                    {1, lower[0]->notes[0].step, L"onder"},
                    {0, upper[3]->notes[0].step, L"na"}};
    const std::vector<LyricRecord> loose = block.LooseLyrics();
    ASSERT_EQ(loose.size(), std::size(expected));
    for (int i = 0; i < std::ssize(expected); ++i) {
        SCOPED_TRACE(i);
        const TextEventRecord& carrier = block.textEvents[i];
        EXPECT_EQ(carrier.voice, expected[i].voice);
        EXPECT_EQ(carrier.event.voice, expected[i].voice);
        ASSERT_EQ(carrier.event.notes.size(), 1u);
        EXPECT_EQ(carrier.event.notes[0].step, expected[i].step);
        // Only the lyric picked out: the second verse of the first chord stays behind.
        ASSERT_EQ(carrier.event.lyrics.size(), 1u);
        EXPECT_EQ(loose[i].MakeLyric()->text, expected[i].text);
        EXPECT_EQ(loose[i].voice, expected[i].voice);
        // Carriers are named by negative numbers, here -2, -3 and -4, so they cannot be taken for
        // copied events, whose numbers start at 0.
        EXPECT_EQ(loose[i].position.target, -2 - i);
    }
}

TEST(ClipboardBlobs, ALyricBesideTheVoiceOfItsEntryIsReadToo) {
    MemorySink sink;
    {
        StructuredWriter writer(sink, ContainerKind::Clipboard, ScoreFormatVersion);
        {
            // The guards keep their elements open until the inner braces end, and that has to
            // happen before Close. Here the lyric stands directly in the entry beside the voice,
            // with no chord around it.
            const auto texts = writer.Nest(0x1370);
            const auto entry = writer.Nest(0x1380);
            writer.WriteInt(0x2404, 2);
            const auto lyric = writer.Nest(0x1371);
            writer.WriteInt(0x1363, 1);
            writer.WriteWideString(0x1353, L"la");
        }
        ASSERT_TRUE(writer.Close());
    }
    const std::vector<LyricRecord> loose = ReadClipboardBlob(sink.Take())->block.LooseLyrics();
    ASSERT_EQ(loose.size(), 1u);
    EXPECT_EQ(loose[0].voice, 2);
    EXPECT_EQ(loose[0].MakeLyric()->text, L"la");
}

TEST(ClipboardBlobs, EveryJumpMarkPickedOutIsWrittenAndThePasteTakesTheFirst) {
    const auto score = MakeFullScore();
    score->measures[2].SetJumpMark(JumpMark::Fine);
    score->measures[2].jumpMarkOffset = 7.5f;
    CopiedObjects objects;
    // The later bar is listed first, and the marks come back in the order of this list, not in
    // that of the score.
    objects.jumpMarkMeasures = {&score->measures[2], &score->measures[1]};
    const ByteBuffer bytes = *WriteSelectionBlob(objects);
    // The marks are not wrapped in an element each: kind and offset alternate directly under the
    // section, so a reader has to pair them by their order.
    EXPECT_EQ(ChildIds(bytes, {0x2cf1}), (std::vector{0x2cf2, 0x2cf3, 0x2cf2, 0x2cf3}));
    const std::vector<JumpMarkRecord> marks = ReadClipboardBlob(bytes)->block.jumpMarks;
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].mark, JumpMark::Fine);
    EXPECT_EQ(marks[0].offset, 7.5f);
    EXPECT_EQ(marks[1].mark, JumpMark::Segno);
    EXPECT_EQ(marks[1].offset, score->measures[1].jumpMarkOffset);
}

TEST(ClipboardBlobs, ChordsInFallingOrderKeepTheirNumbers) {
    const auto score = MakeScore(1, 1);
    const std::vector<Chord*> chords = WriteMusic(*score, "C4 D4 E4 F4");
    AddSlur(*chords[0], *chords[2]);
    AddLyric(*chords[3], L"la");
    StaffClipboardBlock block = CollectBlock(*score);
    // Reversing four events turns number n into 3 - n. The slur from 0 to 2 has to become 3 to 1,
    // and the lyric on event 3 has to name event 0, or they would end up on other chords.
    const int last = static_cast<int>(block.events.size()) - 1;
    std::ranges::reverse(block.events);
    for (SlurRecord& slur : block.slurs) {
        // Both new values are worked out in the pair before either field is assigned.
        std::tie(slur.first, slur.last) = std::pair(last - slur.first, last - slur.last);
    }
    for (LyricRecord& lyric : block.events[0].lyrics) lyric.position.target = last - lyric.position.target;

    const auto copy = MakeScore(1, 1);
    const PlacedObjects placed = PlaceBlock(block, *copy);
    EXPECT_EQ(DescribeScore(*copy), DescribeScore(*score));
    ASSERT_EQ(placed.chords.size(), chords.size());
    // The placed chords are listed in the order of the records, not of time, so the first one is
    // the chord that stands last in the bar.
    EXPECT_EQ(placed.chords[0]->x, chords.back()->x);
}

/// A blob of each format, with the staff it pastes onto.
std::vector<std::pair<ByteBuffer, int>> EveryKindOfBlob(const Score& score) {
    CopiedObjects objects;
    const Chord& first = *score.FindEvent({});
    // The first chord is left out on purpose, so that its lyric needs a carrier and the selection
    // blob holds loose texts as well as chords.
    objects.chords = {first.next, first.next->next};
    objects.dynamics = {&score.GetStaffMeasureAt(0, 0)->dynamics[0]};
    objects.lyrics = {&first.lyrics[0]};
    objects.jumpMarkMeasures = {&score.measures[1]};
    return {{*WriteBarsBlob(score, 0, 4), 0},
            {*WriteStaffBlob(score, GuitarStaff, 0, 4), 3},
            {*WriteSelectionBlob(objects), 0}};
}

TEST(ClipboardBlobs, CutOrMutatedBlobsPasteSoundly) {
    const auto source = MakeFullScore();
    // A fixed seed gives the same damage in each run, so a failing round can be repeated.
    std::mt19937 random(2);
    const auto paste = [&](ByteSpan bytes, int firstStaff) {
        const auto score = MakeFullScore();
        // A blob may be refused, and then the untouched score is checked. What matters is that a
        // blob which is accepted leaves a score that is consistent and can be saved.
        if (const auto contents = ReadClipboardBlob(bytes)) Append(*score, *contents, firstStaff);
        // A failed ASSERT leaves only this lambda, which is why the loops below ask HasFailure
        // themselves.
        ASSERT_EQ(CheckConsistency(*score), std::vector<std::string>{});
        ASSERT_TRUE(SerializeScore(*score));
    };
    for (const auto& [whole, firstStaff] : EveryKindOfBlob(*source)) {
        // Cuts the blob shorter and shorter. From 1000 the lengths go 969, 872, 775 and on in
        // steps of 97 to 96; there the step would be 97, and min limits it to 96 so that the
        // unsigned length ends at 0 instead of wrapping round.
        for (size_t length = whole.size() - 1; length > 0 && !HasFailure();
             length -= std::min(length, length % 97 + 1)) {
            SCOPED_TRACE(length);
            paste(ByteSpan(whole).first(length), firstStaff);
        }
        for (int round = 0; round < 200 && !HasFailure(); ++round) {
            SCOPED_TRACE(round);
            // Odd rounds start from a blob with mutated values, even ones from the whole blob.
            // Three random bytes are then overwritten, and each third round damages an element as
            // well, so round 2 has only the bytes and round 3 has all three kinds of damage.
            ByteBuffer bytes = round % 2 ? WithMutatedValues(whole, 20, random) : whole;
            for (int change = 0; change < 3; ++change) bytes[random() % bytes.size()] = random();
            if (round % 3 == 0) bytes = WithDamagedElement(std::move(bytes), random);
            paste(bytes, firstStaff);
        }
    }
}

}  // namespace
}  // namespace varnelo
