#pragma once

#include "score/engrave/scene/layout_object.h"
#include "score/model/score.h"

namespace varnelo {

/// Lays the score out if it needs that, then makes or refreshes the objects under a root: pages, their systems, their
/// measures. Only what is missing or stale in this scene is visited, and objects are kept wherever their records are.
///
/// A score can be in any number of scenes, on one thread at a time. Either it or the root may be destroyed first.
void BuildScene(Score& score, LayoutObject& root);

}  // namespace varnelo
