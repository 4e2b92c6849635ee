#pragma once

#include "score/model/theory/key_signature.h"
#include "score/model/theory/time_signature.h"
#include "vesk/image/raster_image.h"
#include "vesk/window/painted_control.h"

namespace varnelo {

/// A piece of treble staff with a key, on a transparent ground. Seven sharps fit when it is twice as wide as high.
RasterImage DrawKeyPicture(Key key, SIZE size);

/// Shows a time signature on a piece of staff. A click on it notifies its owner.
class TimeSignaturePicture final : public SmoothControl {
public:
    explicit TimeSignaturePicture(const TimeSignature& signature) : signature_(signature) {}

private:
    void DrawContent(GraphicsContext& context) override;
    void OnLButtonUp(POINT) override { NotifyOwner(); }

    TimeSignature signature_;
};

}  // namespace varnelo
