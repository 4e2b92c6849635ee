#pragma once

#include <cstdint>

#include "score/model/base/defaults.h"
#include "score/model/base/layout_object_list.h"
#include "vesk/core/color.h"

namespace varnelo {

/// A place in a staff-measure, in staff units: x from the start of its notes, y down from its top line.
struct Attachment {
    float x = 0;
    float y = 0;
    /// Moves what is drawn without moving the place in the music.
    float dx = 0;
    /// The event that the place is glued to; its position then replaces x.
    Event* target = nullptr;

    float XPosition() const;
    float DrawX() const { return XPosition() + dx; }
    /// The same place, no longer glued to an event.
    Attachment Unglued() const { return {XPosition(), y, dx}; }

    /// Within the position tolerance.
    bool operator==(const Attachment& other) const;
};

/// Something that hangs at a place in a staff-measure, which owns it. See `StaffMeasure::Attach` and `Detach`.
class AttachedObject : public Attachment, Pinned {
public:
    virtual ~AttachedObject() = default;

    const Attachment& GetPosition() const { return *this; }
    void SetPosition(const Attachment& position);
    /// To be called after a field has been changed.
    void MarkDirty();

    StaffMeasure* owner = nullptr;
    LayoutObjectList layout;
};

/// An object taken off the event it was glued to, with the position it had there.
struct UngluedObject {
    AttachedObject* object;
    Attachment position;
};

class StaffText : public AttachedObject {
public:
    static constexpr float TenPoints = 3.528f;

    WideString text;
    FontSpec font = DefaultTextFont(TenPoints);  ///< Sized in millimetres.
    Color color;
};

enum class DynamicKind : int32_t { Ppp = 0, Pp, P, Mp, Mf, F, Ff, Fff, Fp, Rfz, Sfz, Sf, Fz, None };

class Dynamic : public AttachedObject {
public:
    explicit Dynamic(DynamicKind dynamicKind) : kind(dynamicKind) {}

    DynamicKind kind;
};

enum class HandbellKind : int32_t {
    Damp = 0,
    Echo,
    Gyro,
    LetVibrate,
    Mallet,
    MalletLift,
    MalletSuspended,
    Martellato,
    MartellatoLift,
    Pluck,
    Ring,
    RingTouch,
    Shake,
    ThumbDamp,
    TowerSwing,
    None
};

class HandbellMark : public AttachedObject {
public:
    explicit HandbellMark(HandbellKind handbellKind) : kind(handbellKind) {}

    HandbellKind kind;
};

}  // namespace varnelo
