#pragma once

#include <vector>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/graphics/graphics_context.h"
#include "vesk/image/raster_image.h"

// A practical subset of SVG 1.1: shapes, paths, text, images, gradients, clip paths, groups, `use` and class selectors.
// Only earlier elements can be referred to, `use` does not move its content, the earlier of two rules for a class wins,
// and `display`, masks, filters, markers and patterns have no effect.

namespace vesk {

/// One thing to draw. Shapes and text alike have become an outline.
struct SvgItem {
    WideString id;
    Matrix4 transform;
    std::vector<GraphicsPath> clips;  ///< In the picture's coordinates; the item shows only inside all of them.
    GraphicsPath outline;
    Paint fill;
    Paint stroke;
    float strokeWidth = 0;
    StrokeStyle strokeStyle;
    RasterImage image;  ///< When valid, it is shown in the bounds of the outline.
};

/// Lengths are in user units, which are pixels at 96 dots per inch.
struct SvgPicture {
    SizeF size;
    RectF viewBox;  ///< Empty when the document has none.
    std::vector<SvgItem> items;
};

/// Reads UTF-8 text. Images in other files are loaded only from inside `folder`; without a folder, not at all.
[[nodiscard]] TaskResult ReadSvgMemory(ByteSpan bytes, TaskContext& task, SvgPicture& picture,
                                       std::wstring_view folder = {});
[[nodiscard]] TaskResult ReadSvgFile(const WideString& path, TaskContext& task, SvgPicture& picture);
/// From an RCDATA resource of the program.
[[nodiscard]] TaskResult ReadSvgResource(int resourceId, SvgPicture& picture);

/// Stretches the picture's view box over `box`.
void DrawSvgPicture(GraphicsContext& context, const SvgPicture& picture, const RectF& box);

struct SvgRenderRequest {
    int width = 0;  ///< The picture is fitted into this size; a side below 1 follows from the resolution.
    int height = 0;
    int dotsPerInch = 96;
};

/// Makes a Bgra32 image of at most 150 million pixels, transparent where nothing is drawn.
[[nodiscard]] TaskResult RenderSvgPicture(RasterImage& image, const SvgPicture& picture,
                                          const SvgRenderRequest& request, TaskContext& task);

/// Teaches the image library to load SVG files. Call it once at start-up.
void RegisterSvgDecoder();

}  // namespace vesk
