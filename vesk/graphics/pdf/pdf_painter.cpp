/*
 * Appends shapes and images to the content of the open page. BeginShape opens a saved graphics
 * state under the current transform, the caller adds paint and geometry, and a closing Q restores
 * the state, so colours, masks and line styles do not leak into the next shape. Alpha states and
 * repeated paths are stored as shared objects and only named again on later uses.
 */
#include "pdf_painter.h"

#include "pdf_gradients.h"
#include "vesk/core/format.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

/// A shorter path costs no more than the call of a form.
constexpr size_t FewestPointsInForm = 8;

void AppendFilledPath(ByteString& content, const GraphicsPath& path) {
    AppendPath(content, path);
    // "f*" fills by the even-odd rule, "f" by the nonzero winding rule.
    content += path.GetFillMode() == FillMode::Alternate ? "f*" : "f";
}

ByteString ImageEntries(const RasterImage& image, std::string_view colorSpace) {
    return Format("/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /%s /BitsPerComponent 8 ",
                  image.Width(), image.Height(), colorSpace);
}

/// Nothing when there is no memory for the samples.
std::optional<int> WriteImageObject(PdfWriter& writer, const RasterImage& image) {
    // Counts in 64 bits, since 50000 by 50000 pixels already pass the range of a 32-bit int.
    const uint64_t pixelCount = uint64_t{static_cast<uint32_t>(image.Width())} * static_cast<uint32_t>(image.Height());
    const bool masked = HasAlpha(image.Format());
    ByteBuffer colors;
    ByteBuffer alphas;
    // All memory is claimed before any pixel is read, so the appends below need not grow the
    // buffers.
    if (!ReserveGuarded(colors, 3 * pixelCount) || (masked && !ReserveGuarded(alphas, pixelCount))) {
        return std::nullopt;
    }
    std::vector<Color> row(image.Width());
    for (int y = 0; y < image.Height(); ++y) {
        image.ReadRow(y, row);
        for (const Color pixel : row) {
            colors.insert(colors.end(), {pixel.red, pixel.green, pixel.blue});
            if (masked) {
                alphas.push_back(pixel.alpha);
            }
        }
    }
    ByteString entries = ImageEntries(image, "DeviceRGB");
    if (masked) {
        // The alpha image is written first because the colour image's entries must name its object
        // number.
        AppendFormat(entries, "/SMask %d 0 R ", writer.WriteStreamObject(ImageEntries(image, "DeviceGray"), alphas));
    }
    return writer.WriteStreamObject(entries, colors);
}

}  // namespace

void PdfPainter::BeginPage() {
    transform = {};
    // A form of 0 marks a path seen once. Paths that have a form stay known, so later pages can
    // reuse it.
    std::erase_if(knownPaths_, [](const auto& entry) { return entry.second.form == 0; });
}

ByteString* PdfPainter::BeginShape() {
    // The area scale of the transform. The test refuses zero, subnormal, infinite and NaN values,
    // so a shape flattened to a line by a zero scale is skipped.
    const float determinant = transform.m[0] * transform.m[5] - transform.m[1] * transform.m[4];
    if (!writer_.IsPageOpen() || !std::isnormal(determinant)) {
        return nullptr;
    }
    // From here on the caller must append "Q", even if it then draws nothing.
    ByteString& content = writer_.Content();
    content += "q ";
    AppendMatrix(content, transform, "cm ");
    return &content;
}

void PdfPainter::AppendColor(ByteString& content, const Color& color, PaintUse use) {
    const bool fills = use == PaintUse::Fill;
    // Every shape starts from the page's own state, in which both colours are opaque black.
    if (color.Rgb() != colors::Black.Rgb()) {
        content.append(RgbOperands(color)).append(fills ? "rg " : "RG ");
    }
    if (!color.IsOpaque()) {
        // Fill and stroke alpha are separate PDF entries, so the key holds the use as well as the
        // alpha. A fill with alpha 128 writes "/ca 0.501961" once per document.
        int& state = alphaStates_[{use, color.alpha}];
        if (state == 0) {
            state =
                writer_.WriteObject(Format("<</Type /ExtGState /%s %f>>", fills ? "ca" : "CA", color.alpha / 255.0));
        }
        content.append(writer_.UseResource(PdfResource::ExtGState, "A", state)).append(" gs ");
    }
}

