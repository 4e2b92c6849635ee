#pragma once

#include "score/engrave/scene/painter.h"
#include "score/model/instruments/drum_kit.h"
#include "vesk/window/painted_control.h"

namespace varnelo {

/// A short staff with numbered lines and one quarter note; blank for NoteheadGroup::None.
class DrumKitPreviewControl final : public SmoothControl {
public:
    void ShowNote(NoteheadGroup shape, int position);
    /// The height in pixels that holds every position of the dialog.
    int NaturalHeight() const;

private:
    void DrawContent(GraphicsContext& context) override;
    /// In pixels.
    float StaffHeight() const;

    NoteheadGroup shape_ = NoteheadGroup::None;
    int position_ = 0;
};

}  // namespace varnelo
