#include <gtest/gtest.h>

#include <ranges>

#include "interchange/performance/performance_builder.h"
#include "interchange/performance/previews.h"
#include "score/model/editing/transposition.h"
#include "score/model/traversal.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

/// Such as "60@0+1945 62@2048+1945": key, start and length.
ByteString NotesOf(const MidiTrack& track) {
    ByteString text;
    for (auto on = track.events.begin(); on != track.events.end(); ++on) {
        if (!on->IsNoteOn()) continue;
        const auto off = std::find_if(on, track.events.end(), [&](const MidiEvent& event) {
            return event.IsNoteOff() && event.data1 == on->data1;
        });
        text += Format("%s%d@%d+%d", text.empty() ? "" : " ", int{on->data1}, on->time,
                       off == track.events.end() ? -1 : off->time - on->time);
    }
    return text;
}

class Performing : public testing::Test {
protected:
    std::vector<Chord*> Write(std::string_view music) {
        score_ = MakeScore(1, 1);
        return WriteMusic(*score_, music);
    }

    TaskResult Build() {
        PerformanceBuilder builder(sequence_, *score_, links_);
        static_cast<PerformanceOptions&>(builder) = options_;
        return builder.Build(task_);
    }

    ByteString Played() { return Build() == TaskResult::Done ? NotesOf(sequence_.GetTrack(0)) : "nothing"; }

    template <class Field>
    std::vector<int> OfNoteOns(Field MidiEvent::*field) {
        std::vector<int> values;
        EXPECT_EQ(Build(), TaskResult::Done);
        for (const MidiEvent& event : sequence_.GetTrack(0).events) {
            if (event.IsNoteOn()) values.push_back(event.*field);
        }
        return values;
    }

    void AddDynamic(Chord& chord, DynamicKind kind) {
        chord.GetStaffMeasure()->Attach(std::make_unique<Dynamic>(kind)).SetPosition({.target = &chord});
    }

    std::unique_ptr<Score> score_;
    PerformanceOptions options_;
    MidiSequence sequence_;
    NoteLinkTable links_;
    RecordingTask task_;
};

