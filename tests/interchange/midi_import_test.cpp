#include "interchange/midi/midi_import.h"

#include <gtest/gtest.h>

#include <random>

#include "interchange/import_status.h"
#include "interchange/midi/measure_grid.h"
#include "interchange/midi/preprocessing.h"
#include "interchange/performance/performance_builder.h"
#include "score/model/traversal.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/midi_file.h"

namespace varnelo {
namespace {

constexpr int Quarter = 480;

struct PlayedNote {
    int start;
    int length;
    int key;
};
using Notes = std::vector<PlayedNote>;
/// Ticks and keys.
using Onsets = std::vector<std::pair<int, int>>;

Onsets OnsetsOf(const MidiTrack& track, int division = Quarter) {
    Onsets onsets;
    for (const MidiEvent& event : track.events) {
        if (event.IsNoteOn()) onsets.emplace_back(RoundDouble(1.0 * event.time * Quarter / division), event.data1);
    }
    return onsets;
}

class MidiImport : public testing::Test {
protected:
    MidiImport() { source_.SetDivision(Quarter); }

    /// Also resets the options. A negative length leaves the note-off out.
    void AddTrack(const Notes& notes, int channel = 0, std::vector<MidiEvent> others = {}) {
        MidiTrack track{std::move(others), L"Spoor"};
        for (const auto& [start, length, key] : notes) {
            track.AddEvent(MidiEvent::NoteOn(start, channel, key, 90));
            if (length >= 0) track.AddEvent(MidiEvent::NoteOff(start + length, channel, key));
        }
        track.SortEvents();
        // Numbered as a file's tracks are read: the first added is track 0.
        source_.SetTrackCount(source_.GetTrackCount() + 1);
        source_.GetTrack(source_.GetTrackCount() - 1) = std::move(track);
        options_ = DefaultMidiImportOptions(source_);
    }

    TaskResult Import() {
        score_ = std::make_unique<Score>();
        const MidiImportResult import = ImportMidiIntoScore(source_, options_, L"Lied", *score_, task_);
        EXPECT_TRUE(IsConsistent(*score_));
        failure_ = import.failure;
        return import.result;
    }

    /// What the performance plays for a staff; it appends the staves' tracks in score order.
    Onsets Heard(int staff) const {
        MidiSequence performance;
        NoteLinkTable links;
        PlainTaskContext task;
        if (PerformanceBuilder(performance, *score_, links).Build(task) != TaskResult::Done) return {};
        return OnsetsOf(performance.GetTrack(performance.GetTrackCount() - 1 - staff), performance.GetDivision());
    }

