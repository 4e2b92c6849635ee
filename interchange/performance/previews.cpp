/*
 * Builds the MIDI for sounding a single note, pitch, chord or chord symbol. Each PreviewOf
 * overload gathers keys and velocities, with the staff and measure where known, into a Preview.
 * FillTrack turns that into events on one track, and FillSequence wraps the track with a division
 * and a tempo. The public functions pair one overload with one of these two, and pass on whether
 * any sound was found.
 */
#include "interchange/performance/previews.h"

#include <algorithm>
#include <array>
#include <vector>

#include "interchange/performance/note_keys.h"
#include "interchange/performance/performance_time.h"

namespace varnelo {
namespace {

/// Notes that are struck together.
struct Preview {
    struct Sound {
        int key = 0;
        // Stays in force for keys given as bare pitches, which have no note to take a velocity
        // from.
        int velocity = Note::DefaultVelocity;
    };

    // Null leaves out the program change and puts the notes on channel 0.
    const Staff* staff = nullptr;
    // Null gives the sequence a default-constructed tempo.
    const Measure* measure = nullptr;
    std::vector<Sound> sounds;

    void Add(const Note& note) {
        // A rest adds no sound, so a preview of rests alone answers false.
        if (!note.IsRest()) sounds.push_back({SoundingKey(note), note.velocity});
    }
    void Add(int pitch) { sounds.push_back({std::clamp(pitch, 0, PitchCount - 1)}); }
};

Preview SilenceAt(const StaffMeasure* place) {
    return place ? Preview{place->staff, place->measure} : Preview{};
}

Preview PreviewOf(const Note& note) {
    Preview preview = SilenceAt(note.GetStaffMeasure());
    preview.Add(note);
    return preview;
}

Preview PreviewOf(const Event& event) {
    Preview preview = SilenceAt(event.GetStaffMeasure());
    for (const Note& note : event.notes) preview.Add(note);
    return preview;
}

Preview PreviewOf(const Staff& staff, int pitch) {
    Preview preview{&staff};
    preview.Add(pitch);
    return preview;
}

/// A guitar's, continued upwards in fourths.
int OpenStringPitch(size_t string) {
    constexpr std::array Guitar{40, 45, 50, 55, 59, 64};
    constexpr int Fourth = 5;
    return string < Guitar.size() ? Guitar[string] : Guitar.back() + Fourth * static_cast<int>(string - Guitar.size());
}

Preview PreviewOf(const ChordSymbol& symbol) {
    Preview preview = SilenceAt(symbol.owner);
    // Read where the symbol stands, so that the chord sounds in the same octave as notes there. An
    // upward shift of one octave turns fret 3 on the lowest string from 40 + 3 = 43 into 55.
    const int shift = symbol.owner ? symbol.owner->OctaveShiftAt(symbol.XPosition()) * SemitonesPerOctave : 0;
    const std::span<const int8_t> frets = symbol.data.Frets();
    for (size_t string = 0; string < frets.size(); ++string) {
        // Fret 0 is the open string and sounds; a negative fret leaves its string silent.
        if (frets[string] >= 0) preview.Add(OpenStringPitch(string) + frets[string] + shift);
    }
    return preview;
}

/// A length of 0 writes no note-offs.
bool FillTrack(MidiTrack& track, const Preview& preview, int length = 0) {
    const int channel = preview.staff && preview.staff->type == StaffType::Percussion ? MidiDrumChannel : 0;
    track.events.clear();
    if (preview.staff) track.AddEvent(MidiEvent::Program(0, channel, preview.staff->program));
    for (const auto& [key, velocity] : preview.sounds) {
        track.AddEvent(MidiEvent::NoteOn(0, channel, key, velocity));
        if (length > 0) track.AddEvent(MidiEvent::NoteOff(length, channel, key, velocity));
    }
    // With a length, the loop adds each note-off before the next note-on, so the events are out of
    // time order until here.
    track.SortEvents();
    return !preview.sounds.empty();
}

bool FillSequence(MidiSequence& sequence, const Preview& preview, int length = PerformanceDivision) {
    sequence.Clear();
    // Clear comes first, and the track must exist before GetTrack(0) is filled below.
    sequence.SetTrackCount(1);
    sequence.SetDivision(PerformanceDivision);
    sequence.AddTempoChange({0, MicrosecondsPerQuarter(preview.measure ? preview.measure->tempo : Tempo())});
    return FillTrack(sequence.GetTrack(0), preview, length);
}

}  // namespace

bool PreviewNote(MidiSequence& sequence, const Note& note) {
    // The written value, to which no tuplet factor is applied.
    const Duration value = note.event ? note.event->GetDuration() : Duration();
    return FillSequence(sequence, PreviewOf(note), DurationToTicks(value) * PerformanceTicksPerTick);
}

bool PreviewPitch(MidiSequence& sequence, const Staff& staff, int pitch) {
    return FillSequence(sequence, PreviewOf(staff, pitch));
}

bool PreviewChord(MidiSequence& sequence, const Event& event) {
    return FillSequence(sequence, PreviewOf(event));
}

bool PreviewFretboardChord(MidiSequence& sequence, const ChordSymbol& symbol) {
    return FillSequence(sequence, PreviewOf(symbol));
}

bool PreviewNoteOn(MidiTrack& track, const Note& note) {
    return FillTrack(track, PreviewOf(note));
}

bool PreviewChordOn(MidiTrack& track, const Event& event) {
    return FillTrack(track, PreviewOf(event));
}

bool PreviewFretboardChordOn(MidiTrack& track, const ChordSymbol& symbol) {
    return FillTrack(track, PreviewOf(symbol));
}

}  // namespace varnelo
