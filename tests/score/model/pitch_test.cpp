/*
 * Checks how written notes become sounding pitches and back, through key signatures, clefs,
 * carried accidentals, octave lines, transposition, ties and linked staves. Each score is built
 * from a short text by WriteMusic, whose returned chords give a test its notes by index. Pitches
 * are MIDI numbers with C4 at 60; steps count letter names, with C4 at 35, so a step has no pitch
 * until a key or accidental is applied.
 */
#include <gtest/gtest.h>

#include "score/model/editing/linked_staves.h"
#include "score/model/editing/transposition.h"
#include "score/model/traversal.h"
#include "tests/fixtures/score/model/score_builder.h"

namespace varnelo {
namespace {

// Leaves out rests but lists graces and each note of a chord, so an index here equals a chord
// index only in plain one-note music, as ChangingANoteKeepsTheOthersSounding requires.
std::vector<int> Pitches(const Score& score) {
    std::vector<int> pitches;
    ForEachNote(score, [&](const Note& note) {
        if (!note.IsRest()) pitches.push_back(note.PlayedPitch());
    });
    return pitches;
}

TEST(Pitch, EveryKeyGivesItsMajorScale) {
    // Both tables are indexed by the Key code: C, the seven sharp keys, then the seven flat keys.
    // Reordering the enum means reordering both.
    const char* const tonics[KeyCount]{"C4", "G4",  "D4",  "A4",  "E4",  "B4",  "F#4", "C#4",
                                       "F4", "Bb4", "Eb4", "Ab4", "Db4", "Gb4", "Cb4"};
    const int tonicPitches[KeyCount]{60, 67, 62, 69, 64, 71, 66, 61, 65, 70, 63, 68, 61, 66, 59};
    const int majorScale[]{0, 2, 4, 5, 7, 9, 11};
    for (int code = 0; code < KeyCount; ++code) {
        KeySignature signature(static_cast<Key>(code));
        for (int degree = 0; degree < StepsPerOctave; ++degree) {
            EXPECT_EQ(signature.Apply({ParseNoteName(tonics[code]).step + degree}),
                      tonicPitches[code] + majorScale[degree])
                << tonics[code];
        }
    }
    // The second argument counts fifths. A fifth above C sharp would need eight sharps, so the
    // answer wraps round to A flat, which sounds the same.
    EXPECT_EQ(TransposeKey(Key::CSharp, 1), Key::AFlat);
    EXPECT_EQ(TransposeKey(Key::F, -1), Key::BFlat);
}

TEST(Pitch, ClefsPlaceNotesAndKeySignatures) {
    const std::pair<Clef, const char*> bottomLines[]{{Clef::Treble, "E4"},
                                                     {Clef::Bass, "G2"},
                                                     {Clef::Alto, "F3"},
                                                     {Clef::Tenor, "D3"},
                                                     {Clef::TrebleOctaveDown, "E3"}};
    for (const auto& [clef, name] : bottomLines) {
        EXPECT_EQ(StepOfStaffPosition(0, clef), ParseNoteName(name).step);
        const auto letter = [&](int index, Key key) {
            return "CDEFGAB"[StepOfStaffPosition(KeyAccidentalPosition(clef, index, key), clef) % StepsPerOctave];
        };
        for (int index = 0; index < 7; ++index) {
            EXPECT_EQ(letter(index, Key::CSharp), "FCGDAEB"[index]);
            EXPECT_EQ(letter(index, Key::CFlat), "BEADGCF"[index]);
        }
    }
    EXPECT_EQ(PitchName(61, true), L"C#4");
    EXPECT_EQ(PitchName(61, false), L"Db4");
}

TEST(Pitch, AccidentalsCarryWithinTheirVoiceOctaveAndMeasure) {
    const auto score = MakeScore(1, 1);
    WriteMusic(*score, "F4 g:F#4 g:F4 F5 F4 Fn4 Gx4 G4 | G4");
    WriteMusic(*score, "G4", 0, 1);
    // The grace F#4 gives 66 and its sharp lasts through the next grace and the later F4, while F5
    // stays 77 and the natural restores 65. The double sharp makes both Gs 69, but G4 is 67 in the
    // next bar and in the other voice.
    EXPECT_EQ(Pitches(*score), (std::vector{65, 66, 66, 77, 66, 65, 69, 69, 67, 67}));
}

TEST(Pitch, AnOctaveLineShiftsOnlyWhatItCovers) {
    const auto score = MakeScore(2, 1);
    const auto chords = WriteMusic(*score, "C4 C4 | C4 | C4 C4");
    AddRangeMarking(RangeKind::OctaveLine, *chords[1], *chords[3], static_cast<int>(OctaveLineType::TwoOctavesDown));
    std::vector<int> shifts;
    for (const Chord* chord : chords) shifts.push_back(chord->OctaveShift());
    EXPECT_EQ(shifts, (std::vector{0, -2, -2, -2, 0}));
    EXPECT_EQ(WriteMusic(*score, "| C4", 1)[0]->OctaveShift(), 0);
}

TEST(Pitch, ChangingANoteKeepsTheOthersSounding) {
    for (const char* changed : {"F4", "Fn4", "Fb4", "F#4", "G4", "G#4", "Gb4", "Gn4"}) {
        for (const char* music : {"C4 F#4 F4 G4 F4", "F#4 F4 Gb4 F4 G4", "G#4 Fb4 Fn4 G4", "F#4 Fn4 F4 G#4"}) {
            const auto score = MakeScore(1, 1);
            Note& note = WriteMusic(*score, music)[1]->notes[0];
            std::vector<int> expected = Pitches(*score);
            const Spelling spelling = ParseNoteName(changed);

            // Must be asked before the step changes, because the result covers both the old step
            // and the new one. Turning the F#4 of "C4 F#4 F4 G4 F4" into G4 removes the sharp that
            // the next F4 relied on, so that F4 needs its own sharp to stay at 66.
            const AccidentalCarryResult carry = note.AccidentalCarry(spelling, true);
            note.SetStep(spelling.step);
            note.SetAccidental(carry.accidental);
            for (const AccidentalFix& fix : {carry.onOldStep, carry.onNewStep}) {
                if (fix.note) fix.note->SetAccidental(fix.accidental);
            }
            const bool written = spelling.accidental != Accidental::None;
            // Without a written accidental the key and the bar decide how the new step sounds, so
            // that pitch is read back instead of computed.
            expected[1] = written ? DiatonicToMidi(spelling.step, 0, spelling.accidental) : note.PlayedPitch();
            EXPECT_EQ(Pitches(*score), expected) << music << " to " << changed;
        }
    }
}

TEST(Pitch, AddingOrRemovingAnAccidentalNamesTheNoteItAffects) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "F#4 G4 F4 F4");
    const Note& sharp = chords[0]->notes[0];
    // The G4 is on another step, so the third chord is the first to lose the sharp. The fourth
    // then follows the sign placed on the third.
    EXPECT_EQ(sharp.CarryForRemoval().note, &chords[2]->notes[0]);
    EXPECT_EQ(sharp.CarryForRemoval().accidental, Accidental::Sharp);
    EXPECT_EQ(sharp.CarryForAccidental().accidental, Accidental::Natural);
    EXPECT_EQ(chords[2]->notes[0].CarryForRemoval().note, nullptr);
}

