#pragma once

#include "score/engrave/layout/line_breaking.h"
#include "score/model/score.h"

namespace varnelo {

/// Breaks the measures into systems and pages, and places the notes and markings of those whose contents, header, width
/// or place changed; of all of them when the score asks for a full layout. What it placed goes stale in every scene.
/// It clears the score's requests for layout.
void Layout(Score& score, const BeforeAltering& beforeAltering = {});

/// Call before drawing, measuring or hit-testing. It costs nothing when nothing changed.
void RelayoutIfDirty(Score& score, const BeforeAltering& beforeAltering = {});

}  // namespace varnelo
