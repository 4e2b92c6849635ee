#pragma once

#include "editor/view/voice_state.h"
#include "score/engrave/scene/element_object.h"

namespace varnelo {

/// The object under the mouse, which is drawn in its own colour unless it is selected.
class Hover {
public:
    Hover(LayoutObject& root, VoiceState& voices) : root_(root), voices_(voices) {}

    ElementObject* Object() const { return object_; }
    /// Objects of the current voice come before the others.
    ElementObject* Find(POINT pixel, const Matrix4& viewMatrix) const;
    /// Null for none.
    void Set(ElementObject* object);
    void OnObjectDestroyed(const LayoutObject& object) {
        if (&object == object_) object_ = nullptr;
    }

private:
    /// The object is pointed at now; a selected one keeps its colour.
    void HoverBegin(ElementObject* object);
    /// The mouse has left the object.
    void HoverEnd();

    LayoutObject& root_;
    VoiceState& voices_;
    ElementObject* object_ = nullptr;
};

}  // namespace varnelo
