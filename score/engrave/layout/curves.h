#pragma once

#include "score/model/score.h"

// Slurs, and the lines and arcs between two notes. Both ends must be laid out, with their stems.

namespace varnelo {

/// Its first event must not lie after its last.
void PlaceSlur(Slur& slur);

/// The end of a link that comes first in the score, and that it is placed and drawn from.
Note& LeadingNote(const NoteLink& link);

void PlaceNoteLink(NoteLink& link);

}  // namespace varnelo
