/*
 * Exercises edits to the structure of a score: removing, inserting and moving measures, staves,
 * parts and chords while slurs, tuplets, links and markings point across them. MakeTangledScore
 * supplies a score in which such pointers cross barlines and staves. EditRandomly changes it and
 * hands back the inverse, and the test runs these inverses last to first, comparing DescribeScore
 * text and calling IsConsistent after each. The other tests fix single rules, such as what a
 * removed bar takes along, how far a block may move and which records an edit marks for layout.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "score/model/consistency.h"
#include "score/model/editing/removal.h"
#include "score/model/traversal.h"
#include "tests/fixtures/score/model/score_builder.h"

namespace varnelo {
namespace {

/// Three staves whose first has one of everything running from the first bar into the third.
std::unique_ptr<Score> MakeTangledScore() {
    auto score = MakeScore(3, 5);
    const auto top = WriteMusic(*score, "C4:8 D4 E4 | g:A4 F4 G4~ | G4 B4 C5 | D5 E5");
    const auto middle = WriteMusic(*score, "C3 D3 | E3 | | F3 G3", 1);
    AddTuplet(*top[1], *top[3]);
    // Encloses the triplet before it and the duplet after it, and ends in the third bar, so its
    // chords have nested factors and removing that bar breaks the outer tuplet but not the
    // triplet.
    AddTuplet(*top[1], *top[6], 5, 4);
    AddTuplet(*top[4], *top[5], 2, 3);
    AddTuplet(*middle[0], *middle[3]);
    AddSlur(*top[0], *top[5]);
    AddSlur(top[3]->graces[0], *top[3]);
    AddSlur(*top[8], *middle[4]);
    for (const RangeKind kind : AllRangeKinds) AddRangeMarking(kind, *top[2], *top[6]);
    score->NewLink(LinkKind::Portamento).Attach(top[2]->notes[0], top[3]->notes[0]);
    // Runs from the third bar of the first staff to the fourth bar of the second, so removing
    // either a bar or a staff can cut it.
    score->NewShiftSlide(true).Attach(top[7]->notes[0], middle[3]->notes[0]);
    score->NewMeasureSpan({1}, false).SetRange(score->measures[1], score->measures[2]);
    AddLyric(*top[4], L"la");
    top[4]->GetStaffMeasure()->Attach(std::make_unique<Dynamic>(DynamicKind::Ff)).target = top[4];
    score->measures[1].AttachTempoChange(std::make_unique<TempoChange>(TempoChangeKind::Ritardando)).target = top[3];
    score->GetStaffMeasureAt(2, 2)->SetSimileMark(std::make_unique<SimileMark>(SimileKind::TwoMeasures));
    score->staves[0].AddLinkedStaff(score->staves[1]);
    score->staves[0].AddLinkedStaff(score->staves[2]);
    // Links are one-way: the third staff is linked from the first but does not link back.
    score->staves[1].AddLinkedStaff(score->staves[0]);
    LayOutPlainly(*score, 2);
    return score;
}

using Undo = std::function<void()>;

/// Makes one random edit and answers its inverse.
Undo EditRandomly(Score& score, std::mt19937& random) {
    // The count must be above zero, which is why the score without chords returns early. Taking
    // the remainder of the generator's own output gives the same edits for a seed everywhere,
    // which the standard does not promise for its distributions.
    const auto below = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    std::vector<Chord*> chords;
    ForEachChord(score, [&](Chord& chord) { chords.push_back(&chord); });
    if (chords.empty()) return [] {};
    Chord& chord = *chords[below(static_cast<int>(chords.size()))];

    switch (below(7)) {
        case 0: {
            const int first = below(score.MeasureCount());
            // A std::function must be copyable, so the removed bars sit behind a shared pointer.
            // The undo moves them out and can therefore run just once.
            auto run = std::make_shared<MeasureRun>(score.RemoveMeasures(first, 1 + below(2)));
            return [&score, run, first] { score.InsertMeasures(std::move(*run), first); };
        }
        case 1: {
            auto removed = std::make_shared<RemovedStaff>(score.RemoveStaff(*chord.GetStaff()));
            return [&score, removed] { score.InsertStaff(std::move(*removed)); };
        }
        case 2: {
            ScorePart& part = *chord.GetStaff()->part;
            // MovePart stops at the ends of the list, so the undo has to reverse the distance it
            // reports and not the one requested. The captured part must still be the same object
            // by then, so undoing a later removal has to put back the original record, not a copy.
            const int moved = score.MovePart(part, below(5) - 2);
            return [&score, &part, moved] { score.MovePart(part, -moved); };
        }
        case 3: {
            Chord& added = chord.voice->InsertEventAt(Chord::CreateRest(), chord.x);
            return [&added] { added.voice->RemoveEvent(added); };
        }
        case 4: {
            Chord& other = *chords[below(static_cast<int>(chords.size()))];
            const std::optional<TupletRange> range = Tuplet::FitRange(chord, other);
            if (!range) return [] {};
            Tuplet& tuplet = Tuplet::Attach(Tuplet::Create(QuarterTicks), *range);
            return [&tuplet] { tuplet.Detach(); };
        }
        // Takes both 5 and 6, so removing a chord is twice as likely as any other edit.
        default: {
            auto removed = std::make_shared<RemovedChord>(chord);
            return [removed] { removed->Restore(); };
        }
    }
}

TEST(Structure, RandomEditsStayConsistentAndUndoExactly) {
    for (unsigned seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto score = MakeTangledScore();
        std::vector<std::pair<std::string, Undo>> history;
        for (int step = 0; step < 8; ++step) {
            // Described in a statement of its own, because the order in which the arguments of
            // emplace_back are evaluated is unspecified and the edit could otherwise come first.
            std::string before = DescribeScore(*score);
            history.emplace_back(std::move(before), EditRandomly(*score, random));
            ASSERT_TRUE(IsConsistent(*score));
        }
        // Every fourth history is dropped instead, which destroys whatever it holds.
        for (; !history.empty(); history.pop_back()) {
            if (seed % 4 == 0) continue;
            history.back().second();
            ASSERT_TRUE(IsConsistent(*score));
            ASSERT_EQ(DescribeScore(*score), history.back().first);
        }
        ASSERT_TRUE(IsConsistent(*score));
    }
}

TEST(Structure, ARemovedMeasureTakesAlongWhatEndsInIt) {
    const auto score = MakeTangledScore();
    const Chord& second = score->GetVoiceAt(0, 0, 0)->events[1];
    const MeasureRun run = score->RemoveMeasures(2, 1);
    // The slur ended in the removed bar. It stays in the list with an open end, while the slur
    // from a grace to its main note lies in the second bar and is untouched.
    EXPECT_FALSE(score->slurs[0].IsComplete());
    EXPECT_TRUE(score->slurs[1].IsComplete());
    EXPECT_FALSE(score->GetStaffMeasureAt(0, 0)->HasMarkings());
    // The chord was in the triplet and in the 5:4 tuplet, a factor of 2/3 * 4/5. The outer one
    // ended in the removed bar, which leaves 2/3.
    EXPECT_FLOAT_EQ(second.TupletFactor(), 2.0f / 3);
    EXPECT_EQ(score->measureSpans[0].last, score->GetMeasure(1));
    EXPECT_EQ(score->shiftSlides[0].from, nullptr);
}

TEST(Structure, TheCheckerFindsPointersOutOfTheScore) {
    Chord stranger;
    Staff strangeStaff;
    const std::function<void(Score&)> damages[]{
        [&](Score& score) { score.GetStaffMeasureAt(1, 0)->dynamics[0].target = &stranger; },
        [&](Score& score) { score.staves[1].linkedStaves.push_back(&strangeStaff); },
        [&](Score& score) { score.GetVoiceAt(0, 0, 0)->tuplets[0].last = &stranger; },
        [&](Score& score) { score.slurs[0].Attach(*score.slurs[0].first, stranger); },
        [&](Score& score) { score.GetStaffMeasureAt(0, 0)->rangeMarkings[RangeKind::Hairpin].clear(); },
    };
    // Each kind of damage gets a fresh score, so that one cannot be found on account of another.
    for (const auto& damage : damages) {
        const auto score = MakeTangledScore();
        damage(*score);
        EXPECT_FALSE(CheckConsistency(*score).empty());
    }
}

TEST(Structure, BarNumbersCountMultiMeasureRests) {
    const auto score = MakeScore(1, 3);
    score->measures[1].SetMultiMeasureLength(4);
    score->InsertMeasure(score->NewMeasure(), 0);
    // The bars now count 1, 2, 3 to 6 and 7, since the old second bar stands for four. Going back
    // 4 from 7 gives bar 3 at index 2, going back 5 gives bar 2 at index 1, and going back 7
    // passes the start.
    EXPECT_EQ(score->measures[3].barNumber, 7);
    EXPECT_EQ(score->MeasureIndexBack(3, 4), 2);
    EXPECT_EQ(score->MeasureIndexBack(3, 5), 1);
    EXPECT_EQ(score->MeasureIndexBack(3, 7), -1);
}

TEST(Structure, APartMovesWithItsStavesAndTheirHiddenFlags) {
    const auto score = MakeScore(2, 1);
    ScorePart& piano = score->parts[0];
    Staff& left = score->InsertStaff(std::make_unique<Staff>(), piano);
    const Chord& chord = *WriteMusic(*score, "C3", left.index)[0];
    LayOutPlainly(*score, 1);
    System& system = *score->GetSystem(0);
    system.UpdateHiddenStaves(true);

    // One place is all the room there is. The order becomes the other part's staff, the piano's
    // first staff, then the left one at index 2.
    EXPECT_EQ(score->MovePart(piano, 5), 1);
    EXPECT_EQ(chord.StaffIndex(), 2);
    // A staff stays within its part, so it stops at index 1 although index 0 is free to the list
    // as a whole.
    EXPECT_EQ(score->MoveStaff(left, -5), -1);
    EXPECT_TRUE(system.ShowsStaff(1));
    EXPECT_FALSE(system.ShowsStaff(2));
    // The staff above is hidden, so this one is the first shown and takes the distance that a
    // first staff gets.
    EXPECT_EQ(system.StaffTop(1), score->systemDistance);
    EXPECT_TRUE(IsConsistent(*score));
}

TEST(Structure, ANewFirstStaffTakesTheSystemDistanceAndHidingAPartKeepsItsSlurs) {
    const auto score = MakeScore(1, 2);
    const auto chords = WriteMusic(*score, "C4 D4 | E4");
    const Slur& slur = AddSlur(*chords[0], *chords[2]);
    LayOutPlainly(*score, 2);
    const System& system = *score->GetSystem(0);

    ScorePart& part = score->InsertPart(std::make_unique<ScorePart>(L"Fluit"), 0);
    score->InsertStaff(std::make_unique<Staff>(), part);
    EXPECT_EQ(system.StaffOffset(0), score->systemDistance);
    // The old first staff has to trade its system distance for the ordinary staff distance.
    EXPECT_EQ(system.StaffOffset(1), score->staffDistance);

    ScorePart& singer = score->parts[1];
    singer.SetVisible(false);
    singer.SetVisible(true);
    EXPECT_EQ(slur.first, chords[0]);
    EXPECT_EQ(slur.last, chords[2]);
    EXPECT_TRUE(slur.IsComplete());
    EXPECT_TRUE(IsConsistent(*score));
}

TEST(Structure, ABlockMovesWithinTheEndsOfItsList) {
    struct Case {
        int first, count, distance;
        std::vector<int> expected;
        int moved;
    };
    const Case cases[] = {
        {1, 2, 2, {0, 3, 4, 1, 2, 5}, 2},    // the elements passed over go the other way
        {3, 2, -2, {0, 3, 4, 1, 2, 5}, -2},  //
        {4, 1, 9, {0, 1, 2, 3, 5, 4}, 1},    // a move stops at the end
        {2, 2, -9, {2, 3, 0, 1, 4, 5}, -2},  // and at the front
        {4, 9, -1, {0, 1, 2, 4, 5, 3}, -1},  // a block past the end keeps the elements there are
        {2, 0, 3, {0, 1, 2, 3, 4, 5}, 0},    // nothing to move
        {2, 3, 0, {0, 1, 2, 3, 4, 5}, 0},    //
        {0, 6, 1, {0, 1, 2, 3, 4, 5}, 0},    // no room
        {9, 1, -3, {0, 1, 2, 3, 4, 5}, 0},   // a block beyond the end is empty
    };
    for (const Case& test : cases) {
        std::vector<int> elements{0, 1, 2, 3, 4, 5};
        // The answer is the signed distance actually moved, so negating it undoes the move. With
        // {4, 9, -1} the block shrinks to the elements 4 and 5, which move one place while 3 goes
        // behind them.
        EXPECT_EQ(MoveBlock(elements, test.first, test.count, test.distance), test.moved) << test.first;
        EXPECT_EQ(elements, test.expected) << test.first << " " << test.count << " " << test.distance;
    }
}

TEST(Structure, ClefAndKeyRunOnOnlyOnceLaidOut) {
    const auto score = MakeScore(1, 4);
    const auto bar = [&](int index) -> StaffMeasure& { return *score->GetStaffMeasureAt(index, 0); };
    const Note& note = WriteMusic(*score, "| | E4")[0]->notes[0];
    bar(1).SetKey(Key::D);
    bar(3).SetClef(Clef::Alto, false);
    EXPECT_EQ(bar(2).key, Key::C);

    LayOutPlainly(*score, 4);
    EXPECT_EQ(bar(0).SetClef(Clef::Percussion, false), nullptr);
    // Answers the bar where the change stops, here the one with its own alto clef. A null from
    // SetKey below means that the key ran on to the end.
    EXPECT_EQ(bar(0).SetClef(Clef::Bass, true), &bar(3));
    // Passing true keeps the note's place on the staff instead of its pitch: E4 is the bottom line
    // in treble and G2 the bottom line in bass.
    EXPECT_EQ(note.step, ParseNoteName("G2").step);
    EXPECT_EQ(bar(2).SetKey(Key::F), nullptr);

    score->InsertMeasure(score->NewMeasure()).CopySettingsFrom(score->measures[3]);
    for (const int index : {3, 4}) EXPECT_EQ(std::pair(bar(index).clef, bar(index).key), std::pair(Clef::Alto, Key::F));
}

TEST(Structure, NeighbouringEndingsWithTheSamePassesJoin) {
    using enum EndingFlags;
    const auto score = MakeScore(1, 4);
    // The middle bar comes last on purpose. It has to join two endings that already exist, so the
    // first bar must lose its Ends flag and the third its Starts flag.
    for (const int index : {0, 2, 1}) score->measures[index].SetEnding({1}, false);
    score->measures[3].SetEnding({2}, true);
    EXPECT_EQ(score->measures[0].GetEndingFlags(), Present | Starts);
    EXPECT_EQ(score->measures[1].GetEndingFlags(), Present);
    EXPECT_EQ(score->measures[2].GetEndingFlags(), Present | Ends);
    EXPECT_EQ(score->measures[3].GetEndingFlags(), Present | Starts | Ends | OpenEnd);
}

TEST(Structure, AnEditMarksOnlyWhatItTouches) {
    const auto score = MakeScore(2, 3);
    Chord& chord = *WriteMusic(*score, "| C4")[0];
    StaffMeasure& bar = *chord.GetStaffMeasure();
    LayOutPlainly(*score, 3);

    chord.notes[0].SetAccidental(Accidental::Sharp);
    EXPECT_TRUE(bar.voices[0].dirty && bar.dirty && bar.measure->dirty && score->needsLayout);
    EXPECT_FALSE(bar.voices[1].dirty || score->GetStaffMeasureAt(1, 1)->dirty || score->measures[0].dirty);
    EXPECT_FALSE(score->needsFullLayout);

    // A second voice turns the stems of the first; a third changes nothing more.
    for (const int voice : {1, 2}) {
        // Laying out again clears the marks of the previous round, without which the second check
        // could not see false.
        LayOutPlainly(*score, 3);
        WriteMusic(*score, "| A3", 0, voice);
        EXPECT_EQ(bar.voices[0].dirty, voice == 1);
    }
}

TEST(Structure, LayoutNodesGoWithTheirRecord) {
    struct CountedNode : LayoutNode {
        // The prefix increment yields the counter itself, so the reference member binds to it and
        // the destructor counts the same variable down. The counter must outlive the score and is
        // therefore declared before it.
        explicit CountedNode(int& counter) : alive(++counter) {}
        ~CountedNode() override { --alive; }
        int& alive;
    };
    int alive = 0;
    // Only the two addresses matter, as keys that tell the scenes apart.
    const int scenes[2]{};
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4 | D4");
    Slur& slur = AddSlur(*chords[0], *chords[1]);
    for (const int& scene : scenes) {
        slur.segments.emplace_back().Add(&scene, std::make_unique<CountedNode>(alive));
        chords[1]->notes[0].headLayout.Add(&scene, std::make_unique<CountedNode>(alive)).stale = false;
    }
    // Looked up after a second segment was added, so a node must still name the right list if the
    // segments have moved.
    EXPECT_EQ(slur.segments[0].FindNode(&scenes[0])->List(), &slur.segments[0]);

    chords[1]->notes[0].Set(&Note::dead, true);
    EXPECT_TRUE(chords[1]->notes[0].headLayout.FindNode(&scenes[0])->stale);
    const MeasureRun run = score->RemoveMeasures(1, 1);
    // The run still holds the removed bar at this point, so the nodes go on removal and not when
    // the record itself is destroyed.
    EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace varnelo
