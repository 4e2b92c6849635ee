#pragma once

#include "score/model/namespace.h"
#include "vesk/core/font_spec.h"

namespace varnelo {

// The font that a new text at a staff starts with, sized in millimetres. It is remembered in whole points.
FontSpec LoadLastTextFont();
void SaveLastTextFont(const FontSpec& font);

}  // namespace varnelo
