#pragma once

#include "score/engrave/scene/painter.h"
#include "score/model/score_settings.h"

namespace varnelo {

/// The painter works in millimetres from the top left corner of the sheet. An image that cannot be read is left out.
void DrawWatermark(const Painter& painter, SizeF sheet, const Watermark& watermark);

}  // namespace varnelo
