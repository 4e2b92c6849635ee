#include "app/playback/played_bar_following.h"

namespace varnelo {

bool FollowsPlayedBar(const Score& score, int bar, int lastFollowed) {
    const Measure* measure = score.GetMeasure(bar);
    if (!measure) return false;
    const Measure* last = score.GetMeasure(lastFollowed);
    if (!last || bar > lastFollowed) return true;
    // The bar stands on the first line of a page that the bar before it began.
    const Measure* previous = measure->Previous();
    const bool onPageJustBegun = !measure->IsFirstOnSystem() && previous && previous->breakKind == BreakKind::Page;
    // Playback jumps back from a bar that begins a new section on a new page.
    return onPageJustBegun || last->breakKind == BreakKind::SectionAndPage;
}

}  // namespace varnelo
