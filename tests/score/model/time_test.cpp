/*
 * Checks the arithmetic of musical time, in ticks of which a quarter has 64 and a whole note 256.
 * The first tests convert and split plain values. Later ones build a bar with WriteMusic and ask
 * how tuplets, tremolo pairs, whole rests and time signatures change the time its events take. In
 * the music text a duration stays in force until the next one is given, so "C4:8 D4" holds two
 * eighths.
 */
#include <gtest/gtest.h>

#include "score/model/editing/event_span.h"
#include "score/model/traversal.h"
#include "tests/fixtures/score/model/score_builder.h"

namespace varnelo {
namespace {

using enum DurationCode;

TEST(Duration, ConvertsBetweenValuesAndTicks) {
    EXPECT_EQ(DurationToTicks(DoubleWhole), 512);
    EXPECT_EQ(DurationToTicks(Quarter, 3), 120);
    EXPECT_EQ(DurationToTicks(SixtyFourth, 2), 7);

    // Less than a 64th, 4 ticks, has no value. 80 lies midway between 64 and 96 and goes up, 100
    // goes down to 96, and anything as long as 1024 ends at the triple-dotted whole of 480.
    const std::pair<int, std::optional<Duration>> cases[]{{0, std::nullopt},           {3, std::nullopt},
                                                          {4, Duration{SixtyFourth}},  {80, Duration{Quarter, 1}},
                                                          {100, Duration{Quarter, 1}}, {112, Duration{Quarter, 2}},
                                                          {1024, Duration{Whole, 3}}};
    for (const auto& [ticks, duration] : cases) EXPECT_EQ(TicksToDuration(ticks), duration) << ticks;
    EXPECT_TRUE(IsNotatableTicks(448));
    EXPECT_FALSE(IsNotatableTicks(260));
    EXPECT_EQ(TicksToMidiTicks(960, 64), 960);
    EXPECT_EQ(MidiTicksToTicks(2048, 1024), 32);
}

TEST(Duration, DecomposesWithoutOvershooting) {
    const auto sum = [](const std::vector<Duration>& values) {
        int total = 0;
        for (const Duration value : values) total += DurationToTicks(value);
        return total;
    };
    for (int ticks = 0; ticks <= 1024; ++ticks) {
        for (const int total : {sum(DecomposeTicks(ticks)), sum(DecomposeTicksWithoutDots(ticks))}) {
            ASSERT_LE(total, ticks);
            // Together with the check above, multiples of 4 must come out exactly. Otherwise up to
            // 3 ticks may be lost, as the shortest value lasts 4.
            ASSERT_GE(total, ticks % 4 == 0 ? ticks : ticks - 3);
        }
    }
    // The shortest value comes first.
    EXPECT_EQ(DecomposeTicksWithoutDots(384), (std::vector<Duration>{{Half}, {Whole}}));
}

TEST(Duration, StepInputSpacingAndTheLargestStaffForAPageFollowTheirRules) {
    EXPECT_FLOAT_EQ(DefaultSpacing(Whole), 2.6f);
    EXPECT_FLOAT_EQ(DefaultSpacing(Quarter), 5.2f / 6);
    EXPECT_FLOAT_EQ(DefaultSpacing(static_cast<DurationCode>(7)), 0.325f);
    EXPECT_FLOAT_EQ(DefaultSpacing(static_cast<DurationCode>(12)), 0.325f);

    // A third of what the margins leave, in whole millimetres, from 1 to 35.
    const std::pair<float, float> pages[]{{210, 35}, {100, 24}, {31, 1}, {29, 1}, {0, 1}};
    for (const auto& [width, size] : pages) EXPECT_EQ(Score::MaxStaffSizeForPageWidth(width), size) << width;

    EXPECT_EQ(RoundToMultiple(17, 4), 16);
    EXPECT_EQ(RoundToMultiple(18, 4), 20);
    // Plain rounding would give 0 here, which is no usable step.
    EXPECT_EQ(RoundToMultipleAtLeastStep(1, 4), 4);
    EXPECT_EQ(RoundToMultipleAtLeastStep(9, 4), 8);
}

TEST(Duration, NewTupletsFollowTheMetre) {
    // The columns are the notes played, the beats and the notes they replace. The duplet in six
    // beats is the one case that stretches its notes, two in the time of three; the others squeeze
    // them.
    const int cases[][3]{{3, 4, 2}, {5, 4, 4}, {3, 3, 2}, {2, 6, 3}, {3, 6, 2}, {6, 6, 5}, {7, 9, 6}, {12, 12, 11}};
    for (const auto& [actual, beats, normal] : cases) EXPECT_EQ(TupletNormalCount(actual, beats), normal) << actual;
}

TEST(EventTime, TripletsFillABarExactly) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4:8 C4 C4 C4 C4 C4 C4 C4 C4 C4 C4 C4");
    // Each eighth lasts 32 * 2 / 3 ticks, so twelve make 256. The thirds are not exact in binary,
    // yet no remainder may be left over.
    for (size_t i = 0; i < chords.size(); i += 3) AddTuplet(*chords[i], *chords[i + 2]);
    Voice& voice = *chords[0]->voice;
    EXPECT_EQ(voice.RemainingTicks(), 0);
    EXPECT_TRUE(voice.IsFull());

