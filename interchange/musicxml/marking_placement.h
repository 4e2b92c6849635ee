#pragma once

#include "interchange/musicxml/pending_markings.h"

namespace varnelo::musicxml {

/// Centres each syllable under its event. Its height follows in `PlaceMarkings`.
void AttachLyrics(Score& score, const std::vector<EventLyrics>& lyrics, const FontSpec& font);

/// Puts dynamics, words, pedal lines, hairpins, octave lines and lyrics, in that order, clear of the notes of the
/// laid-out score, and lays it out again.
void PlaceMarkings(Score& score, const PendingMarkings& markings, const FontSpec& lyricFont);

}  // namespace varnelo::musicxml
