/*
 * Turns SVG elements and their styles into what the drawing code needs: outlines, gradient paints,
 * pens and pictures. Lengths come from SvgStyle::Measure, which has already resolved percentages,
 * so the geometry here works with plain numbers. A gradient is put together from its element and
 * the templates that it links to, which are looked up in SvgDeclarations, so ids must be
 * registered before a paint is built. SvgFolderOf and LoadSvgImage belong together: the folder
 * from the first decides whether the second reads any files.
 */
#include "svg_shapes.h"

#include <algorithm>
#include <cmath>

#include "vesk/core/file_stream.h"
#include "vesk/core/path.h"
#include "vesk/core/scope.h"
#include "vesk/core/web_encoding.h"
#include "vesk/image/image_loading.h"

namespace vesk {
namespace {

using enum SvgMeasure;

// Stops past this many are left out of the paint.
constexpr size_t MaxStops = 20;
// Counts the gradient itself, so at most seven templates are followed.
constexpr size_t LongestTemplateChain = 8;

GraphicsPath PointsOutline(std::wstring_view text, bool closed) {
    const std::vector<float> numbers = ParseSvgNumbers(text);
    std::vector<PointF> points;
    // An odd count leaves no points at all: "0,0 10,0 10" holds five numbers and gives an empty
    // outline. The check also keeps index + 1 within the numbers.
    for (size_t index = 0; numbers.size() % 2 == 0 && index < numbers.size(); index += 2) {
        points.push_back({numbers[index], numbers[index + 1]});
    }
    GraphicsPath path;
    closed ? path.AddPolygon(points) : path.AddLines(points);
    return path;
}

RectF BoxOf(const SvgStyle& style) {
    return RectF::FromSize(style.Measure(X), style.Measure(Y), style.Measure(Width), style.Measure(Height));
}

bool IsGradient(const XmlNode* element) {
    return element && (element->name == L"linearGradient" || element->name == L"radialGradient");
}

/// The gradient and the templates that it refers to, nearest first.
std::vector<const XmlNode*> TemplateChain(const XmlNode& gradient, const SvgDeclarations& declarations) {
    std::vector<const XmlNode*> chain;
    // The walk ends at a link that is missing or is no gradient, at the longest chain, or at an
    // element that is already in the chain, so two gradients that refer to each other are each
    // visited once.
    for (const XmlNode* link = &gradient;
         IsGradient(link) && chain.size() < LongestTemplateChain && std::ranges::count(chain, link) == 0;
         link = declarations.FindHref(link->GetAttribute(L"xlink:href"))) {
        chain.push_back(link);
    }
    return chain;
}

// Percentages are taken of `whole`. It is 1 by 1 for a gradient measured in the shape's box, where
// the transform later brings the result to the real size.
void PlaceGradient(Paint& paint, const SvgStyle& style, SizeF whole) {
    constexpr SvgLength half{0.5f, true};
    if (paint.kind == PaintKind::LinearGradient) {
        paint.start = {style.Measure(X1, whole), style.Measure(Y1, whole)};
        paint.end = {style.Measure(X2, whole, {1, true}), style.Measure(Y2, whole)};
    } else {
        paint.start = {style.Measure(Cx, whole, half), style.Measure(Cy, whole, half)};
        paint.radii = PointF{1, 1} * style.Measure(R, whole, half);
        // The focus is kept as an offset from the centre. Without fx and fy it falls back to the
        // centre, which makes the offset zero; the centre must therefore be set first.
        paint.focus =
            PointF{style.Measure(Fx, whole, {paint.start.x}), style.Measure(Fy, whole, {paint.start.y})} - paint.start;
    }
}

/// A rect's outline. Rounded corners are circles of the larger radius, and that radius is taken as it stands, even
/// where it is more than half a side.
void AddRectOutline(GraphicsPath& path, const RectF& box, float rx, float ry) {
    // Radii this small are no more than rounding noise, and the corner stays a plain one.
    constexpr float sharp = 1.0F / (1 << 23);
    if (std::abs(rx) <= sharp && std::abs(ry) <= sharp) {
        path.AddRectangle(box.left, box.top, box.Width(), box.Height());
        return;
    }
    // The arcs are given by the box of their whole circle, so the diameter is what counts: radii 5
    // and 10 give d = 20.
    const float d = 2 * std::max(rx, ry);
    const float x = box.left;
    const float y = box.top;
    const float right = box.right;
    const float bottom = box.bottom;
    path.StartFigure();
    path.AddArc(x, y, d, d, 180, 90);
    // The arc before ends half of d along this side, while the line begins a full d along it. The
    // figure joins the two with a piece on the same side, so the edge stays straight.
    path.AddLine(x + d, y, right - d, y);
    path.AddArc(right - d, y, d, d, 270, 90);
    path.AddLine(right, y + d, right, bottom - d);
    path.AddArc(right - d, bottom - d, d, d, 0, 90);
    path.AddLine(right - d, bottom, x + d, bottom);
    path.AddArc(x, bottom - d, d, d, 90, 90);
    path.AddLine(x, bottom - d, x, y + d);
    path.CloseFigure();
}

}  // namespace

// No value means that the element is not a shape. A shape with nothing to draw, such as a rect
// without area, still gives a path, but an empty one.
std::optional<GraphicsPath> SvgShapeOutline(const XmlNode& element, const SvgStyle& style) {
    const WideString& name = element.name;
    GraphicsPath path;
    if (name == L"path") {
        path = ParseSvgPathData(element.GetAttribute(L"d"));
    } else if (name == L"polygon" || name == L"polyline") {
        path = PointsOutline(element.GetAttribute(L"points"), name == L"polygon");
    } else if (name == L"line") {
        path.AddLine(style.Measure(X1), style.Measure(Y1), style.Measure(X2), style.Measure(Y2));
    } else if (name == L"rect") {
        if (const RectF box = BoxOf(style); !box.IsEmpty()) {
            AddRectOutline(path, box, style.Measure(Rx), style.Measure(Ry));
        }
    } else if (name == L"circle" || name == L"ellipse") {
        // A circle uses R for both radii, an ellipse its own two. Unless both are above zero, the
        // path stays empty.
        const PointF radii{style.Measure(name == L"circle" ? R : Rx), style.Measure(name == L"circle" ? R : Ry)};
        if (radii.x > 0 && radii.y > 0) {
            path.AddEllipse(style.Measure(Cx), style.Measure(Cy), radii.x, radii.y);
        }
    } else {
        return std::nullopt;
    }
    return path;
}

Paint BuildSvgGradientPaint(const XmlNode& gradient, const SvgDeclarations& declarations, const SvgStyle& shape,
                            const RectF& bounds, size_t& work) {
    const std::vector<const XmlNode*> chain = TemplateChain(gradient, declarations);
    SvgStyle style;
    // The farthest template is applied first and the gradient itself last, so the nearest value of
    // an attribute wins and the templates only fill in what it leaves out.
    for (const XmlNode* link : chain | std::views::reverse) {
        work += link->children.size() + declarations.ApplyAttributes(*link, style);
    }
    Paint paint;
    for (const XmlNode* link : chain) {
        for (auto stop = link->Children(L"stop"); stop != stop.end() && paint.stops.size() < MaxStops; ++stop) {
            // A new style for each stop keeps one stop's colour and opacity from reaching the
            // next.
            SvgStyle stopStyle;
            work += declarations.ApplyAttributes(*stop, stopStyle);
            paint.stops.push_back(stopStyle.stop);
        }
    }
    paint.kind = gradient.name == L"linearGradient" ? PaintKind::LinearGradient : PaintKind::RadialGradient;
    paint.spread = style.spread;
    paint.transform = style.gradientTransform;
    PlaceGradient(paint, style, style.userSpaceGradient ? shape.viewBox.Size() : SizeF{1, 1});
    if (!style.userSpaceGradient) {
        // The gradient's own transform works within the unit box, and only then is that box laid
        // over the shape. With bounds from 10 and 200 wide, x = 0.5 ends at 0.5 * 200 + 10 = 110.
        paint.transform =
            paint.transform * Matrix4::Affine(bounds.Width(), 0, 0, bounds.Height(), bounds.left, bounds.top);
    }
    return paint;
}

StrokeStyle SvgStrokeStyle(const SvgStyle& style) {
    StrokeStyle pen = style.strokeStyle;
    // Dashes are measured in pen widths, and end flat from the start of the pattern, whatever the line's caps.
    for (float& length : pen.dashArray) {
        length /= style.StrokeWidth();
    }
    pen.dashCap = DashCap::Flat;
    pen.dashOffset = 0;
    return pen;
}

WideString SvgFolderOf(std::wstring_view path) {
    const WideString folder = GetFolderPart(path);
    // A bare file name such as "a.svg" has no folder part, and "." keeps it apart from a document
    // without a file, for which LoadSvgImage reads no linked files.
    return folder.empty() && !path.empty() ? WideString(L".") : folder;
}

RasterImage LoadSvgImage(std::wstring_view href, std::wstring_view folder) {
    // A picture inside a picture gets no pictures of its own, so a file that names itself comes to an end.
    thread_local bool loading = false;
    if (loading) {
        return {};
    }
    // The old value returns however the function is left, so the next picture on this thread can
    // load.
    const ScopedValue nested(loading, true);

    constexpr std::wstring_view dataPrefix = L"data:image/";
    constexpr std::wstring_view base64Prefix = L"base64,";
    const bool embedded = href.starts_with(dataPrefix);
    std::wstring_view data = embedded ? href.substr(dataPrefix.size()) : L"";
    // NextToken also moves `data` past the type, and the check for base64 below counts on that:
    // "png;base64,AAAA" gives the name "image.png" and leaves "base64,AAAA".
    const auto type =
        ImageTypeFromExtension(embedded ? L"image." + WideString(NextToken(data, L';')) : WideString(href));
    // A type that is tied to an ImageComponent is turned down in the same way as an unknown one.
    if (!type || DescribeImageType(*type).component != ImageComponent::None) {
        return {};
    }
    // A picture's images are PNG data, whatever type they claim.
    if (embedded) {
        const auto bytes =
            data.starts_with(base64Prefix) ? Base64Decode(WideToUtf8(data.substr(base64Prefix.size()))) : std::nullopt;
        return bytes ? LoadImageFromMemory(ImageType::Png, *bytes) : RasterImage();
    }
    // A linked picture needs a document folder and a relative path that stays inside it; otherwise
    // no file is opened and the result is an empty image.
    const auto bytes =
        !folder.empty() && IsContainedRelativePath(href) ? ReadWholeFile(JoinPath(folder, href), 0) : std::nullopt;
    return bytes ? LoadImageFromMemory(ImageType::Png, *bytes) : RasterImage();
}

RectF SvgImageBounds(const RasterImage& image, const SvgStyle& style) {
    const RectF box = BoxOf(style);
    const SizeF pixels{static_cast<float>(image.Width()), static_cast<float>(image.Height())};
    // The largest scale at which the whole picture fits the box, and the one that Meet uses. For
    // 200 by 50 pixels in a box of 100 by 100 it is min(0.5, 2) = 0.5, so the picture becomes 100
    // by 25. The picture's sides divide here, so it must have pixels.
    const float fittingScale = std::min(box.Width() / pixels.width, box.Height() / pixels.height);
    if (style.own.fit == SvgImageFit::Stretch || (style.own.fit == SvgImageFit::Slice && fittingScale < 1)) {
        return box;
    }
    const float scale = style.own.fit == SvgImageFit::Meet ? fittingScale : 1;
    return RectF::FromSize(box.left, box.top, pixels.width * scale, pixels.height * scale);
}

}  // namespace vesk