TEST_F(Performing, FollowsRepeatsEndingsAndJumps) {
    // One word for each measure. A digit is an ending, ":" an end repeat, "{" a begin repeat after the measure. A
    // jump may stand on the first measure of an ending. Where a measure ends a repeat and jumps, the repeat is played
    // before the jump is taken.
    constexpr std::pair<std::string_view, std::string_view> Cases[]{
        {"{ - : -", "012123"},          {"- 1: 2", "0102"},
        {"- 1: 2: 3", "010203"},        {"- 1: 2 - 1: 2", "0102340235"},
        {"S F : s", "012012301"},       {"- 1: 2 c", "01023023"},
        {"- S T d C -", "0123125"},     {"S C d C -", "012014"},
        {"- 1: 2{ - 1: 2", "01023435"}, {"- 2 -", "012"},
        {"- 2: -", "010102"},           {"1: 2", "01"},
        {"S F 1: 2s", "01201301"},      {"- :c -", "0101012"}};
    const std::map<char, JumpMark> jumps{
        {'S', JumpMark::Segno},  {'F', JumpMark::Fine},   {'s', JumpMark::DalSegnoAlFine},
        {'c', JumpMark::DaCapo}, {'T', JumpMark::ToCoda}, {'d', JumpMark::DalSegnoAlCoda},
        {'C', JumpMark::Coda}};
    const auto order = [&](std::string_view plan) {
        score_ = MakeScore(1, 0);
        for (std::string_view rest = plan; !rest.empty();) {
            Measure& measure = score_->InsertMeasure(score_->NewMeasure(TestMeasureWidth));
            WriteMusic(*score_, "C4:4", 0, 0, measure.index).front()->notes.front().step =
                measure.index * StepsPerOctave;
            for (const char sign : NextWord(rest)) {
                if (sign == ':') measure.SetBarlineStyle(BarlineStyle::EndRepeat);
                if (sign == '{') measure.SetBarlineStyle(BarlineStyle::BeginRepeat);
                if (sign >= '1' && sign <= '9') score_->NewMeasureSpan({sign - '0'}, false).SetRange(measure, measure);
                if (jumps.contains(sign)) measure.SetJumpMark(jumps.at(sign));
            }
        }
        ByteString keys;
        for (const int key : OfNoteOns(&MidiEvent::data1)) keys += std::to_string(key / SemitonesPerOctave);
        return keys;
    };
    for (const auto& [plan, expected] : Cases) EXPECT_EQ(order(plan), expected) << plan;
    EXPECT_EQ(task_.marqueesBegun, std::ssize(Cases));
    EXPECT_TRUE(task_.progress.empty());

    // Played as written, the measures tell how far the work has come.
    options_.playRepeats = false;
    EXPECT_EQ(order("{ - : -"), "0123");
    EXPECT_EQ(order("S 1: 2 s"), "0123");
    EXPECT_EQ(task_.progress, (std::vector{0.25, 0.5, 0.75, 1.0, 0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(task_.marqueesBegun, std::ssize(Cases));
}

TEST_F(Performing, ARepeatBackBeforeTheRangeLeavesTheMarksThereAlone) {
    // The range starts at the third measure; the repeat at its fourth leads back to the first, whose Da Capo is
    // played past.
    score_ = MakeScore(1, 0);
    for (int index = 0; index < 5; ++index) {
        Measure& measure = score_->InsertMeasure(score_->NewMeasure(TestMeasureWidth));
        WriteMusic(*score_, "C4:4", 0, 0, measure.index).front()->notes.front().step = measure.index * StepsPerOctave;
    }
    score_->GetMeasure(0)->SetJumpMark(JumpMark::DaCapo);
    score_->GetMeasure(3)->SetBarlineStyle(BarlineStyle::EndRepeat);
    options_.firstMeasure = score_->GetMeasure(2);
    ByteString order;
    for (const int key : OfNoteOns(&MidiEvent::data1)) order += std::to_string(key / SemitonesPerOctave);
    EXPECT_EQ(order, "2301234");
}

TEST_F(Performing, ATieIsOneNoteThatKeepsItsKeyAndEndsAtAJump) {
    Write("F#4:2~ | F4~ | F4");
    EXPECT_EQ(Played(), "66@0+12083");
    EXPECT_EQ(FindPlayedNotes(links_, sequence_.GetTrack(0).events[1].tag)->notes.size(), 3u);
    score_->measures[0].SetBarlineStyle(BarlineStyle::EndRepeat);
    EXPECT_EQ(Played(), "66@0+4096 66@4096+12083");
}

TEST_F(Performing, ATiedNoteIsLetGoWithTheVelocityOfTheChordThatEndsIt) {
    const std::vector<Chord*> chords = Write("C4:1~ | C4:1");
    AddDynamic(*chords[0], DynamicKind::P);
    AddDynamic(*chords[1], DynamicKind::F);
    const auto releases = [&] {
        std::vector<int> velocities;
        EXPECT_EQ(Build(), TaskResult::Done);
        for (const MidiEvent& event : sequence_.GetTrack(0).events) {
            if (event.IsNoteOff()) velocities.push_back(event.data2);
        }
        return velocities;
    };
    EXPECT_EQ(releases(), std::vector{98});
    // Cut off by the end of the range, the note ends with its own velocity.
    options_.lastMeasure = &score_->measures[0];
    EXPECT_EQ(releases(), std::vector{chords[0]->notes.front().velocity});
}

TEST_F(Performing, AnAccidentalHoldsInItsVoiceAsTheEditorReadsIt) {
    Write("C5:4 F#4 | F4");
    WriteMusic(*score_, "F4:8 r r F4", 0, 1);
    std::vector<int> read;
    ForEachNote(*score_, [&](const Note& note) {
        if (!note.IsRest()) read.push_back(note.PlayedPitch());
    });
    EXPECT_EQ(read, (std::vector{72, 66, 65, 65, 65}));
    EXPECT_EQ(OfNoteOns(&MidiEvent::data1), (std::vector{72, 65, 66, 65, 65}));
    // Moving every note a semitone moves every sound a semitone.
    TransposeAll(*score_, 1);
    EXPECT_EQ(OfNoteOns(&MidiEvent::data1), (std::vector{73, 66, 67, 66, 66}));
}

TEST_F(Performing, MarksShapeTheNotes) {
    std::vector<Chord*> chords = Write("C4:4 D4 E4 F4");
    AddSlur(*chords[0], *chords[1]);
    chords[1]->AddArticulationKind(ArticulationKind::Staccato);
    chords[2]->AddArticulationKind(ArticulationKind::Fermata);
    AddRangeMarking(RangeKind::OctaveLine, *chords[3], *chords[3]);
    EXPECT_EQ(Played(), "60@0+2048 62@2048+973 64@4096+2918 77@7168+1945");

    Write("C4+E4+G4:4").front()->SetArpeggio(ArpeggioKind::Down);
    EXPECT_EQ(Played(), "67@0+1945 64@256+1689 60@512+1433");

    chords = Write("g:D4 C4:2 g:E4 g:F4 G4:4");
    chords[0]->graces.front().graceKind = GraceKind::Appoggiatura;
    EXPECT_EQ(Played(), "62@0+2048 60@2048+1945 64@4096+512 65@4608+512 67@5120+972");

    chords = Write("C4:4 E4");
    AddSlur(*chords[0], *chords[1]);
    score_->NewShiftSlide(false).Attach(chords[0]->notes.front(), chords[1]->notes.front());
    chords[1]->SetTremolo(TremoloKind::Eighth);
    // A slide runs beside its note. Under its two strokes the tremolo note is struck once more for its whole length.
    EXPECT_EQ(OfNoteOns(&MidiEvent::data1), (std::vector{60, 60, 61, 62, 63, 64, 64, 64}));
    EXPECT_TRUE(Played().ends_with("64@2048+972 64@2048+972 64@3020+972"));
    // Tied into a tremolo, the note sounds on under the strokes and ends with the tremolo note's length.
    chords = Write("C4:4~ C4");
    chords[1]->SetTremolo(TremoloKind::Eighth);
    EXPECT_EQ(OfNoteOns(&MidiEvent::time), (std::vector{0, 2048, 3020}));
    const std::vector<MidiEvent>& events = sequence_.GetTrack(0).events;
    const MidiEvent& lastOff = *std::find_if(
        events.rbegin(), events.rend(), [](const MidiEvent& event) { return event.IsNoteOff() && event.data1 == 60; });
    EXPECT_EQ(lastOff.time, 2048 + 1945);
    EXPECT_EQ(std::ranges::count_if(events, [](const MidiEvent& event) { return event.IsNoteOff(); }), 3);
    EXPECT_EQ(FindPlayedNotes(links_, lastOff.tag)->notes.size(), 2u);
    // A note held on through its tie still slides; the notes of an arpeggio neither slide nor are struck again.
    chords = Write("C4:4~ C4 E4");
    AddSlur(*chords[0], *chords[2]);
    score_->NewShiftSlide(false).Attach(chords[0]->notes.front(), chords[2]->notes.front());
    EXPECT_EQ(OfNoteOns(&MidiEvent::data1), (std::vector{60, 60, 61, 62, 63, 64}));
    EXPECT_TRUE(Played().ends_with("60@0+512 61@512+512 62@1024+512 63@1536+512 64@4096+1945"));
    chords = Write("C4+G4:4 E4");
    chords[0]->SetArpeggio(ArpeggioKind::Up);
    score_->NewShiftSlide(false).Attach(chords[0]->notes.front(), chords[1]->notes.front());
    EXPECT_EQ(Played(), "60@0+1945 67@256+1689 64@2048+1945");
    // A glissando runs in place of its note, however short the steps.
    chords = Write("C4:4 E4");
    AddSlur(*chords[0], *chords[1]);
    score_->NewLink(LinkKind::WavyGlissando).Attach(chords[0]->notes.front(), chords[1]->notes.front());
    EXPECT_EQ(Played(), "60@0+512 61@512+512 62@1024+512 63@1536+512 64@2048+1945");
    // A note that starts a glissando and a slide runs both, and the note itself still ends at its end.
    chords = Write("C4:4 E4 D4");
    AddSlur(*chords[0], *chords[1]);
    score_->NewLink(LinkKind::WavyGlissando).Attach(chords[0]->notes.front(), chords[1]->notes.front());
    score_->NewShiftSlide(false).Attach(chords[0]->notes.front(), chords[2]->notes.front());
    EXPECT_EQ(OfNoteOns(&MidiEvent::data1), (std::vector{60, 60, 61, 62, 61, 63, 64, 62}));
    {
        const std::vector<MidiEvent>& played = sequence_.GetTrack(0).events;
        EXPECT_TRUE(std::ranges::any_of(played, [](const MidiEvent& event) {
            return event.IsNoteOff() && event.data1 == 60 && event.time == 2048;
        }));
    }
    chords = Write("C2:64 C6:4");
    chords[0]->AddArticulationKind(ArticulationKind::Staccatissimo);
    score_->NewLink(LinkKind::WavyGlissando).Attach(chords[0]->notes.front(), chords[1]->notes.front());
    EXPECT_EQ(OfNoteOns(&MidiEvent::data1).size(), 49u);

    Write("C4:4 E4").front()->SetTremolo(TremoloKind::TwoNoteEighth);
    EXPECT_EQ(Played(), "60@0+486 64@512+486 60@1024+486 64@1536+486");
    // A glissando from a note of the pair runs in each of its turns.
    chords = Write("C4:4 E4 D4");
    chords[0]->SetTremolo(TremoloKind::TwoNoteEighth);
    score_->NewLink(LinkKind::WavyGlissando).Attach(chords[0]->notes.front(), chords[2]->notes.front());
    EXPECT_EQ(Played(), "60@0+243 61@243+243 64@512+486 60@1024+243 61@1267+243 64@1536+486 62@2048+1945");
    // Each turn of the pair plays its chord whole, grace notes first.
    Write("g:D4 C4:4 E4").front()->SetTremolo(TremoloKind::TwoNoteEighth);
    EXPECT_EQ(Played(), "62@0+128 60@128+364 64@512+486 62@1024+128 60@1152+364 64@1536+486");

    chords = Write("C4:16 C4 C4 C4 C4 | D4:4");
    AddTuplet(*chords[0], *chords[4], 5, 4);
    EXPECT_TRUE(Played().ends_with("60@1638+389 62@2048+1945"));
}

TEST_F(Performing, VelocityComesFromDynamicsHairpinsAndAccents) {
    const std::vector<Chord*> chords = Write("C4:1 | C4:2 C4 | C4 C4 | C4 C4 | C4");
    AddDynamic(*chords[1], DynamicKind::P);
    AddRangeMarking(RangeKind::Hairpin, *chords[1], *chords[5]);
    AddDynamic(*chords[5], DynamicKind::Ff);
    chords[6]->AddArticulationKind(ArticulationKind::Accent);
    EXPECT_EQ(OfNoteOns(&MidiEvent::data2), (std::vector{78, 61, 74, 87, 100, 113, 120, 113}));
    chords[1]->AddArticulationKind(ArticulationKind::StrongAccent);
    EXPECT_EQ(OfNoteOns(&MidiEvent::data2), (std::vector{78, 96, 74, 87, 100, 113, 120, 113}));

    // Each bar line that a hairpin crosses has a whole velocity, from which the next bar rises.
    const std::vector<Chord*> bars = Write("C4:1 | C4:4 C4 C4 C4 | C4:1 | C4:1");
    AddDynamic(*bars[0], DynamicKind::P);
    AddRangeMarking(RangeKind::Hairpin, *bars[0], *bars[6]);
    AddDynamic(*bars[6], DynamicKind::Ff);
    EXPECT_EQ(OfNoteOns(&MidiEvent::data2), (std::vector{61, 78, 83, 87, 92, 96, 113}));
}

TEST_F(Performing, VibratoBendsAndIsCentredAfterwards) {
    const auto bends = [&] {
        EXPECT_EQ(Build(), TaskResult::Done);
        std::vector<MidiEvent> events = sequence_.GetTrack(0).events;
        std::erase_if(events, [](const MidiEvent& event) { return event.Message() != MidiMessage::PitchBend; });
        return events;
    };
    std::vector<Chord*> chords = Write("C4:4 D4");
    AddRangeMarking(RangeKind::VibratoLine, *chords[0], *chords[0], 1);
    std::vector<MidiEvent> bent = bends();
    ASSERT_EQ(bent.size(), 33u);
    EXPECT_EQ(bent[5], MidiEvent::PitchBend(321, 0, 8192 + 1024));
    EXPECT_EQ(bent.back(), MidiEvent::PitchBend(2047, 0, 8192));

    // The chords of a tremolo bend as any other, and the pitch is centred after them.
    chords = Write("C4:4 E4 D4");
    chords[0]->SetTremolo(TremoloKind::TwoNoteEighth);
    AddRangeMarking(RangeKind::VibratoLine, *chords[0], *chords[1], 1);
    bent = bends();
    // The pair sounds in the time of one of them, yet each bends over its written value, the second from where it
    // starts, half way.
    ASSERT_EQ(bent.size(), 65u);
    EXPECT_EQ(std::ranges::count(bent, MidiEvent::PitchBend(1024 + 321, 0, 8192 + 1024)), 1);
    EXPECT_EQ(std::ranges::count(bent, MidiEvent::PitchBend(1024 + 1985, 0, 8192 + 174)), 1);
    EXPECT_EQ(std::ranges::count(bent, MidiEvent::PitchBend(2047, 0, 8192)), 1);
}

TEST_F(Performing, ARitardandoSlowsByStepsUntilATempo) {
    Write("C4:1 | C4 | C4 | C4");
    score_->measures[0].AttachTempoChange(std::make_unique<TempoChange>(TempoChangeKind::MoltoRitardando));
    score_->measures[1].AttachTempoChange(std::make_unique<TempoChange>(TempoChangeKind::ATempo));
    score_->measures[3].SetTempoMark({.tempo = {1, 4}, .hasTempoMark = true});
    options_.tempoPercent = 50;
    ASSERT_EQ(Build(), TaskResult::Done);
    EXPECT_EQ(sequence_.TempoMap(), (std::vector<MidiTempoEntry>{{0, 1'000'000},
                                                                 {2048, 1'132'075},
                                                                 {4096, 1'333'333},
                                                                 {6144, 1'578'947},
                                                                 {8192, 1'000'000},
                                                                 {24576, MidiTempoEntry::Slowest}}));
    // A range that starts elsewhere gives its own tempo after the score's.
    options_.firstMeasure = &score_->measures[3];
    ASSERT_EQ(Build(), TaskResult::Done);
    EXPECT_EQ(sequence_.TempoMap(), (std::vector<MidiTempoEntry>{{0, 1'000'000}, {0, MidiTempoEntry::Slowest}}));
}

TEST_F(Performing, PlaysAChosenPartWithItsVoicesInStep) {
    Write("C4:4 D4 E4 F4 | r:1 | G4");
    WriteMusic(*score_, "C3:2 E3", 0, 1);
    score_->GetStaffMeasureAt(1, 0)->SetSimileMark(std::make_unique<SimileMark>(SimileKind::OneMeasure));
    options_ = {.lastMeasure = &score_->measures[1], .startOffset = 2048, .endOffset = 0};
    EXPECT_EQ(Played(), "62@0+1945 64@2048+1945 52@2048+3891 65@4096+1945 60@6144+1945 48@6144+3891");
    options_.voiceMuted = {true, true};
    EXPECT_EQ(Played(), "nothing");
    task_.cancelled = true;
    EXPECT_EQ(Build(), TaskResult::Cancelled);
    task_.cancelled = false;

    // A repeated measure sounds in the key of the measure that repeats it.
    options_ = {};
    Write("F4:1 | r:1");
    StaffMeasure& repeating = *score_->GetStaffMeasureAt(1, 0);
    repeating.key = Key::G;
    repeating.SetSimileMark(std::make_unique<SimileMark>(SimileKind::OneMeasure));
    EXPECT_EQ(OfNoteOns(&MidiEvent::data1), (std::vector{65, 66}));
}

TEST_F(Performing, PlaysFromASelectedNoteAndCanPadTheEnd) {
    const std::vector<Chord*> chords = Write("C4:4 D4 E4 F4~ | F4:4");
    PerformanceBuilder builder(sequence_, *score_, links_);
    builder.StartAtEvent(*chords[2]);
    EXPECT_EQ(builder.firstMeasure, &score_->measures[0]);
    EXPECT_EQ(builder.startOffset, 4096);
    EXPECT_FALSE(builder.HasRepeatsOrJumps());
    builder.padEnd = true;
    ASSERT_EQ(builder.Build(task_), TaskResult::Done);
    EXPECT_EQ(NotesOf(sequence_.GetTrack(0)), "64@0+1945 65@2048+3993");
    // The last events: a silent note at the end, and two let-goes a tick later.
    const std::vector<MidiEvent>& events = sequence_.GetTrack(0).events;
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(std::vector(events.end() - 3, events.end()),
              (std::vector{MidiEvent::NoteOn(6144, 0, 0, 0), MidiEvent::NoteOff(6145, 0, 0),
                           MidiEvent::NoteOff(6145, 0, 0)}));

    score_->measures[1].SetJumpMark(JumpMark::Fine);
    EXPECT_TRUE(builder.HasRepeatsOrJumps());
    EXPECT_FALSE(builder.HasRepeats());
    score_->measures[1].SetJumpMark(JumpMark::None);
    score_->measures[0].SetBarlineStyle(BarlineStyle::BeginRepeat);
    EXPECT_FALSE(builder.HasRepeatsOrJumps());
    EXPECT_FALSE(builder.HasRepeats());
    score_->measures[0].SetBarlineStyle(BarlineStyle::DoubleRepeat);
    EXPECT_TRUE(builder.HasRepeatsOrJumps());
    EXPECT_TRUE(builder.HasRepeats());
}

TEST_F(Performing, ACancelIsHeardBetweenTheNotesOfAMeasure) {
    // Asked before the measure and before each note: the fourth question comes before the third note.
    struct CancelOnFourthQuery : RecordingTask {
        int queries = 0;
        bool IsCancelled() override { return ++queries >= 4; }
    } task;
    Write("C4:4 D4 E4 F4");
    PerformanceBuilder builder(sequence_, *score_, links_);
    EXPECT_EQ(builder.Build(task), TaskResult::Cancelled);
    EXPECT_EQ(links_.size(), 4u);  // two notes, each struck and let go
}

TEST_F(Performing, GivesEachPlayedStaffATrackAndAChannel) {
    const auto channels = [&](int staves) {
        score_ = MakeScore(staves, 1);
        for (Staff& staff : score_->staves) staff.program = staff.index;
        score_->staves[1].played = false;
        WriteMusic(*score_, "F#2:4", AddStaff(*score_, StaffType::Percussion).index);
        EXPECT_EQ(Build(), TaskResult::Done);
        std::vector<int> found;
        // Appended in score order: the first staff's track is the head of the list, numbered last.
        for (const MidiTrack& track : std::views::reverse(sequence_.Tracks()))
            found.push_back(track.events.back().Channel());
        return found;
    };
    EXPECT_EQ(channels(10), (std::vector{0, 2, 3, 4, 5, 6, 7, 8, 10, 9}));
    EXPECT_EQ(channels(16), (std::vector{0, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 15, 9}));
    // The silent staff keeps the channel of its program; the drum channel never goes to a melody.
    EXPECT_EQ(channels(20), (std::vector{0, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 15, 15, 15, 15, 15, 9}));
}

TEST_F(Performing, ThereIsNothingToHearWithoutAPlayedStaffOrANote) {
    Write("r:2 r | r:1");
    EXPECT_EQ(Build(), TaskResult::Failed);
    EXPECT_TRUE(links_.empty());

    Write("C4:1");
    score_->staves[0].played = false;
    EXPECT_EQ(Build(), TaskResult::Failed);
    score_->staves[0].played = true;
    EXPECT_EQ(Build(), TaskResult::Done);

    // A silent staff is performed, so its notes count, but it gets no track.
    score_ = MakeScore(2, 1);
    WriteMusic(*score_, "r:1", 0);
    WriteMusic(*score_, "C4:1", 1);
    score_->staves[1].played = false;
    ASSERT_EQ(Build(), TaskResult::Done);
    EXPECT_EQ(sequence_.GetTrackCount(), 1);
    EXPECT_EQ(NotesOf(sequence_.GetTrack(0)), "");
    EXPECT_EQ(links_.size(), 2u);
}

TEST_F(Performing, PreviewsSoundAsWritten) {
    const std::vector<Chord*> chords = Write("F#4:4~ | F4:4.");
    ASSERT_TRUE(PreviewNote(sequence_, chords[1]->notes.front()));
    EXPECT_EQ(NotesOf(sequence_.GetTrack(0)), "66@0+3072");

    ChordSymbol symbol;
    symbol.data.SetFrets(std::array<int8_t, 6>{-1, 0, 7, -1, -1, 5});
    symbol.data.baseFret = 5;
    MidiTrack track;
    ASSERT_TRUE(PreviewFretboardChordOn(track, symbol));
    EXPECT_EQ(NotesOf(track), "45@0+-1 57@0+-1 69@0+-1");

    // An open E major, struck at the fixed strength of a strummed chord and held a quarter.
    symbol.data.SetFrets(std::array<int8_t, 6>{0, 2, 2, 1, 0, 0});
    symbol.data.baseFret = 1;
    ASSERT_TRUE(PreviewFretboardChord(sequence_, symbol));
    EXPECT_EQ(NotesOf(sequence_.GetTrack(0)), "40@0+2048 47@0+2048 52@0+2048 56@0+2048 59@0+2048 64@0+2048");
    EXPECT_TRUE(std::ranges::all_of(sequence_.GetTrack(0).events,
                                    [](const MidiEvent& event) { return !event.IsNoteOn() || event.data2 == 78; }));

    // A drum staff sounds on the drum channel, its program change too.
    score_->staves[0].type = StaffType::Percussion;
    ASSERT_TRUE(PreviewChord(sequence_, *chords[0]));
    const std::vector<MidiEvent>& events = sequence_.GetTrack(0).events;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Message(), MidiMessage::ProgramChange);
    EXPECT_TRUE(std::ranges::all_of(events, [](const MidiEvent& event) { return event.Channel() == MidiDrumChannel; }));
    EXPECT_EQ(events[2].time, 2048);
}

}  // namespace
}  // namespace varnelo
