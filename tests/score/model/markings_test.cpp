/*
 * Checks marks that span or overlay the music: range markings, slurs, volta endings, simile marks
 * and lyrics. Edits that trim markings or measure spans are first collected as a list and then
 * applied by swapping values with the score, so applying the same list again undoes them. Where a
 * test compares DescribeScore before and after, it shows that the undo left nothing behind.
 */
#include <gtest/gtest.h>

#include "score/model/editing/range_edits.h"
#include "tests/fixtures/score/model/score_builder.h"

namespace varnelo {
namespace {

RangeMarking& AddLine(Score& score, float from, float to, int staff = 0) {
    StaffMeasure* bar = score.GetStaffMeasureAt(0, staff);
    RangeMarking& line = score.NewRangeMarking(RangeKind::OctaveLine, OctaveLineType::OctaveDown);
    line.SetAnchors({{from}, bar}, {{to}, bar});
    return line;
}

TEST(RangeMarking, ANewOneTrimsThoseItOverlaps) {
    using Extents = std::vector<std::pair<float, float>>;
    struct Case {
        float from, to;
        Extents left;
    };
    // The line already there runs from 3 to 7. A new one from 4 to 6 splits it into 3-4 and 6-7,
    // one that covers it removes it, and one from 7 to 9 merely touches its end and leaves it
    // whole.
    const Case cases[]{{1, 9, {}},       {3, 7, {}},       {4, 6, {{3, 4}, {6, 7}}}, {1, 5, {{5, 7}}},
                       {5, 9, {{3, 5}}}, {3, 5, {{5, 7}}}, {7, 9, {{3, 7}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << '-' << c.to);
        const auto score = MakeScore(2, 1);
        AddLine(*score, 3, 7);
        AddLine(*score, 3, 7, 1);
        const RangeMarking& added = AddLine(*score, c.from, c.to);
        const std::string before = DescribeScore(*score);

        TrimEntries edits = CollectTrims(added);
        ApplyTrimEntries(edits);
        Extents left;
        for (const RangeMarking& line : score->rangeMarkings[RangeKind::OctaveLine]) {
            if (&line == &added || line.Start().staffMeasure != added.Start().staffMeasure) continue;
            left.emplace_back(line.Start().x, line.End().x);
        }
        EXPECT_EQ(left, c.left);

        // Applying the entries a second time swaps the old state back. Only then are they
        // released, when what they hold is the piece made by a split and no longer a line of the
        // score, so that the three lines remain.
        ApplyTrimEntries(edits);
        ReleaseTrimEntries(*score, edits);
        EXPECT_EQ(DescribeScore(*score), before);
        EXPECT_EQ(score->rangeMarkings[RangeKind::OctaveLine].Count(), 3);
    }
}

TEST(RangeMarking, MergedEditsKeepTheirHoldOnADetachedMarking) {
    const auto score = MakeScore(2, 1);
    RangeMarking& held = AddLine(*score, 3, 7);
    RangeMarking& tail = AddLine(*score, 5, 7);
    RangeMarking& other = AddLine(*score, 1, 2);
    StaffMeasure* bar = score->GetStaffMeasureAt(0, 0);
    TrimEntries edits{{&held, false, true}, {&tail, true, true}};

    // Merging keeps one entry for each marking. The first stays detached and takes the new end of
    // 4, though the later entry is not detached itself. The second was made by this edit, so its
    // start is not recorded. The third is new to the list, which takes over the hold.
    TrimEntry end{&held, false, false, {}, {{4}, bar}};
    MergeTrimEntry(edits, end);
    TrimEntry start{&tail, false, false, {{6}, bar}};
    MergeTrimEntry(edits, start);
    TrimEntry added{&other, false, true};
    MergeTrimEntry(edits, added);

    ASSERT_EQ(edits.size(), 3u);
    EXPECT_TRUE(edits[0].detached);
    EXPECT_EQ(edits[0].end.staffMeasure, bar);
    EXPECT_EQ(edits[0].end.x, 4);
    EXPECT_TRUE(edits[1].detached);
    EXPECT_EQ(edits[1].start.staffMeasure, nullptr) << "a marking made by the edit keeps its ends";
    EXPECT_TRUE(edits[2].detached);
    EXPECT_FALSE(added.detached) << "the list, not the added edit, holds the marking now";
}

TEST(RangeMarking, FollowsABarLineInsertedUnderIt) {
    const auto score = MakeScore(1, 2);
    StaffMeasure& first = *score->GetStaffMeasureAt(0, 0);
    StaffMeasure& second = *first.Next();
    const RangeMarking& line = AddLine(*score, 3, 7);
    // The bar line comes at 5: the start at 3 lies before it and stays, while the end at 7 becomes
    // 7 - 5 = 2 in the second measure. Joining has to use the same 5 to add it back.
    SplitMarkingEnds(first, second, 5);
    EXPECT_EQ(line.Start(), (SpanAnchor{{3}, &first}));
    EXPECT_EQ(line.End(), (SpanAnchor{{2}, &second}));
    JoinMarkingEnds(first, second, 5);
    EXPECT_EQ(line.End(), (SpanAnchor{{7}, &first}));
    EXPECT_FALSE(second.HasMarkings());
}

TEST(RangeMarking, PastedEndsAreGluedOrPlacedBetweenTheEvents) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4 D4");
    const std::vector<Event*> events(chords.begin(), chords.end());
    RangeMarking& line = AddLine(*score, 1.1f, 9);
    PlacePastedEnds(line, events, 0, 4);
    EXPECT_EQ(line.Start().x, 1.5f);
    EXPECT_EQ(line.End().x, 3);
    for (const int unknown : {-2, -1, 2}) EXPECT_EQ(ResolveEndNote(line, unknown, events), nullptr);
    score->needsLayout = false;
    // A valid index glues the end to that event, whose x of 2 it then follows, and asks for layout
    // because the line is in a bar.
    ResolveEndNote(line, 1, events);
    EXPECT_EQ(line.End().XPosition(), 2);
    EXPECT_TRUE(score->needsLayout);

    // One that is not yet in a bar is glued all the same, and asks for no layout.
    RangeMarking& loose = score->NewRangeMarking(RangeKind::PedalLine, 0);
    score->needsLayout = false;
    EXPECT_EQ(ResolveStartNote(loose, 0, events), events[0]);
    EXPECT_EQ(loose.Start().target, events[0]);
    EXPECT_FALSE(score->needsLayout);
}

TEST(Slur, CoversEverythingButItsLastEvent) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4 C4 | C4 | C4 C4 C4");
    // From the second chord to the fifth, the slur covers chords 1, 2 and 3, across the bar lines.
    AddSlur(*chords[1], *chords[4]);
    std::string covered;
    for (const Chord* chord : chords) covered += score->IsUnderSlur(*chord) ? '-' : '.';
    EXPECT_EQ(covered, ".---..");
    EXPECT_FALSE(score->IsUnderSlur(*WriteMusic(*score, "| C4", 0, 1)[0]));
}

TEST(VoltaPasses, ReadAndWriteAsLists) {
    // Neighbouring passes are joined into a run, so 1 and 2 come out as 1-2. A reversed range and
    // a lone 0 are accepted, unlike the texts in the next list.
    const std::pair<const wchar_t*, const wchar_t*> valid[]{{L"1, 3-5, 8", L"1, 3-5, 8"},
                                                            {L" 1 , 2", L"1-2"},
                                                            {L"1,", L"1"},
                                                            {L"30 - 31", L"30-31"},
                                                            {L"5-3", L""},
                                                            {L"0", L""},
                                                            {L"", L""}};
    for (const auto& [text, written] : valid) EXPECT_EQ(FormatPassList(ParsePassList(text).value(), false), written);
    // The highest pass is 31, so 32 is refused, alone or as the end of a range. A 0 is refused
    // once it follows another pass.
    for (const wchar_t* text :
         {L"32", L"1-32", L"a", L"1;2", L"3-5 ,6", L"1 3", L"1, 0", L",", L"1-", L"99999999999"}) {
        EXPECT_FALSE(ParsePassList(text)) << text;
    }

    // A value of 3 is pass 3 on its own, not passes 1 and 2 as bits, and it has to survive when
    // more passes are added.
    VoltaPasses passes{3};
    EXPECT_EQ(FormatPassList(passes, true), L"3.");
    for (const int pass : {1, 2, 5}) passes.SetPass(pass, true);
    EXPECT_EQ(FormatPassList(passes, true), L"1.-3. 5.");
    EXPECT_EQ(passes.HighestPass(), 5);
}

TEST(MeasureSpan, GivesWayToANewOne) {
    const auto score = MakeScore(1, 8);
    const auto passesByMeasure = [&] {
        std::string text;
        for (const Measure& measure : score->measures) text += std::to_string(measure.GetEndingPasses().value);
        return text;
    };
    score->NewMeasureSpan({1}, false).SetRange(score->measures[0], score->measures[4]);
    score->NewMeasureSpan({2}, true).SetRange(score->measures[5], score->measures[7]);
    // Each digit is the ending over one measure, 0 for none. Making room at measures 1 and 2 cuts
    // the first span in two, 3 to 5 shortens both, and 5 to 7 removes the second.
    const std::tuple<int, int, const char*> cases[]{{1, 2, "10011222"}, {3, 5, "11100022"}, {5, 7, "11111000"}};
    for (const auto& [first, last, expected] : cases) {
        std::vector<SpanChange> changes = PlanSpanChanges(*score, first, last);
        for (SpanChange& change : changes) change.Exchange();
        EXPECT_EQ(passesByMeasure(), expected);
        for (SpanChange& change : changes) change.Exchange();
        EXPECT_EQ(passesByMeasure(), "11111222");
    }
}

TEST(SimileMark, PlaysTheMusicBehindOtherMarks) {
    const auto score = MakeScore(1, 5);
    const auto mark = [&](int measure, SimileKind kind) {
        score->GetStaffMeasureAt(measure, 0)->SetSimileMark(std::make_unique<SimileMark>(kind));
    };
    const auto source = [&](int measure) {
        return score->GetStaffMeasureAt(measure, 0)->GetSimileMark()->SourceMeasure(measure);
    };
    mark(2, SimileKind::TwoMeasures);
    mark(4, SimileKind::OneMeasure);
    // The mark at 2 takes two measures and plays from 0. Measure 4 repeats measure 3, but that is
    // the second half of the mark and plays measure 1, so 1 is the source.
    EXPECT_EQ(source(2), 0);
    EXPECT_EQ(source(4), 1);
    mark(0, SimileKind::OneMeasure);
    // Measure 0 is now a mark itself, with no measure before it, so there is no music to find and
    // the result is -1.
    EXPECT_EQ(source(2), -1);
    EXPECT_FALSE(score->GetStaffMeasureAt(4, 0)->HasRoomForSimile(SimileKind::TwoMeasures));
}

TEST(Lyrics, AligningAVerseCanBeUndone) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4 | | D4 E4");
    const TextItem& first = AddLyric(*chords[0], L"Hal");
    const TextItem& otherVerse = AddLyric(*chords[1], L"o", 2);
    TextItem& last = AddLyric(*chords[2], L"le");
    last.SetPosition({.y = 3});
    EXPECT_EQ(chords[2]->FindPreviousLyric(1), &first);

