#pragma once

#include "score/model/score.h"

namespace varnelo {

/// Whether the view scrolls to a bar that playback has just reached, after it last followed the bar `lastFollowed`
/// (-1 for none yet). Playback is followed as it moves on; a jump back, to a repeat or a da capo, leaves the view where
/// it is unless a page break lies at the place jumped to or from.
bool FollowsPlayedBar(const Score& score, int bar, int lastFollowed);

}  // namespace varnelo
