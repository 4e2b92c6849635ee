#pragma once

#include "pdf_syntax.h"
#include "pdf_writer.h"
#include "vesk/graphics/paint.h"

namespace vesk {

/// Writes the objects of a gradient that covers a shape's bounds, and answers the operators that select it. They must
/// run with `toPage` as the current transform.
ByteString WriteGradient(PdfWriter& writer, const Paint& gradient, PaintUse use, const RectF& bounds,
                         const Matrix4& toPage);

}  // namespace vesk
