#pragma once

#include <memory>

#include "vesk/core/paper_size.h"
#include "vesk/core/strings.h"
#include "vesk/graphics/canvas.h"
#include "vesk/graphics/fonts.h"
#include "vesk/graphics/paint.h"

namespace vesk {

class ByteSink;

/// The size of a page in points. Paper that the table gives no size for takes `customMillimetres` as it is, or else A4.
PaperPoints PdfPageSize(PaperId paper, bool landscape, SizeF customMillimetres = {});

struct PdfOptions {
    bool compress = true;
    StringList fallbackFaces = DefaultFallbackFaces();
};

/// A PDF file that is written while its pages are drawn. Coordinates are points from the top left corner of the page.
///
///     PdfDocument document(path, PdfPageSize(PaperId::A4, false));
///     PdfCanvas canvas(document);
///     document.BeginPage();
///     page.Draw(canvas);
///     document.EndPage();
///     return document.Finish();
class PdfDocument {
public:
    /// A file that is already there stays as it is unless Finish succeeds.
    PdfDocument(const WideString& path, PaperPoints pageSize, PdfOptions options = {});
    PdfDocument(ByteSink& sink, PaperPoints pageSize, PdfOptions options = {});
    ~PdfDocument();

    /// False from the first failure on, such as a file that cannot be created or a full disk.
    bool Ok() const;

    /// Starts with the identity transform and 12-point Courier. Ignored while a page is open.
    void BeginPage();
    void EndPage();
    /// Completes the file with the pages drawn so far. True when all of it has been stored.
    [[nodiscard]] bool Finish();

    // Outside a page these draw nothing.
    const Matrix4& GetTransform() const;
    void SetTransform(const Matrix4& matrix);
    void FillWithPaint(const Paint& paint, const GraphicsPath& path);
    void StrokeWithPaint(const Paint& paint, const GraphicsPath& path, float width, const StrokeStyle* style = nullptr);
    void SetFont(const FontSpec& font);
    void DrawTextInRect(const Color& color, std::wstring_view text, const TextFormat& format, const RectF& rect);
    /// A side that is not positive takes the image's size in pixels.
    void WriteImage(const RasterImage& image, float x, float y, float width, float height);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

/// A Canvas on the open page of a PDF document, which it does not own.
class PdfCanvas final : public Canvas {
public:
    explicit PdfCanvas(PdfDocument& document) : Canvas(true), document_(document) {}

    void MultiplyTransform(const Matrix4& matrix) override;
    void SetTransform(const Matrix4& matrix) override;
    void Translate(float dx, float dy) override;
    void StrokePath(const Color& color, const GraphicsPath& path, float width,
                    const StrokeStyle* style = nullptr) override;
    void FillPath(const Color& color, const GraphicsPath& path) override;
    void FillRect(const Color& color, float x, float y, float width, float height) override;
    void DrawLine(const PointF& from, const PointF& to, const Color& color, float width) override;
    void SetFont(const FontSpec& font) override;
    void DrawText(const Color& color, std::wstring_view text, const TextFormat& format, const RectF& rect) override;
    void DrawImage(const RasterImage& image, float x, float y, float width, float height) override;

private:
    PdfDocument& document_;
};

}  // namespace vesk
