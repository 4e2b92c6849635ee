#pragma once

#include <unordered_map>

#include "pdf_syntax.h"
#include "pdf_writer.h"
#include "vesk/graphics/paint.h"
#include "vesk/image/raster_image.h"

namespace vesk {

/// Puts shapes and images on the open page. Each stands alone under its own absolute matrix, so no rounding adds up.
class PdfPainter {
public:
    explicit PdfPainter(PdfWriter& writer) : writer_(writer) {}

    void Fill(const Paint& paint, const GraphicsPath& path);
    void Stroke(const Paint& paint, const GraphicsPath& path, float width, const StrokeStyle* style);
    void DrawImage(const RasterImage& image, const RectF& rect);
    /// Lets go of the paths that the last page used only once.
    void BeginPage();

    /// Saves the graphics state and sets the transform; whoever calls it appends "Q". Null when nothing can be drawn.
    ByteString* BeginShape();
    void AppendColor(ByteString& content, const Color& color, PaintUse use);

    Matrix4 transform;

private:
    /// Holding the path keeps the address of its points its own.
    struct KnownPath {
        GraphicsPath path;
        int form = 0;
    };

    void AppendPaint(ByteString& content, const Paint& paint, PaintUse use, const RectF& bounds);
    int FormFor(const GraphicsPath& path);

    PdfWriter& writer_;
    std::map<std::pair<PaintUse, uint8_t>, int> alphaStates_;
    std::unordered_map<const PointF*, KnownPath> knownPaths_;
};

}  // namespace vesk
