#include <cmath>

#include "svg_shapes.h"
#include "vesk/core/byte_stream.h"
#include "vesk/graphics/svg_picture.h"
#include "vesk/image/image_codec.h"

namespace vesk {
namespace {

constexpr double MostPixels = 150'000'000;
constexpr double UnitsPerInch = 96;

RectF ViewOf(const SvgPicture& picture) {
    return picture.viewBox.IsEmpty() ? RectF{0, 0, picture.size.width, picture.size.height} : picture.viewBox;
}

/// Where an item can leave ink, in the context's pixels: within its outline's points, which hold its curves, widened
/// by what its stroke adds at joins and caps, and by two pixels for smoothing and for thin lines moved onto whole
/// pixels. Nothing when that is no finite area.
std::optional<RectF> InkBounds(const GraphicsContext& context, const SvgItem& item) {
    const Matrix4 toPixels = item.transform * context.GetTransform();
    RectF reach = item.outline.GetBounds();
    if (item.stroke.kind != PaintKind::None) {
        // A pen thinner than a pixel is drawn a pixel wide, and a mitred join reaches out the miter limit in half pen
        // widths; a square cap reaches less than two.
        const PointF scale = toPixels.ScaleFactors();
        const float width = std::max(item.strokeWidth, 1 / std::max(scale.x, scale.y));
        const LineJoin join = item.strokeStyle.lineJoin;
        const bool mitred = join == LineJoin::Miter || join == LineJoin::MiterClipped;
        reach = reach.Inflated(width / 2 * std::max(mitred ? item.strokeStyle.miterLimit : 1, 2.0f));
    }
    const RectF pixels = toPixels.TransformBounds(reach).Inflated(2);
    constexpr float farthest = 1e7f;  // Far beyond any target, and still exact enough in a float.
    const bool finite = std::isfinite(pixels.left) && std::isfinite(pixels.top) && std::isfinite(pixels.right) &&
                        std::isfinite(pixels.bottom);
    return finite ? std::optional(pixels.Intersection({-farthest, -farthest, farthest, farthest})) : std::nullopt;
}

void DrawItem(GraphicsContext& context, const SvgItem& item) {
    const SavedGraphicsState saved(context);
    // The coverage of a clip path is worked out over all that it covers, for each item it clips: held first to where
    // the item can draw, a clip around many small items costs each no more than its own size.
    if (const auto ink = item.clips.empty() ? std::nullopt : InkBounds(context, item)) {
        const Matrix4 view = context.GetTransform();
        context.SetTransform({});
        context.SetClip(*ink);
        context.SetTransform(view);
    }
    for (const GraphicsPath& clip : item.clips) {
        context.IntersectClipPath(clip);
    }
    context.MultiplyTransform(item.transform);
    const RectF bounds = item.outline.GetBounds();
    context.DrawRasterImage(item.image, bounds.left, bounds.top, bounds.Width(), bounds.Height(), 1.0f);
    context.FillPath(item.fill, item.outline);
    context.StrokePath(item.stroke, item.outline, item.strokeWidth, &item.strokeStyle);
}

TaskResult DrawItems(GraphicsContext& context, const SvgPicture& picture, const RectF& box, TaskContext& task) {
    const RectF view = ViewOf(picture);
    if (view.IsEmpty()) {
        return TaskResult::Failed;
    }
    // The view box keeps its proportions: its user units take the document's length on the side where the view box
    // is the longer, from the top left corner, and the document is then stretched to the box.
    const SizeF size = picture.size;
    const double unit = std::min(size.width / double{view.Width()}, size.height / double{view.Height()});
    const SavedGraphicsState saved(context);
    context.Translate(box.left, box.top);
    context.Scale(static_cast<float>(unit * box.Width() / size.width),
                  static_cast<float>(unit * box.Height() / size.height));
    context.Translate(-view.left, -view.top);
    for (size_t index = 0; index < picture.items.size(); ++index) {
        DrawItem(context, picture.items[index]);
        if (task.IsCancelled()) {
            return TaskResult::Cancelled;
        }
        task.SetProgress(static_cast<double>(index + 1) / static_cast<double>(picture.items.size()));
    }
    return TaskResult::Done;
}

/// The proportions of the document, as large as the request allows.
PixelSize RenderedSize(const SvgPicture& picture, const SvgRenderRequest& request) {
    const SizeF size = picture.size;
    const double natural = request.dotsPerInch / UnitsPerInch;
    const double zoom = std::min({request.width > 0 ? request.width / double{size.width} : natural,
                                  request.height > 0 ? request.height / double{size.height} : natural,
                                  std::sqrt(MostPixels / size.width / size.height)});
    constexpr double roundingError = 0.001;
    const auto pixels = [&](float length) {
        return std::max(RoundDouble(std::floor(length * zoom + roundingError)), 1);
    };
    return {pixels(size.width), pixels(size.height)};
}

TaskResult DecodeSvg(TaskContext& task, DecodeRequest& request) {
    constexpr double readingShare = 0.5;
    const auto bytes = request.source.ReadBytes(request.source.Remaining());
    if (!bytes) {
        return TaskResult::Failed;
    }
    SvgPicture picture;
    ForwardingTaskContext reading(task, 0, readingShare);
    if (const TaskResult read = ReadSvgMemory(*bytes, reading, picture, SvgFolderOf(request.path));
        read != TaskResult::Done) {
        return read;
    }
    request.sourceBits = PixelFormatBitsPerPixel(PixelFormat::Bgra32);
    ForwardingTaskContext drawing(task, readingShare, 1 - readingShare);
    return RenderSvgPicture(request.target, picture, {.dotsPerInch = request.dotsPerInch}, drawing);
}

}  // namespace

void DrawSvgPicture(GraphicsContext& context, const SvgPicture& picture, const RectF& box) {
    PlainTaskContext task;
    DrawItems(context, picture, box, task);
}

TaskResult RenderSvgPicture(RasterImage& image, const SvgPicture& picture, const SvgRenderRequest& request,
                            TaskContext& task) {
    if (!(picture.size.width > 0 && picture.size.height > 0)) {
        return TaskResult::Failed;
    }
    const PixelSize size = RenderedSize(picture, request);
    // The coverage of a row is held in memory many times over, so a picture of one endless row is refused.
    constexpr int longestSide = 1 << 20;
    if (std::max(size.width, size.height) > longestSide ||
        !image.Create({PixelFormat::Bgra32, size.width, size.height})) {
        return TaskResult::Failed;
    }
    image.FillColour(colors::White.WithAlpha(0));
    GraphicsContext context(image);
    return DrawItems(context, picture, {0, 0, static_cast<float>(size.width), static_cast<float>(size.height)}, task);
}

void RegisterSvgDecoder() {
    RegisterImageDecoder(ImageType::Svg, DecodeSvg);
}

}  // namespace vesk
