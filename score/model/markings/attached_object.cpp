/*
 * Resolves the position of attached objects and passes their changes on to the owning
 * staff-measure.
 */
#include "score/model/markings/attached_object.h"

#include "score/model/structure/staff_measure.h"

namespace varnelo {

float Attachment::XPosition() const {
    return target ? target->XPosition() : x;
}

bool Attachment::operator==(const Attachment& other) const {
    return NearlyEqual(x, other.x) && NearlyEqual(y, other.y) && NearlyEqual(dx, other.dx) && target == other.target;
}

// Only the Attachment part is assigned, so owner and layout keep their values.
void AttachedObject::SetPosition(const Attachment& position) {
    static_cast<Attachment&>(*this) = position;
    MarkDirty();
}

void AttachedObject::MarkDirty() {
    layout.MarkAll();
    if (owner) owner->MarkDirty();
}

}  // namespace varnelo