TEST(Pitch, ANoteSpellsAPitchInTheKeyOfItsMeasure) {
    const auto score = MakeScore(1, 1);
    StaffMeasure& bar = *score->GetStaffMeasureAt(0, 0);
    const Note& note = WriteMusic(*score, "C4")[0]->notes[0];
    const std::tuple<Key, int, Spelling> cases[] = {
        {Key::C, 61, {35, Accidental::Sharp}},    {Key::D, 61, {35, Accidental::Sharp}},
        {Key::EFlat, 61, {36, Accidental::Flat}}, {Key::EFlat, 62, {36, Accidental::Natural}},
        {Key::CFlat, 70, {41, Accidental::Flat}}, {Key::CSharp, 70, {40, Accidental::Sharp}},
    };
    for (const auto& [key, pitch, spelling] : cases) {
        bar.key = key;
        EXPECT_EQ(note.SpellPitch(pitch), spelling) << static_cast<int>(key) << ' ' << pitch;
    }
    EXPECT_EQ(Note::Create(MiddleCStep)->SpellPitch(61), (Spelling{0, Accidental::None}));
}

TEST(Transposition, MovesEveryPitchByTheIntervalInAnyKey) {
    for (int key = 0; key < KeyCount; ++key) {
        for (int semitones = -13; semitones <= 13; ++semitones) {
            const auto score = MakeScore(1, 1);
            StaffMeasure& bar = *score->GetStaffMeasureAt(0, 0);
            bar.key = static_cast<Key>(key);
            const auto chords = WriteMusic(*score, "g:D4+F#4 F4+A4 r Bn4 Gx4 G4 Ebb5 E5 C#5~ C5");
            WriteMusic(*score, "F4 G4", 0, 1);
            std::vector<int> expected = Pitches(*score);
            for (int& pitch : expected) pitch += semitones;

            // Seven fifths make 49 semitones, which is four octaves and one semitone, so the key
            // moves along with the notes. The bar already holds the new key when Transpose runs,
            // so the old one has to be passed in.
            const Key written = std::exchange(bar.key, TransposeKey(bar.key, 7 * semitones));
            Transpose(bar, written, semitones);
            ASSERT_EQ(Pitches(*score), expected) << key << ' ' << semitones;
            // A tie joins equal steps, so the C#5 and the C5 that inherits its sharp must end up
            // on the same step in each key.
            ASSERT_TRUE(chords.back()->notes[0].IsTiedFromPrevious()) << key << ' ' << semitones;
        }
    }
}

