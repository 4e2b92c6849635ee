#pragma once

#include <optional>

#include "editor/view/handles/drag_handle.h"
#include "score/engrave/scene/element_object.h"

namespace varnelo {

/// Nothing for an object that is not dragged by its body.
std::optional<Drag> PlanDrag(ScoreEditorView& view, ElementObject& object);

}  // namespace varnelo
