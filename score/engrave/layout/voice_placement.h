#pragma once

#include "score/model/score.h"

namespace varnelo {

/// Puts the notes of a voice in the score on their lines, makes its beams and stems, and clears its dirty flag. None of
/// this depends on where the measure stands.
void PlaceVoice(Voice& voice);

}  // namespace varnelo