    MidiSequence source_;
    MidiImportOptions options_;
    RecordingTask task_;
    std::unique_ptr<Score> score_;
    MidiImportFailure failure_ = MidiImportFailure::None;
};

// The score is named after the file, without its extension.
TEST_F(MidiImport, TitlesTheScoreAfterTheFile) {
    AddTrack({{0, Quarter, 60}});
    const TempFolder folder;
    for (const auto& [name, title] : {std::pair{L"song.mid", L"song"},
                                      {L"lied.van.mij.mid", L"lied.van.mij"},
                                      {L"liedje", L"liedje"},
                                      {L".mid", L".mid"}}) {
        const WideString path = folder.Path(name);
        ASSERT_TRUE(WriteMidiFile(path, source_));
        Score score;
        EXPECT_EQ(ImportMidiFile(path, options_, score, task_).result, TaskResult::Done) << name;
        EXPECT_EQ(score.Title(), title);
    }
    // The progress window names the file in at most 50 characters, shortened in the middle.
    const wchar_t* const deep = L"een map met een heel lange naam voor liederen/nooit.mid";
    folder.Write(deep, "");
    const WideString path = folder.Path(deep);
    ASSERT_GT(path.size(), 60u);
    ASSERT_TRUE(WriteMidiFile(path, source_));
    Score score;
    ASSERT_EQ(ImportMidiFile(path, options_, score, task_).result, TaskResult::Done);
    const auto named = std::ranges::find_if(task_.statusTexts, [](const WideString& line) {
        return line.starts_with(L"Bestand: ") && line.ends_with(L"nooit.mid");
    });
    ASSERT_NE(named, task_.statusTexts.end());
    EXPECT_EQ(named->size(), std::wstring_view(L"Bestand: ").size() + 50) << WideToUtf8(*named);
    EXPECT_NE(named->find(L"..."), WideString::npos);
}

// A tempo is taken in whole beats a minute, as fast as a stored score can hold.
TEST_F(MidiImport, TakesEveryTempoAStoredScoreCanHold) {
    source_.AddTempoChange({0, 1'000});
    source_.AddTempoChange({1920, 300});
    AddTrack({{0, 480, 60}, {1920, 480, 62}});
    ASSERT_EQ(Import(), TaskResult::Done);
    ASSERT_EQ(score_->MeasureCount(), 2);
    EXPECT_EQ(score_->measures[0].tempo.bpm, 60'000);
    EXPECT_EQ(score_->measures[1].tempo.bpm, 100'000);
}

TEST_F(MidiImport, KeepsKeysAndOnsetsThroughMetresChordsTripletsAndDrums) {
    source_.AddTimeSignature({0, 3, 2});
    source_.AddTimeSignature({2880, 5, 3});
    source_.AddKeySignature({0, -3});
    source_.AddTempoChange({1440, 666'667});
    AddTrack({{0, 160, 61},
              {160, 160, 61},
              {320, 160, 62},
              {480, 480, 63},
              {960, 160, 64},
              {1120, 160, 65},
              {1280, 160, 66},
              {1920, 3600, 70},
              {5520, 240, 70}});
    AddTrack({{480, 960, 40}, {960, 480, 43}, {960, 960, 47}, {6480, 240, 40}}, 1, {MidiEvent::Program(0, 1, 32)});
    AddTrack({{0, 240, 42}, {240, 240, 42}, {480, 240, 38}}, MidiDrumChannel);
    ASSERT_EQ(Import(), TaskResult::Done);
    for (int track = 0; track < 3; ++track) EXPECT_EQ(Heard(track), OnsetsOf(source_.GetTrack(track))) << track;

    ASSERT_EQ(score_->MeasureCount(), 6);
    for (const Measure& measure : score_->measures) {
        EXPECT_EQ(measure.timeSignature.beats, measure.index < 2 ? 3 : 5);
        EXPECT_EQ(measure.barlineStyle == BarlineStyle::Final, measure.index == 5);
        EXPECT_EQ(measure.tempo.bpm, measure.index == 0 ? 120 : 89);
    }
    EXPECT_EQ(score_->FindEvent({})->notes.front().GetSpelling(), (Spelling{36, Accidental::Flat}));
    EXPECT_EQ(score_->GetStaffMeasureAt(0, 1)->key, Key::EFlat);
    EXPECT_EQ(score_->GetStaffMeasureAt(0, 1)->clef, Clef::Bass);
    EXPECT_EQ(score_->staves[1].program, 32);
    EXPECT_EQ(score_->staves[2].type, StaffType::Percussion);
}

// A signature that comes between two bar lines starts them anew, the same one too; the bar it cuts short is written as
// long as it lasts, so that nothing after it is heard late.
TEST_F(MidiImport, ASignatureBetweenTheBarLinesStartsThemAnewAfterAShortBar) {
    const struct {
        MidiTimeSignatureEntry entry;
        TimeSignature shortBar;
    } cases[] = {
        {{2880, 4, 2, 12}, {TimeSignatureKind::Numeric, 2, 4}},
        {{2880, 3, 2}, {TimeSignatureKind::Numeric, 2, 4}},
        {{2640, 3, 3}, {TimeSignatureKind::Numeric, 3, 8}},
    };
    for (const auto& [entry, shortBar] : cases) {
        source_ = MidiSequence();
        source_.SetDivision(Quarter);
        source_.AddTimeSignature({0, 4, 2});
        source_.AddTimeSignature(entry);
        AddTrack({{0, 1920, 60}, {1920, 960, 64}, {entry.time, 480, 62}, {entry.time + 1920, 480, 64}});
        ASSERT_EQ(Import(), TaskResult::Done);
        EXPECT_EQ(score_->measures[1].timeSignature, shortBar) << entry.time;
        EXPECT_EQ(score_->measures[2].timeSignature.beats, entry.numerator);
        const Chord* first = score_->GetStaffMeasureAt(2, 0)->voices.front().FirstEvent();
        ASSERT_TRUE(first && !first->IsRest()) << entry.time;
        EXPECT_EQ(first->notes.front().GetSpelling().step, 36);
        EXPECT_EQ(Heard(0), OnsetsOf(source_.GetTrack(0))) << entry.time;
    }
}

// A bar line between two ticks starts its measure at the later one; the tick before a new signature stays in the short
// bar that the signature cuts off.
TEST_F(MidiImport, LaysMeasuresOverTheTicksUpToEachSignature) {
    const struct {
        int division;
        std::vector<MidiTimeSignatureEntry> signatures;
        std::vector<std::pair<int, int64_t>> measureAtTick;
        std::vector<int> starts;
    } cases[] = {
        {Quarter,
         {{0, 4, 2}, {2880, 3, 2}},
         {{1918, 0}, {1919, 1}, {2878, 1}, {2879, 1}, {2880, 2}, {4319, 3}},
         {0, 1920, 2880, 4320}},
        {25, {{0, 3, 4}}, {{17, 0}, {18, 1}, {55, 2}, {56, 3}}, {0, 19, 38, 57}},
    };
    for (const auto& [division, signatures, measureAtTick, starts] : cases) {
        source_ = MidiSequence();
        source_.SetDivision(division);
        for (const MidiTimeSignatureEntry& entry : signatures) source_.AddTimeSignature(entry);
        const std::unique_ptr<Score> score = MakeScore(1, 0);
        MeasureGrid grid(source_, DefaultMidiImportOptions(source_), *score);
        for (const auto& [tick, index] : measureAtTick) EXPECT_EQ(grid.MeasureIndexAtTick(tick), index) << tick;
        grid.MeasureAtTick(starts.back());
        ASSERT_EQ(score->MeasureCount(), std::ssize(starts));
        for (const Measure& measure : score->measures) EXPECT_EQ(grid.StartOf(measure), starts[measure.index]);
    }
}

// Channels regrouped into staves read the metre as tracks do: a signature that repeats the one in force is no bar line.
TEST_F(MidiImport, ARepeatedSignatureStartsNoBarEvenForRegroupedChannels) {
    source_.AddTimeSignature({0, 3, 2});
    source_.AddTimeSignature({720, 3, 2});
    AddTrack({{0, 1440, 60}, {1440, 1200, 62}});
    for (const bool channelsAsStaves : {false, true}) {
        options_.channelsAsStaves = channelsAsStaves;
        ASSERT_EQ(Import(), TaskResult::Done);
        ASSERT_EQ(score_->MeasureCount(), 2) << channelsAsStaves;
        for (const Measure& measure : score_->measures) {
            EXPECT_EQ(measure.timeSignature, (TimeSignature{TimeSignatureKind::Numeric, 3, 4})) << channelsAsStaves;
        }
    }
}

// A signature without beats, or with a unit finer than a 256th note, makes no bar: at the start the score's own 4/4
// stands, later the signature in force goes on.
TEST_F(MidiImport, ASignatureThatMakesNoBarLeavesTheOneInForce) {
    const MidiTimeSignatureEntry cases[] = {{0, 0, 2}, {0, 3, 9}, {0, 3, 255}, {1920, 0, 2}, {1920, 5, 12}};
    for (const MidiTimeSignatureEntry& entry : cases) {
        source_ = MidiSequence();
        source_.SetDivision(Quarter);
        if (entry.time > 0) source_.AddTimeSignature({0, 3, 2});
        source_.AddTimeSignature(entry);
        AddTrack({{0, 480, 60}, {2880, 480, 62}});
        ASSERT_EQ(Import(), TaskResult::Done) << entry.time;
        const TimeSignature expected{TimeSignatureKind::Numeric, entry.time > 0 ? 3 : 4, 4};
        for (const Measure& measure : score_->measures) {
            EXPECT_EQ(measure.timeSignature, expected) << entry.time << ' ' << int{entry.denominatorPower};
        }
    }
}

TEST_F(MidiImport, AKeySignatureBeyondSevenSharpsOrFlatsIsC) {
    // Key codes: 1 to 7 count sharps, 8 to 14 one to seven flats.
    const std::pair<int8_t, int> cases[] = {{7, 7}, {-1, 8}, {-7, 14}, {8, 0}, {-8, 0}, {12, 0}, {127, 0}, {-128, 0}};
    for (const auto& [sharpsOrFlats, key] : cases) {
        source_ = MidiSequence();
        source_.SetDivision(Quarter);
        source_.AddKeySignature({0, sharpsOrFlats});
        AddTrack({{0, 480, 60}});
        ASSERT_EQ(Import(), TaskResult::Done);
        EXPECT_EQ(score_->GetStaffMeasureAt(0, 0)->key, static_cast<Key>(key)) << int{sharpsOrFlats};
    }
}

TEST_F(MidiImport, AnAccidentalHoldsToItsBarLine) {
    // In C: F sharp twice in one bar, then F sharp and F natural in the next.
    AddTrack({{0, 480, 66}, {480, 480, 66}, {1920, 480, 66}, {2400, 480, 65}});
    ASSERT_EQ(Import(), TaskResult::Done);
    constexpr int F4 = 38;
    std::vector<Spelling> written;
    ForEachNote(*score_, [&](const Note& note) {
        if (!note.IsRest()) written.push_back(note.GetSpelling());
    });
    EXPECT_EQ(
        written,
        (std::vector<Spelling>{
            {F4, Accidental::Sharp}, {F4, Accidental::None}, {F4, Accidental::Sharp}, {F4, Accidental::Natural}}));
}

// Triplet eighths last 160 ticks. What stands between the triplet notes neither ends their group nor joins it, as long
// as the bracket keeps its length; a plain rest, or a note tied over the bar line, ends the group instead.
TEST_F(MidiImport, TripletsTakeInTheRestsAndChordsBetweenThemThatFitTheBracket) {
    const MidiEvent pan = MidiEvent::Control(200, 0, MidiController::Pan, 20);
    const struct {
        const char* name;
        Notes notes;
        std::vector<MidiEvent> others;
        /// Events under each bracket, in order.
        std::vector<int> brackets;
    } cases[] = {
        {"note, triplet rest, note, note", {{0, 160, 60}, {320, 160, 62}, {480, 160, 64}}, {}, {4}},
        {"a controller inside a triplet", {{0, 160, 60}, {160, 160, 62}, {320, 160, 64}}, {pan}, {3}},
        {"a plain rest between two groups",
         {{0, 160, 60}, {160, 160, 62}, {320, 160, 64}, {960, 160, 65}, {1120, 160, 67}, {1280, 160, 69}},
         {},
         {3, 3}},
        {"a note over the bar line between two groups",
         {{960, 160, 60},
          {1120, 160, 62},
          {1280, 160, 64},
          {1440, 960, 65},
          {2400, 160, 67},
          {2560, 160, 69},
          {2720, 160, 71}},
         {},
         {3, 3}},
    };
    for (const auto& test : cases) {
        source_ = MidiSequence();
        source_.SetDivision(Quarter);
        AddTrack(test.notes, 0, test.others);
        ASSERT_EQ(Import(), TaskResult::Done) << test.name;
        EXPECT_EQ(Heard(0), OnsetsOf(source_.GetTrack(0))) << test.name;
        std::vector<int> brackets;
        for (const Measure& measure : score_->measures) {
            for (const Tuplet& tuplet : measure.staffMeasures[0].voices.front().tuplets) {
                EXPECT_EQ(std::pair(tuplet.actual, tuplet.normal), std::pair(3, 2)) << test.name;
                brackets.push_back(tuplet.EventCount());
            }
        }
        EXPECT_EQ(brackets, test.brackets) << test.name;
    }
}

TEST_F(MidiImport, ANoteWithoutEndIsDroppedAndLaterRestsStay) {
    AddTrack({{0, -1, 50}, {480, 480, 60}, {1440, 240, 62}});
    ASSERT_EQ(Import(), TaskResult::Done);
    EXPECT_EQ(Heard(0), (Onsets{{480, 60}, {1440, 62}}));
}

TEST_F(MidiImport, WithoutNotesGivesAnEmptyScoreOrFails) {
    AddTrack({}, 0, {MidiEvent::Program(0, 0, 1)});
    ASSERT_EQ(Import(), TaskResult::Done);
    EXPECT_EQ(score_->MeasureCount(), 1);
    options_.entries.front().import = true;
    EXPECT_EQ(Import(), TaskResult::Failed);
    task_.cancelled = true;
    EXPECT_EQ(Import(), TaskResult::Cancelled);
}

TEST_F(MidiImport, RefusesMoreMeasuresOrTracksThanAScoreHolds) {
    source_.AddTimeSignature({0, 1, 8});
    AddTrack({{0, 90'000 * Quarter, 60}});
    EXPECT_EQ(Import(), TaskResult::Failed);
    EXPECT_EQ(failure_, MidiImportFailure::Unreadable);
    // Where the reader held the times of a file that goes on further, at a division that leaves few measures.
    source_ = MidiSequence();
    source_.SetDivision(0x7FFF);
    AddTrack({{0, LastMidiFileTick, 60}});
    EXPECT_EQ(Import(), TaskResult::Failed);
    EXPECT_EQ(failure_, MidiImportFailure::Unreadable);

    // Every track but the first plays, so one more than a score holds staves becomes staves.
    source_ = MidiSequence(MostImportedStaves + 2);
    source_.SetDivision(Quarter);
    for (int index = 1; index < source_.GetTrackCount(); ++index) {
        source_.GetTrack(index) = {{MidiEvent::NoteOn(0, 0, 60, 80), MidiEvent::NoteOff(Quarter, 0, 60)}, L"Spoor"};
    }
    options_ = DefaultMidiImportOptions(source_);
    EXPECT_EQ(Import(), TaskResult::Failed);
    EXPECT_EQ(failure_, MidiImportFailure::TooManyTracks);
    // Tracks beyond the one that fails the import are not prepared: appending one moves every other.
    MidiSequence many(MostImportedStaves + 10);
    for (MidiTrack& track : many.Tracks()) track = source_.GetTrack(1);
    EXPECT_EQ(PreprocessMidiForImport(many, DefaultMidiImportOptions(many), {}).sequence.GetTrackCount(),
              MostImportedStaves + 1);
    source_.GetTrack(1).events.clear();
    options_ = DefaultMidiImportOptions(source_);
    EXPECT_EQ(Import(), TaskResult::Done);
    EXPECT_EQ(score_->StaffCount(), MostImportedStaves);
}

TEST_F(MidiImport, SplitsRegroupsAndQuantises) {
    AddTrack({{0, 480, 64}, {0, 480, 67}, {0, 480, 72}, {0, 480, 76}, {960, 100, 59}, {1440, 100, 60}});
    AddTrack({{130, 240, 60}, {635, 170, 59}}, 3);
    options_.entries = {{1, true, MidiClefChoice::Alto, 60}, {0, true, {}, MidiImportTrackEntry::AutomaticSplit}};
    options_.quantization = MidiQuantization::Eighth;
    std::vector<double> fractions;
    const auto progress = [&fractions](double fraction) { fractions.push_back(fraction); };
    const PreparedMidi prepared = PreprocessMidiForImport(source_, options_, progress);
    EXPECT_EQ(fractions, (std::vector{0.0, 0.1, 0.2, 0.3}));
    const std::vector<Onsets> expected{
        {{240, 60}}, {{640, 59}}, {{0, 72}, {0, 76}, {1440, 60}}, {{0, 64}, {0, 67}, {960, 59}}};
    ASSERT_EQ(prepared.sequence.GetTrackCount(), 4);
    for (int staff = 0; staff < 4; ++staff) EXPECT_EQ(OnsetsOf(prepared.StaffTrack(staff)), expected[staff]);
    EXPECT_EQ(prepared.StaffTrack(1).name, L"Spoor Low");
    EXPECT_EQ(prepared.clefs[1], MidiClefChoice::Alto);

    // With no track chosen there is nothing to quantise and nothing more to report.
    MidiImportOptions none = options_;
    for (MidiImportTrackEntry& entry : none.entries) entry.import = false;
    fractions.clear();
    EXPECT_EQ(PreprocessMidiForImport(source_, none, progress).sequence.GetTrackCount(), 0);
    EXPECT_EQ(fractions, std::vector{0.0});

    // Regrouping by channel splits nothing, so it skips the splitting's step.
    options_.channelsAsStaves = true;
    fractions.clear();
    EXPECT_EQ(PreprocessMidiForImport(source_, options_, progress).sequence.GetTrackCount(), 2);
    EXPECT_EQ(fractions, (std::vector{0.0, 0.2, 0.3}));
    ASSERT_EQ(Import(), TaskResult::Done);
    ASSERT_EQ(score_->PartCount(), 2);
    EXPECT_EQ(score_->parts[1].name, L"Kanaal#4");
}

TEST_F(MidiImport, ATripletGridWinsOnlyWhereItLiesNearerAtBothEnds) {
    struct Case {
        PlayedNote played;
        bool triplets;
        std::pair<int, int> quantised;
        int division = Quarter;
        MidiQuantization grid = MidiQuantization::Eighth;
    };
    // Eighths at 480 ticks a quarter: the grid is 240, the triplet grid 160. Thirty-seconds at 120 make a grid of 15,
    // on which a remainder of 7 already rounds up.
    const Case cases[] = {
        {{130, 240, 60}, false, {240, 480}},
        {{130, 240, 60}, true, {240, 480}},
        {{0, 100, 60}, true, {0, 240}},
        {{155, 170, 60}, false, {240, 480}},
        {{155, 170, 60}, true, {160, 320}},
        {{7, 22, 60}, false, {15, 45}, 120, MidiQuantization::ThirtySecond},
        {{6, 21, 60}, false, {0, 15}, 120, MidiQuantization::ThirtySecond},
    };
    for (const Case& test : cases) {
        source_ = MidiSequence();
        source_.SetDivision(test.division);
        AddTrack({test.played});
        options_.quantization = test.grid;
        options_.triplets = test.triplets;
        const PreparedMidi prepared = PreprocessMidiForImport(source_, options_);
        std::pair<int, int> times{-1, -1};
        for (const MidiEvent& event : prepared.sequence.GetTrack(0).events) {
            if (event.IsNoteOn()) times.first = event.time;
            if (event.IsNoteOff()) times.second = event.time;
        }
        EXPECT_EQ(times, test.quantised) << test.played.start << " for " << test.played.length;
    }
}

TEST_F(MidiImport, TurnsTheSustainPedalIntoLinesUpToItsLastLetUp) {
    const auto pedal = [](int time, int value) { return MidiEvent::Control(time, 0, MidiController::Sustain, value); };
    // Pressed again at the moment it is let up, and let up for the last time while the last note sounds.
    AddTrack({{0, 480, 60}, {3000, 480, 60}}, 0,
             {pedal(960, 127), pedal(1000, 100), pedal(2400, 0), pedal(2900, 127), pedal(3200, 0), pedal(3200, 127),
              pedal(3400, 0), pedal(3440, 127), pedal(3440, 0)});
    options_.pedals = true;
    ASSERT_EQ(Import(), TaskResult::Done);
    // A let-up at the very tick of its press still closes a line, of no length.
    ASSERT_EQ(score_->rangeMarkings[RangeKind::PedalLine].Count(), 4);
    const RangeMarking& line = score_->rangeMarkings[RangeKind::PedalLine].front();
    EXPECT_FLOAT_EQ(line.Start().x, score_->measures[0].width / 2);
    EXPECT_EQ(line.End().staffMeasure->MeasureIndex(), 1);
    const RangeMarking& third = *std::next(score_->rangeMarkings[RangeKind::PedalLine].begin(), 2);
    EXPECT_EQ(third.Start().staffMeasure, third.End().staffMeasure);
    EXPECT_LT(third.Start().x, third.End().x);
    const RangeMarking& last = score_->rangeMarkings[RangeKind::PedalLine].back();
    EXPECT_EQ(last.Start().staffMeasure, last.End().staffMeasure);
    EXPECT_FLOAT_EQ(last.Start().x, last.End().x);
}

TEST_F(MidiImport, PlayedAndDamagedFilesGiveASoundScoreOrAFailure) {
    std::mt19937 random(1);
    const auto below = [&](unsigned limit) { return static_cast<int>(random() % limit); };
    Notes notes;
    for (int time = 0; notes.size() < 30; time += below(300)) notes.push_back({time, below(500), below(128)});
    AddTrack(notes);
    const ByteBuffer whole = WriteMidiStream(source_);
    for (int round = 0; round < 60; ++round) {
        ByteBuffer damaged = whole;
        damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        source_ = MidiSequence();
        if (!ReadMidiStream(damaged, source_)) continue;
        options_ = DefaultMidiImportOptions(source_);
        options_.quantization = static_cast<MidiQuantization>(round % 6);
        if (Import() == TaskResult::Done) Heard(0);
    }
}

}  // namespace
}  // namespace varnelo
