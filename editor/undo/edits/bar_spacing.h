#pragma once

#include "editor/undo/journal/journal.h"

namespace varnelo {

// Lengths are in staff units. No chord ever passes another, and a bar grows where its contents need that.

/// Of a new bar.
inline constexpr float DefaultBarWidth = 5.2f;

/// Pushes the chords of a voice to the right until none touches the one before it, on this staff or a linked one.
void SpreadVoice(Journal& journal, Voice& voice);
/// Gives the bar a width and spaces its events by their time. What is not glued keeps its place between them.
void RespaceBar(Journal& journal, Measure& measure, float width);
/// Gives the bar a width and scales the positions in it, which lay within `oldWidth`.
void StretchBar(Journal& journal, Measure& measure, float oldWidth, float width);

}  // namespace varnelo