void PdfPainter::AppendPaint(ByteString& content, const Paint& paint, PaintUse use, const RectF& bounds) {
    if (paint.IsGradient()) {
        content += WriteGradient(writer_, paint, use, bounds, transform);
    } else {
        AppendColor(content, paint.color, use);
    }
}

// A score fills the same few symbols many thousands of times. From its second use on, a path is stored once, as a form.
int PdfPainter::FormFor(const GraphicsPath& path) {
    if (path.Points().size() < FewestPointsInForm) {
        // Zero tells the caller to write the path out in place.
        return 0;
    }
    // Paths are known by the address of their points and not by value, so an equal path with
    // points of its own counts as new.
    const auto [entry, isNew] = knownPaths_.try_emplace(path.Points().data(), path);
    KnownPath& known = entry->second;
    // The form contains its fill operator, so it cannot serve the same points under another fill
    // mode.
    if (isNew || known.path.GetFillMode() != path.GetFillMode()) {
        return 0;
    }
    if (known.form == 0) {
        const RectF bounds = path.GetBounds();
        // A form is clipped to its box, so the margin is generous: bounds of 10 by 4 grow by 14 on
        // every side.
        const RectF box = bounds.Inflated(bounds.Width() + bounds.Height());
        ByteString entries = "/Type /XObject /Subtype /Form /Resources <<>> /BBox [";
        AppendOperation(entries, {box.left, box.top, box.right, box.bottom}, "] ");
        ByteString content;
        AppendFilledPath(content, path);
        // The form sets no colour or matrix and takes both from the page, so one form serves every
        // colour and position.
        known.form = writer_.WriteStreamObject(entries, AsBytes(content));
    }
    return known.form;
}

void PdfPainter::Fill(const Paint& paint, const GraphicsPath& path) {
    ByteString* const content = paint.kind == PaintKind::None || path.IsEmpty() ? nullptr : BeginShape();
    if (!content) {
        return;
    }
    AppendPaint(*content, paint, PaintUse::Fill, paint.IsGradient() ? path.GetBounds() : RectF());
    // A gradient fill always writes its path in place and does not count as a use of it.
    if (const int form = paint.IsGradient() ? 0 : FormFor(path)) {
        content->append(writer_.UseResource(PdfResource::XObject, "G", form)).append(" Do");
    } else {
        AppendFilledPath(*content, path);
    }
    *content += " Q\r\n";
}

void PdfPainter::Stroke(const Paint& paint, const GraphicsPath& path, float width, const StrokeStyle* style) {
    ByteString* const content = paint.kind == PaintKind::None || path.IsEmpty() ? nullptr : BeginShape();
    if (!content) {
        return;
    }
    // The bounds include the pen's width, because the gradient must cover the stroke and not just
    // the path.
    AppendPaint(*content, paint, PaintUse::Stroke, paint.IsGradient() ? path.GetWidenedBounds(style, width) : RectF());
    AppendLineStyle(*content, width, style);
    AppendPath(*content, path);
    *content += "S Q\r\n";
}

void PdfPainter::DrawImage(const RasterImage& image, const RectF& rect) {
    ByteString* const content = image.IsValid() ? BeginShape() : nullptr;
    if (!content) {
        return;
    }
    // Without memory the shape stays empty but is still closed. The matrix turns the unit square
    // over: with top 30 and bottom 50, its upper edge lands at 50 - 20 = 30.
    if (const auto object = WriteImageObject(writer_, image)) {
        // An image fills the unit square with its first row at the top of PDF's upward space.
        AppendOperation(*content, {rect.Width(), 0, 0, -rect.Height(), rect.left, rect.bottom}, "cm ");
        content->append(writer_.UseResource(PdfResource::XObject, "IMG_", *object)).append(" Do ");
        // Our images are always stored in colour.
        writer_.UseProcSet(PdfProcSet::ImageC);
    }
    *content += "Q\r\n";
}

}  // namespace vesk
