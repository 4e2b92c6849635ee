#include "score/model/base/defaults.h"

namespace varnelo {

ModelDefaults& ModelDefaults::Instance() {
    static ModelDefaults defaults;
    return defaults;
}

FontSpec DefaultTextFont(float size, FontStyle style) {
    return {ModelDefaults::Instance().textFace, size, FontSizeUnit::DrawingUnits, style};
}

}  // namespace varnelo
