/*
 * Finds the object under the mouse and keeps at most one marked as pointed at, changing only the
 * Normal and PointedAt states.
 */
#include "editor/view/hover.h"

#include "vesk/core/scope.h"

namespace varnelo {

ElementObject* Hover::Find(POINT pixel, const Matrix4& viewMatrix) const {
    const PointF point{static_cast<float>(pixel.x) + 0.5f, static_cast<float>(pixel.y) + 0.5f};
    for (const bool prefersVoice : {true, false}) {
        // The flag holds for one pass of the hit test and is then put back.
        const ScopedValue pass(voices_.hoverPrefersVoice, prefersVoice);
        if (ElementObject* object = root_.HitTest(point, viewMatrix)) return object;
    }
    return nullptr;
}

void Hover::Set(ElementObject* object) {
    if (object_ != object) HoverEnd();
    // Also for the same object, which may have gone back to Normal meanwhile.
    HoverBegin(object);
}

void Hover::HoverBegin(ElementObject* object) {
    object_ = object;
    if (object && object->State() == ObjectState::Normal) object->SetState(ObjectState::PointedAt);
}

void Hover::HoverEnd() {
    if (object_ && object_->State() == ObjectState::PointedAt) object_->SetState(ObjectState::Normal);
    object_ = nullptr;
}

}  // namespace varnelo
