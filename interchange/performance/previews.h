#pragma once

#include "score/model/score.h"
#include "vesk/audio/midi_sequence.h"

// What is heard when a note or chord is entered: the staff's program and the notes, without dynamics or articulations.
// Each replaces what its sequence or track held, and answers whether there is anything to hear.

namespace varnelo {

// A sequence of one track, with its tempo and the note-offs.

/// As long as its written value.
bool PreviewNote(MidiSequence& sequence, const Note& note);
// These last a quarter note.
bool PreviewPitch(MidiSequence& sequence, const Staff& staff, int pitch);
bool PreviewChord(MidiSequence& sequence, const Event& event);
bool PreviewFretboardChord(MidiSequence& sequence, const ChordSymbol& symbol);

// Only the beginnings, all at tick 0; the caller ends the notes.

bool PreviewNoteOn(MidiTrack& track, const Note& note);
bool PreviewChordOn(MidiTrack& track, const Event& event);
bool PreviewFretboardChordOn(MidiTrack& track, const ChordSymbol& symbol);

}  // namespace varnelo
