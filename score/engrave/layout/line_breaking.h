#pragma once

#include <functional>

#include "score/model/score.h"

namespace varnelo {

/// Told of a measure before layout alters what is stored of it: it squeezes one that is wider than its line, and
/// forgets where a bar number that is no longer shown had been dragged.
using BeforeAltering = std::function<void(Measure&)>;

/// Fills systems with measures and pages with systems, as many as fit, and gives every measure its header and its
/// place. The last measure of a system takes what is left of the line. A measure is marked dirty when any of that, or
/// its system, is not as before.
/// A system that is taller than the room on its page has the distances between its staves closed, all in the same
/// proportion, as far as it needs; it runs past the bottom only when the staves would otherwise touch.
void BreakIntoSystems(Score& score, const BeforeAltering& beforeAltering);

// In millimetres from the top of a page.
/// Where the footer of the first page begins.
float FooterTop(const Score& score);
/// How far down the staves of a page may reach: to its bottom margin, and on the first page clear of the footer.
float MusicBottom(const Score& score, const Page& page);

}  // namespace varnelo
