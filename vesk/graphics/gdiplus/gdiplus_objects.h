#pragma once

#include "vesk/core/unique_handle.h"
#include "vesk/graphics/graphics_path.h"
#include "vesk/graphics/paint.h"
#include "vesk/image/gdiplus_api.h"

// Our values as objects of the GDI+ flat API. A failed call leaves a null handle, which every later call refuses.

namespace vesk {

using UniqueGpGraphics = UniqueHandle<Gdiplus::GpGraphics*, flat::GdipDeleteGraphics>;
using UniqueGpMatrix = UniqueHandle<Gdiplus::GpMatrix*, flat::GdipDeleteMatrix>;
using UniqueGpPath = UniqueHandle<Gdiplus::GpPath*, flat::GdipDeletePath>;
using UniqueGpBrush = UniqueHandle<Gdiplus::GpBrush*, flat::GdipDeleteBrush>;
using UniqueGpPen = UniqueHandle<Gdiplus::GpPen*, flat::GdipDeletePen>;

UniqueGpMatrix MakeGpMatrix(const Matrix4& matrix);
UniqueGpPath MakeGpPath(const GraphicsPath& path);
/// A gradient is made to reach over `bounds`.
UniqueGpBrush MakeGpBrush(const Paint& paint, const RectF& bounds);
UniqueGpPen MakeGpPen(Gdiplus::GpBrush* brush, float width, const StrokeStyle* style);

}  // namespace vesk
