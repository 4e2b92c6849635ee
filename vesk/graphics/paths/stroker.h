#pragma once

#include "contours.h"

namespace vesk {

/// Appends to `outline` the figures whose non-zero fill is what a pen covers along `lines`.
void WidenContours(const Contours& lines, const StrokeStyle* style, float width, float flatness, Contours& outline);

}  // namespace vesk
