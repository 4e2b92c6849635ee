#pragma once

#include <span>

#include "score/model/score.h"

// Lengths are in staff units; heights count down from the top line.

namespace varnelo {

/// The direction that its voice gives an event: `Automatic` where the voice has the staff-measure to itself.
StemDirection VoiceStemDirection(const Event& event);
/// Whether the notes of the events lie, on average, on or above the middle line.
bool LieHigh(std::span<Event* const> events);
/// For events of one voice that share a beam or a tremolo.
StemDirection GroupStemDirection(std::span<Event* const> events);
StemDirection GraceStemDirection(const Event& event);

/// From the outer note, with room for flags or beams and for tremolo strokes. Without a beam it reaches the middle
/// line.
float StemLength(const Event& event, bool beamed);
// What the flags or the beams take of a stem.
float FlagRoom(const Event& event);
float BeamRoom(const Event& event);

bool HasStem(const Event& event);
/// The height of its lowest or its highest note.
float OuterNoteY(const Event& event, bool lowest);
float StemEndY(const Event& event);

/// Gives an event that has no beam its stem, and any event its displaced heads.
void ComputeStem(Event& event);

}  // namespace varnelo
