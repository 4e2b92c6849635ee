/*
 * Builds a PDF page by page, with drawing calls passed on to one writer, painter, font store and
 * text part that all end in the same sink. PdfCanvas keeps no state in the methods here: it
 * reduces its calls to a few on the document, which holds the current transform in its painter.
 * Pages go between BeginPage and EndPage. Finish comes last, because the embedded fonts can only
 * be written once the used glyphs are known.
 */
#include "vesk/graphics/pdf_document.h"

#include "pdf_text.h"
#include "vesk/core/file_stream.h"

namespace vesk {

PaperPoints PdfPageSize(PaperId paper, bool landscape, SizeF customMillimetres) {
    // Rounds down to whole points: 210 mm gives 595.27 and so 595.
    const auto points = [](float millimetres) { return FloorFloat(millimetres / 25.4f * 72); };
    const PaperPoints custom{points(customMillimetres.width), points(customMillimetres.height)};
    const auto hasArea = [](PaperPoints size) { return size.width > 0 && size.height > 0; };

    PaperPoints size = GetPaperSizeInPoints(paper).value_or(PaperPoints{});
    // A custom size also stands in for a paper without a known size. It is returned as given, so
    // landscape does not swap its sides.
    if ((paper == PaperId::Manual || !hasArea(size)) && hasArea(custom)) {
        return custom;
    }
    if (!hasArea(size)) {
        size = GetPaperSizeInPoints(PaperId::A4).value();
    }
    return landscape ? PaperPoints{size.height, size.width} : size;
}

struct PdfDocument::Parts {
    // Exactly one of ownFile and otherSink must be set, since the sink is bound to whichever is
    // there.
    Parts(std::unique_ptr<SafeFileWriter> ownFile, ByteSink* otherSink, PaperPoints pageSize, PdfOptions options)
        : file(std::move(ownFile)),
          sink(file ? *file : *otherSink),
          writer(sink, pageSize, options.compress),
          text(painter, fonts, std::move(options.fallbackFaces)) {}

    // Members are built in this order and each refers to earlier ones: the sink to the file, the
    // writer to the sink, painter and fonts to the writer, the text to both. Reordering them would
    // bind references to objects that do not exist yet.
    std::unique_ptr<SafeFileWriter> file;
    ByteSink& sink;
    PdfWriter writer;
    PdfPainter painter{writer};
    PdfFonts fonts{writer};
    PdfText text;
    // Empty until Finish has run; afterwards it blocks new pages and a second finish.
    std::optional<bool> finishResult;
};

PdfDocument::PdfDocument(const WideString& path, PaperPoints pageSize, PdfOptions options)
    : parts_(std::make_unique<Parts>(std::make_unique<SafeFileWriter>(path), nullptr, pageSize, std::move(options))) {}

// The sink is only borrowed, so it must outlive the document.
PdfDocument::PdfDocument(ByteSink& sink, PaperPoints pageSize, PdfOptions options)
    : parts_(std::make_unique<Parts>(nullptr, &sink, pageSize, std::move(options))) {}

PdfDocument::~PdfDocument() = default;

bool PdfDocument::Ok() const {
    // Before Finish this is the sink's present state, afterwards the stored result, which also
    // covers the commit of an own file.
    return parts_->finishResult.value_or(parts_->sink.Ok());
}

void PdfDocument::BeginPage() {
    // A second call on an open page changes nothing, so the transform and font set meanwhile
    // survive.
    if (parts_->writer.IsPageOpen() || parts_->finishResult) {
        return;
    }
    parts_->writer.BeginPage();
    parts_->painter.BeginPage();
    SetFont({L"Courier", 12, FontSizeUnit::DrawingUnits});
}

void PdfDocument::EndPage() {
    parts_->writer.EndPage();
}

bool PdfDocument::Finish() {
    if (!parts_->finishResult) {
        // The order matters: the last page is closed, the fonts then fill their reserved objects,
        // and the writer ends the file after them. An own file is committed only if every write
        // reached the sink.
        EndPage();
        parts_->fonts.WriteEmbeddedFonts();
        parts_->writer.Finish();
        parts_->finishResult = parts_->sink.Ok() && (!parts_->file || parts_->file->Commit());
    }
    return Ok();
}

const Matrix4& PdfDocument::GetTransform() const {
    return parts_->painter.transform;
}

void PdfDocument::SetTransform(const Matrix4& matrix) {
    parts_->painter.transform = matrix;
}

void PdfDocument::FillWithPaint(const Paint& paint, const GraphicsPath& path) {
    parts_->painter.Fill(paint.Simplified(), path);
}

void PdfDocument::StrokeWithPaint(const Paint& paint, const GraphicsPath& path, float width, const StrokeStyle* style) {
    parts_->painter.Stroke(paint.Simplified(), path, width, style);
}

void PdfDocument::SetFont(const FontSpec& font) {
    parts_->text.SetFont(font);
}

void PdfDocument::DrawTextInRect(const Color& color, std::wstring_view text, const TextFormat& format,
                                 const RectF& rect) {
    parts_->text.Draw(color, text, format, rect);
}

void PdfDocument::WriteImage(const RasterImage& image, float x, float y, float width, float height) {
    // Width and height fall back separately to the pixel count: a width of 0 and a height of 50
    // draw a 200 by 100 image at 200 by 50.
    parts_->painter.DrawImage(image, RectF::FromSize(x, y, width > 0 ? width : static_cast<float>(image.Width()),
                                                     height > 0 ? height : static_cast<float>(image.Height())));
}

void PdfCanvas::MultiplyTransform(const Matrix4& matrix) {
    // The new matrix stands on the left and so acts first: under a scale of 2, Translate(10, 0)
    // moves shapes by 20.
    document_.SetTransform(matrix * document_.GetTransform());
}

void PdfCanvas::SetTransform(const Matrix4& matrix) {
    document_.SetTransform(matrix);
}

void PdfCanvas::Translate(float dx, float dy) {
    MultiplyTransform(Matrix4::Affine(1, 0, 0, 1, dx, dy));
}

void PdfCanvas::StrokePath(const Color& color, const GraphicsPath& path, float width, const StrokeStyle* style) {
    document_.StrokeWithPaint(color, path, width, style);
}

void PdfCanvas::FillPath(const Color& color, const GraphicsPath& path) {
    document_.FillWithPaint(color, path);
}

void PdfCanvas::FillRect(const Color& color, float x, float y, float width, float height) {
    GraphicsPath rectangle;
    rectangle.AddRectangle(x, y, width, height);
    FillPath(color, rectangle);
}

void PdfCanvas::DrawLine(const PointF& from, const PointF& to, const Color& color, float width) {
    GraphicsPath line;
    line.AddLineBetween(from, to);
    StrokePath(color, line, width);
}

void PdfCanvas::SetFont(const FontSpec& font) {
    document_.SetFont(font);
}

void PdfCanvas::DrawText(const Color& color, std::wstring_view text, const TextFormat& format, const RectF& rect) {
    document_.DrawTextInRect(color, text, format, rect);
}

void PdfCanvas::DrawImage(const RasterImage& image, float x, float y, float width, float height) {
    document_.WriteImage(image, x, y, width, height);
}

}  // namespace vesk
