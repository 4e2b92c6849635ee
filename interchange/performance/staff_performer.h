#pragma once

#include <array>
#include <bitset>
#include <optional>
#include <unordered_set>
#include <vector>

#include "interchange/performance/dynamics_plan.h"
#include "interchange/performance/note_keys.h"
#include "interchange/performance/performance_builder.h"

namespace varnelo {

struct TremoloStrokes {
    DurationCode value = DurationCode::Eighth;
    /// The least number that is played.
    int count = 1;
};

/// Nothing for no tremolo.
std::optional<TremoloStrokes> TremoloValue(TremoloKind kind);

/// What the staves of one performance have in common.
struct PerformanceContext {
    PerformanceContext(const Score& score, NoteLinkTable& table);

    NoteLinkTable& noteLinks;
    std::vector<int64_t> measureStarts;
    std::unordered_set<const Chord*> slurred;
    NoteKeys keys;
    RangeIndex vibratoLines;
    /// The channels whose pitch a vibrato has left bent.
    std::bitset<MidiChannelCount> bent;
};

/// When a chord sounds: in the performance, and in the written score.
struct Moment {
    int time = 0;
    int measureIndex = 0;
    int offset = 0;
};

/// Turns the chords of one staff into the events of its track.
class StaffPerformer {
public:
    StaffPerformer(const Staff& staff, int channel, PerformanceContext& context);

    /// Ends the ties that do not lead into this music, as after a jump. The music is read in the given key.
    void BeginMeasure(const StaffMeasure& music, Key key, int time);
    /// The chord must be one of that music.
    void PerformEvent(const Chord& chord, const Moment& moment);
    /// Ends whatever still sounds.
    MidiTrack Finish(int time, bool padEnd);

private:
    /// A note that sounds on through a tie.
    struct HeldNote {
        const Note* tiedTo;
        int key;
        int velocity;
        /// Of its note-on.
        size_t link;
    };
    /// One note of a chord, as it is to be played.
    struct Stroke {
        Note& note;
        int start;
        int length;
        int velocity;
    };

    void PlayTwoNoteTremolo(const Chord& chord, const Moment& moment);
    void EmitEventNotes(const Chord& chord, int time, int velocity);
    int PlayGraceNotes(const Chord& chord, int time, int span);
    int SoundingLength(const Chord& chord, int span) const;
    void PlayNote(const Stroke& stroke);
    void PlayUntied(const Stroke& stroke);
    void PlayTremolo(const Stroke& stroke, const TremoloStrokes& strokes);
    /// A note tied from one still held sounds on: no new stroke. False when nothing held leads to it.
    bool ContinueTie(const Stroke& stroke);
    bool PlayChromaticRun(const Stroke& stroke, const Note* target);
    void PlayVibrato(const Chord& chord, int time);

    HeldNote Strike(const Stroke& stroke, int key);
    void Sound(const Stroke& stroke, int key);
    void HoldOrRelease(HeldNote held, const Stroke& stroke);
    void Release(const HeldNote& held, int time);
    template <class Predicate>
    void ReleaseHeld(int time, Predicate ends);
    size_t EmitNote(MidiEvent event, std::vector<Note*> notes);

    const Staff& staff_;
    int channel_;
    PerformanceContext& context_;
    DynamicsPlan dynamics_;
    std::vector<HeldNote> held_;
    MidiTrack track_;
};

}  // namespace varnelo