    chords.back()->SetDurationCode(Sixteenth);
    EXPECT_FALSE(voice.IsFull());
}

TEST(EventTime, AVoiceIsFullWhenLessThanTheShortestValueIsLeft) {
    struct Case {
        const char* music;
        bool full;
    };
    // The bar holds 192 ticks. The first case uses 96 + 64 + 3 * 7 + 8 = 189 and leaves 3, too
    // little for a 64th. The second uses 188, and the 4 left still fit one.
    for (const Case& c : {Case{"C4:4. C4:4 C4:64.. C4 C4 C4:32", true},
                          {"C4:4. C4:4 C4:64.. C4 C4 C4", false},
                          {"C4:2.", true},
                          {"C4:4 C4", false}}) {
        const auto score = MakeScore(1, 1);
        score->measures[0].SetTimeSignature({TimeSignatureKind::Numeric, 3, 4});
        EXPECT_EQ(WriteMusic(*score, c.music)[0]->voice->IsFull(), c.full) << c.music;
    }
    EXPECT_FALSE(MakeScore(1, 1)->GetVoiceAt(0, 0, 0)->IsFull());
}

TEST(EventTime, NestedTupletsAndTremoloPairsScaleTheWrittenValue) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4:4 C4 C4:8 C4 C4 E4:2 G4");
    AddTuplet(*chords[2], *chords[4]);
    AddTuplet(*chords[0], *chords[4]);
    chords[5]->SetTremolo(TremoloKind::TwoNoteSixteenth);
    // The chord is in both triplets, so its 32 ticks are scaled by 2/3 twice.
    EXPECT_FLOAT_EQ(chords[3]->Ticks(), 32.0f * 4 / 9);
    // The two halves of a tremolo pair share the time of one, 64 ticks each. Dotting one of them
    // below makes their values differ, which ends the pair for both.
    EXPECT_EQ(chords[6]->Ticks(), 64);
    EXPECT_NEAR(chords[0]->voice->TotalTicks(), 256, 0.001);

    chords[6]->SetDots(1);
    EXPECT_FALSE(chords[5]->IsTremoloPair());
    EXPECT_EQ(chords[6]->GetTremoloKind(), TremoloKind::None);
}

TEST(EventTime, AWholeRestLastsItsMeasure) {
    const auto score = MakeScore(1, 1);
    score->measures[0].SetTimeSignature({TimeSignatureKind::Numeric, 3, 4});
    const Chord& rest = *WriteMusic(*score, "r:1")[0];
    EXPECT_EQ(rest.Ticks(), 192);
    EXPECT_EQ(rest.voice->TotalTicks(), 192);
}

TEST(EventTime, TicksRestartInEveryVoice) {
    const auto score = MakeScore(1, 1);
    WriteMusic(*score, "r:4 C4:8 D4", 0, 1);
    WriteMusic(*score, "E4:2 F4", 0, 3);
    std::vector<int> ticks;
    ForEachTimedChord(*score, [&](const Chord&, int tick) { ticks.push_back(tick); });
    // The rest counts as a chord at tick 0, and the fourth voice starts again from 0.
    EXPECT_EQ(ticks, (std::vector{0, 64, 96, 0, 128}));
}

TEST(EventTime, AStaffAndVoiceRunOnOverEmptyMeasures) {
    const auto score = MakeScore(2, 4);
    const auto chords = WriteMusic(*score, "C4 D4 | | E4 | F4");
    WriteMusic(*score, "| G3", 1);
    // The search passes the empty second bar and ignores the G3 that the other staff has there.
    EXPECT_EQ(chords[2]->PreviousOnStaff(), chords[1]);
    EXPECT_EQ(chords[1]->NextOnStaff(), chords[2]);
    EXPECT_EQ(chords[3]->PreviousOnStaff(), chords[2]);
    EXPECT_EQ(chords[0]->PreviousOnStaff(), nullptr);
    EXPECT_EQ(chords[3]->NextOnStaff(), nullptr);
}

TEST(EventSpan, TellsWhatALongerValueWouldSwallow) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4:8 D4 E4 F4:4");
    // The F4 starts at 96, so a span of 112 ticks reaches 16 ticks into it without covering it.
    const EventSpan span(*chords[0], 112);
    EXPECT_EQ(span.TicksUsed(), 112);
    EXPECT_TRUE(span.Contains(*chords[3]));
    EXPECT_FALSE(span.ContainsWhole(*chords[3]));

    AddTuplet(*chords[0], *chords[2]);
    // Spans count written values: 96 takes in the whole triplet, while 64, the time it really
    // lasts, stops after the second eighth and would cut it.
    EXPECT_TRUE(EventSpan(*chords[0], 96).KeepsTuplets());
    EXPECT_FALSE(EventSpan(*chords[0], 64).KeepsTuplets());
    EXPECT_FALSE(span.KeepsTuplets());
}

TEST(TempoChange, LeadsToTheTempoThatItsWordsAskFor) {
    const auto score = MakeScore(1, 2);
    score->SetTempo({90, 96});
    const auto target = [&](TempoChangeKind kind) {
        return score->measures[1].AttachTempoChange(std::make_unique<TempoChange>(kind)).TargetTempo({100}, {120});
    };
    // The accelerando raises the second argument, 120, by a third, whereas ATempo gives back the
    // first.
    EXPECT_EQ(target(TempoChangeKind::Accelerando), Tempo{160});
    EXPECT_EQ(target(TempoChangeKind::ATempo), Tempo{100});
    EXPECT_EQ(target(TempoChangeKind::TempoPrimo), (Tempo{90, 96}));
    // 70 half notes a minute equal 140 quarters, which is faster than 120, so the units must be
    // compared along with the numbers.
    EXPECT_FALSE(TempoChange(TempoChangeKind::Ritardando).TargetIsPlausible({120}, {70, 128}));
    // 30 halves equal 60 quarters, so one of four steps down from 120 takes off 15.
    EXPECT_EQ(TempoChange::Interpolate({120}, {30, 128}, 4, 1), 105);
}

}  // namespace
}  // namespace varnelo
