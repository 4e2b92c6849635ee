#pragma once

#include "interchange/musicxml/pending_markings.h"

// MusicXML gives every note its sounding pitch. A score has only steps, accidentals and octave lines.

namespace varnelo::musicxml {

/// Glues the octave lines to their events, and moves the notes of every voice under them so that they sound as before;
/// the `unshifted` notes, which have no pitch, keep their places.
/// Events that sound together must stand at the same x.
void AttachOctaveLines(Score& score, std::vector<PendingLine>& lines, const std::set<const Note*>& unshifted);

/// Writes an accidental wherever a note has none and would not sound as its spelling preference says.
void WriteAccidentals(Score& score);

}  // namespace varnelo::musicxml