    const std::string before = DescribeScore(*score);
    // The returned offsets are what RestoreVerse needs to put the verse back, together with the
    // same lyric and flag. The lyric of verse 2 is not drawn along to 4.
    const std::vector<float> offsets = AlignVerse(last, 4, true);
    EXPECT_EQ(first.y, 4);
    EXPECT_NE(otherVerse.y, 4);
    RestoreVerse(last, offsets, true);
    EXPECT_EQ(DescribeScore(*score), before);
}

TEST(Lyrics, TakeFromTheirVersesStyleWhatTheyDoNotOverride) {
    Score score;
    TextItem lyric(2);
    EXPECT_EQ(lyric.ResolveStyle(score), score.textStyles.fallbackFont);
    // A style past the last verse is ignored and asks for no layout.
    score.SetTextStyle(MaxVerse + 1, DefaultTextFont(9));
    EXPECT_FALSE(score.needsLayout);

    score.SetTextStyle(0, DefaultTextFont(3));
    EXPECT_EQ(lyric.ResolveStyle(score), score.textStyles.fallbackFont) << "style 0 is that of the chorus";
    score.SetTextStyle(2, DefaultTextFont(4));
    score.SetTextColor(2, colors::White);
    // A size of 0 leaves the size to the verse's style, which gives 4; bold is added on top of it.
    lyric.SetFontOverrides(L"", 0, FontStyle::Bold);
    EXPECT_EQ(lyric.ResolveStyle(score), DefaultTextFont(4, FontStyle::Bold));
    EXPECT_EQ(lyric.ResolveColor(score), colors::White);
}

}  // namespace
}  // namespace varnelo