TEST(Transposition, RoomEndsAtTheEdgeOfTheStaffAndLeavesPercussionOut) {
    const auto score = MakeScore(1, 1);
    AddStaff(*score, StaffType::Percussion);
    WriteMusic(*score, "g:C4+A#7 C3");
    const Note& drum = WriteMusic(*score, "C2", 1)[0]->notes[0];
    const TranspositionRoom room = TranspositionRange(*score, {});
    EXPECT_EQ(room.up, 0);
    // C3 may drop from 48 to 42. The drum already lies below that at 36, so it was not counted.
    EXPECT_EQ(room.down, -6);
    TransposeAll(*score, -2);
    EXPECT_EQ(drum.MidiPitch(), 36);
}

TEST(Ties, ReachOnlyTheSameStepInTheVeryNextEvent) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4+E4~ | E4+G4~ r G4~ | | G4");
    Note& e = chords[0]->notes[1];
    EXPECT_EQ(e.tie->SecondNote(), &chords[1]->notes[0]);
    EXPECT_EQ(chords[1]->notes[0].TieSource(), &e);
    // The C4 is tied too, but no C follows, so its tie stays open for a note placed on middle C.
    EXPECT_EQ(chords[1]->notes[1].OpenTieBefore(MiddleCStep), &chords[0]->notes[0]);
    EXPECT_EQ(chords[1]->notes[1].tie->SecondNote(), nullptr);
    // The empty measure before the last G4 breaks the tie, just as the rest did above.
    EXPECT_EQ(chords[3]->notes[0].tie->SecondNote(), nullptr);
}

TEST(LinkedStaves, CounterpartsGoByPlaceDepthAndStep) {
    const auto score = MakeScore(3, 1);
    const auto own = WriteMusic(*score, "C4 g:A4 g:B4 D4+F4");
    const auto twin = WriteMusic(*score, "C4 g:A4 g:B4 F4", 1);
    WriteMusic(*score, "C4", 2);
    score->staves[0].AddLinkedStaff(score->staves[1]);
    score->staves[0].AddLinkedStaff(score->staves[2]);

    EXPECT_EQ(LinkedEvents(*own[0]).size(), 2u);
    EXPECT_EQ(LinkedEvents(own[1]->graces[1]), std::vector<Event*>{&twin[1]->graces[1]});
    EXPECT_TRUE(LinkedNotes(own[1]->notes[0]).empty());
    // The third staff matches the C4 but has nothing at the second place, so it adds no pair.
    EXPECT_EQ(LinkedNotePairs(own[0]->notes[0], own[1]->notes[1]),
              (std::vector{std::pair(&twin[0]->notes[0], &twin[1]->notes[0])}));
    EXPECT_TRUE(LinkedEventPairs(*own[0], *twin[1]).empty());
}

}  // namespace
}  // namespace varnelo
