#pragma once

#include "score/model/namespace.h"
#include "vesk/core/font_spec.h"

namespace varnelo {

/// What new records start with, where that depends on the machine. Set once at start-up, before any score exists.
struct ModelDefaults {
    WideString textFace = L"Times New Roman";
    bool showWatermarkOnScore = false;

    static ModelDefaults& Instance();
};

/// The default text face at a size in drawing units.
FontSpec DefaultTextFont(float size, FontStyle style = FontStyle::Regular);

}  // namespace varnelo
