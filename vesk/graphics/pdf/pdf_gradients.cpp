/*
 * Turns a gradient paint into PDF objects and the operators that select them. Its stops become a
 * stitched function, the function a shading, and the shading a pattern placed on the page. PDF
 * shadings carry no alpha, so a gradient with translucent stops runs through the same steps again
 * in grey, and the result becomes a soft mask. Geometry is shared by both passes, which keeps
 * colour and alpha aligned.
 */
#include "pdf_gradients.h"

#include "../gradient_tiles.h"
#include "vesk/core/format.h"

namespace vesk {
namespace {

/// Which part of a gradient's colours a shading shows.
struct Channels {
    std::string_view colorSpace;
    ByteString (*operands)(const Color&);
};

constexpr Channels ColorChannels{"DeviceRGB", RgbOperands};
constexpr Channels AlphaChannel{"DeviceGray", [](const Color& color) { return Format("%f", color.alpha / 255.0); }};

/// One interpolation between each pair of neighbouring stops, stitched together.
int WriteStitchingFunction(PdfWriter& writer, std::span<const GradientStop> stops, const Channels& channels) {
    std::vector<int> functions;
    ByteString bounds;
    ByteString encode;
    for (size_t index = 1; index < stops.size(); ++index) {
        const GradientStop& from = stops[index - 1];
        const GradientStop& to = stops[index];
        if (from.offset == to.offset) {
            continue;  // A hard edge: the next piece starts with the new colour.
        }
        // There is one bound fewer than pieces, so the first piece adds none. Stops at 0, 0.5, 0.5
        // and 1 give two functions and the single bound 0.5. Offsets must not decrease.
        if (!functions.empty()) {
            AppendOperation(bounds, {from.offset}, "");
        }
        functions.push_back(writer.WriteObject(Format("<</FunctionType 2 /Domain [0 1] /C0 [%s] /C1 [%s] /N 1>>",
                                                      channels.operands(from.color), channels.operands(to.color))));
        // Each piece runs over its own 0 to 1, so every function needs exactly one such pair.
        encode += "0 1 ";
    }
    return writer.WriteObject(Format("<</FunctionType 3 /Domain [0 1] /Functions [%s] /Bounds[%s] /Encode [%s]>>",
                                     PdfReferences(functions), bounds, encode));
}

/// A radial shading is a circle; this stretches it into the gradient's ellipse.
Matrix4 ShadingToShape(const Paint& gradient) {
    if (gradient.kind == PaintKind::LinearGradient) {
        return gradient.transform;
    }
    // Scales about the origin, then moves to the centre, then applies the gradient's own
    // transform. Radii of 40 and 20 halve all y values.
    return Matrix4::Affine(1, 0, 0, gradient.radii.y / gradient.radii.x, gradient.start.x, gradient.start.y) *
           gradient.transform;
}

int WriteShading(PdfWriter& writer, const Paint& gradient, const Channels& channels) {
    constexpr int axial = 2;
    constexpr int radial = 3;
    const bool linear = gradient.kind == PaintKind::LinearGradient;
    ByteString coordinates;
    if (linear) {
        AppendOperation(coordinates, {gradient.start.x, gradient.start.y, gradient.end.x, gradient.end.y}, "");
    } else {
        // Undoes in advance the y scaling of ShadingToShape. With radii 40 and 20, a focus 5 below
        // the centre is written as 10 and halved back to 5.
        const float focusY = gradient.focus.y * gradient.radii.x / gradient.radii.y;
        // The colours run from a circle of radius 0 at the focus to the full circle around the
        // origin; the matrix supplies the real centre.
        AppendOperation(coordinates, {gradient.focus.x, focusY, 0, 0, 0, gradient.radii.x}, "");
    }
    const int function = WriteStitchingFunction(writer, gradient.stops, channels);
    return writer.WriteObject(
        Format("<</ShadingType %d /ColorSpace /%s /Coords [%s] /Function %d 0 R /Extend [true true]>>",
               linear ? axial : radial, channels.colorSpace, coordinates, function));
}

/// A graphics state whose mask is the gradient's alpha painted in grey.
int WriteSoftMask(PdfWriter& writer, const Paint& gradient, const RectF& box) {
    const int shading = WriteShading(writer, gradient, AlphaChannel);
    ByteString content;
    // No page transform goes in here: the mask takes the one in force when its graphics state is
    // selected. That is why the operators must run under toPage.
    AppendMatrix(content, ShadingToShape(gradient), Format("cm /S%d sh\r\n", shading));
    ByteString entries = "/Type /XObject /Subtype /Form /FormType 1 /BBox [";
    AppendOperation(entries, {box.left, box.top, box.right, box.bottom}, "] ");
    AppendFormat(entries, "/Resources <</Shading <</S%d %d 0 R>> >> /Group <</S /Transparency /CS /DeviceGray>> ",
                 shading, shading);
    // The backdrop of 1 counts as full opacity wherever the form paints nothing.
    return writer.WriteObject(
        Format("<</Type /ExtGState /ca 1 /CA 1 /BM /Normal /AIS false /SMask <</S /Luminosity /G %d 0 R /BC [1]>> >>",
               writer.WriteStreamObject(entries, AsBytes(content))));
}

}  // namespace

ByteString WriteGradient(PdfWriter& writer, const Paint& gradient, PaintUse use, const RectF& bounds,
                         const Matrix4& toPage) {
    const Paint expanded = ExpandGradientTiles(gradient, bounds);
    ByteString pattern = "<</Type /Pattern /PatternType 2 /Matrix [";
    // A pattern ignores the current transform and is placed in the page's default space, so toPage
    // and the page flip are part of its matrix.
    AppendMatrix(pattern, ShadingToShape(expanded) * toPage * writer.PageFlip(), "] ");
    AppendFormat(pattern, "/Shading %d 0 R>>", WriteShading(writer, expanded, ColorChannels));

    ByteString operators = Format(use == PaintUse::Fill ? "/Pattern cs %s scn " : "/Pattern CS %s SCN ",
                                  writer.UseResource(PdfResource::Pattern, "P", writer.WriteObject(pattern)));
    // Opaque gradients skip the mask and its objects altogether.
    if (!std::ranges::all_of(gradient.stops, &Color::IsOpaque, &GradientStop::color)) {
        // The margin is a twentieth of width plus height, so a 100 by 60 shape gets 8 units on
        // each side and its edges stay inside the mask's box.
        const int mask = WriteSoftMask(writer, expanded, bounds.Inflated((bounds.Width() + bounds.Height()) / 20));
        AppendFormat(operators, "%s gs ", writer.UseResource(PdfResource::ExtGState, "M", mask));
    }
    return operators;
}

}  // namespace vesk
