#pragma once

#include "interchange/musicxml/pending_markings.h"

namespace varnelo::musicxml {

/// Puts dynamics, words, pedal lines, hairpins and octave lines, in that order, clear of the notes of the laid-out
/// score and of each other, lays it out again, and then hangs the lyrics below the notes of their staff on each system.
void PlaceMarkings(Score& score, const PendingMarkings& markings, const FontSpec& lyricFont);

}  // namespace varnelo::musicxml
