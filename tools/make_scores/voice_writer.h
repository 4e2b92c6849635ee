#pragma once

#include "score/model/score.h"

namespace varnelo {

/// "4" is a quarter note and "8." a dotted eighth.
Duration ParseDuration(std::wstring_view text);

/// Writes the words of a music statement from this voice on. Every measure but a first one must be full.
void WriteVoice(Voice& first, std::wstring_view words);

/// One syllable for each note from this voice on, except for those that continue a slur or tie.
void WriteLyrics(Voice& first, int verse, float y, std::wstring_view syllables);

}  // namespace varnelo
