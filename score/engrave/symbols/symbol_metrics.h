#pragma once

#include "score/model/events/event.h"

// How the symbols of a note stand to each other. Lengths are in staff units.

namespace varnelo {

/// The size of a grace note relative to a normal one.
inline constexpr float GraceScale = 0.6f;

inline float EventScale(const Event& event) {
    return event.IsGrace() ? GraceScale : 1;
}

/// The distance at which the wave of a glissando, slide or arpeggio repeats.
inline constexpr float WavePeriod = 0.25f;

/// From one tremolo stroke to the next.
inline constexpr float TremoloStrokeDistance = 0.1875f;

inline constexpr float BeamThickness = 0.125f;
/// What stands for a beam in numbered notation.
inline constexpr float UnderlineThickness = 0.09375f;
/// Between two beams or underlines.
inline constexpr float BeamGap = 0.0625f;

/// How far below the centre of a head its stem begins.
float StemAttachOffset(DurationCode duration, bool stemDown, NoteheadGroup shape);

/// From a note, or from the mark before, to an articulation.
float ArticulationDistance(ArticulationKind kind);

// From the centre of a rest or a head to its first augmentation dot.
float RestDotOffset(DurationCode duration);
float NoteDotOffset(DurationCode duration, bool stemDown);
/// Whichever of the two applies; a beamed note has no flag to keep clear of.
float FirstDotOffset(const Event& event);

/// What follows a digit in numbered notation, where long values are written with dashes.
struct NumberedDuration {
    int dashes = 0;
    int dots = 0;
};
NumberedDuration ToNumberedDuration(Duration duration);

/// How many octaves a note in numbered notation lies above the middle one; a dot is written for each.
inline int NumberedOctave(const Note& note) {
    return ClampStep(note.step) / StepsPerOctave - MiddleCStep / StepsPerOctave;
}

inline constexpr float OctaveDotRoom = 0.25f;
/// What the dots above its digit take.
inline float OctaveDotsRoom(const Note& note) {
    return note.IsRest() ? 0 : OctaveDotRoom * static_cast<float>(std::max(NumberedOctave(note), 0));
}

}  // namespace varnelo
