// Smooth drawing for platforms whose GDI+ has none: every shape is flattened finely and filled by exact area coverage.

#include "../paths/stroker.h"
#include "../renderer.h"
#include "coverage_rasteriser.h"
#include "pixel_target.h"
#include "shaders.h"

namespace vesk {
namespace {

// All in pixels.
constexpr float Flatness = 0.04f;
/// A straight line up to this thickness is fitted to whole pixels, so that staff lines and stems are of even weight.
constexpr float ThickestFittedLine = 4.5f;
/// Thinner lines are drawn as dark as this one, or they would fade away in an overview.
constexpr float ThinnestLine = 0.5f;

constexpr uint8_t FullCoverage = 255;

RectF ToRectF(const RECT& rect) {
    return {static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
            static_cast<float>(rect.bottom)};
}

RECT Rounded(const RectF& rect) {
    return {RoundFloat(rect.left), RoundFloat(rect.top), RoundFloat(rect.right), RoundFloat(rect.bottom)};
}

/// Moves the sides of a thin line to pixel borders, and answers the share of the ink that it keeps.
float FitToPixels(float& low, float& high) {
    const float thickness = high - low;
    const float pixels = std::max(std::round(thickness), 1.0f);
    // The line keeps its centre as nearly as whole pixels allow: 2.3 to 3.5 is 1.2 thick, gets one
    // pixel and becomes 2 to 3.
    low = std::floor((low + high - pixels) / 2 + 0.5f);
    high = low + pixels;
    // A line of 0.7 keeps 0.7 of its ink on a full pixel, and one of 0.3 is raised to 0.5.
    return thickness >= 1 ? 1 : std::max(thickness, ThinnestLine);
}

/// The rectangle that a path is, if it is just that.
std::optional<RectF> AsRectangle(const GraphicsPath& path) {
    const auto points = path.Points();
    // The sides must alternate, beginning with a horizontal one. A rectangle that begins with a
    // vertical side is not recognised and goes the general way.
    if (points.size() != 4 || path.Verbs().size() != 5 || path.Verbs()[2] != PathVerb::Line ||
        points[0].y != points[1].y || points[1].x != points[2].x || points[2].y != points[3].y ||
        points[3].x != points[0].x) {
        return std::nullopt;
    }
    return path.GetBounds();
}

/// The rectangle that a stroke covers, if it is one plain horizontal or vertical line.
std::optional<RectF> AsStraightLine(const GraphicsPath& path, float width, const StrokeStyle* style) {
    // Dashes leave gaps and other caps change the ends, so the stroke would no longer be this
    // rectangle.
    const bool plain = !style || (style->dashStyle == DashStyle::Solid && style->startCap == LineCap::Flat &&
                                  style->endCap == LineCap::Flat);
    if (!plain || path.Points().size() != 2) {
        return std::nullopt;
    }
    const RectF line = path.GetBounds();
    // Equal answers mean either a slanted line or a mere dot, and neither has a direction to widen
    // across.
    if (IsNearZero(line.Height()) == IsNearZero(line.Width())) {
        return std::nullopt;
    }
    // Widened only across the line, as flat caps add no length: a line at y = 10 of width 3 covers
    // 8.5 to 11.5.
    return IsNearZero(line.Height()) ? line.Inflated(0, width / 2) : line.Inflated(width / 2, 0);
}

/// A rectangle of pixels, perhaps with a value for each that says how far it may be drawn on.
struct Clip {
    struct Mask {
        RECT area;
        std::vector<uint8_t> values;

        size_t IndexOf(int x, int y) const {
            // Counted from the mask's own area, since the bounds may have shrunk after the mask
            // was made.
            return static_cast<size_t>(y - area.top) * (area.right - area.left) + (x - area.left);
        }
    };

    RECT bounds{};
    // Saved clips share the mask by pointer, so it is never altered once set; each new combination
    // builds another.
    std::shared_ptr<const Mask> mask;  ///< Covers at least the bounds.

    void Apply(int x, int y, std::span<uint8_t> coverage) const {
        if (mask) {
            // The whole run of pixels from x on must lie inside the mask's area, which holds for
            // rows within the bounds.
            std::transform(coverage.begin(), coverage.end(), &mask->values[mask->IndexOf(x, y)], coverage.begin(),
                           MultiplyChannels);
        }
    }
};

// Shapes are flattened into figures_ in device pixels, limited to the part inside the clip,
// rasterised, and blended row by row through BlendRow. DrawIn opens and commits the target around
// this. Solid upright rectangles and plain straight lines take a shorter way through
// FillDeviceRect, which can fit them to pixels.
class CoverageRenderer final : public Renderer {
public:
    // ResetClip asks the target for its bounds, so the target must not be null; RendererOn sees to
    // that.
    explicit CoverageRenderer(std::unique_ptr<PixelTarget> target) : target_(std::move(target)) { ResetClip(); }

    // The ClearType choice has no effect here, as text is filled like any other shape.
    void SetSmoothing(bool antialias, bool) override { antialias_ = antialias; }

    void PushClip() override { savedClips_.push_back(clip_); }

    void PopClip() override {
        if (!savedClips_.empty()) {
            clip_ = std::move(savedClips_.back());
            savedClips_.pop_back();
        }
    }

    // Drops the mask too, but leaves the saved clips for PopClip.
    void ResetClip() override { clip_ = {target_->Bounds(), nullptr}; }

    void CombineClip(const GraphicsPath& path, ClipOperation operation) override {
        const bool intersects = operation == ClipOperation::Intersect;
        // An upright rectangle only narrows the bounds, with its sides rounded to whole pixels,
        // and an existing mask stays usable because it still covers them. Excluding a rectangle
        // needs a mask, since what remains is no rectangle.
        if (const auto rect = AsRectangle(path); rect && intersects && IsAxisAligned(Transform())) {
            const RECT pixels = Rounded(Transform().TransformBounds(*rect));
            IntersectRect(&clip_.bounds, &clip_.bounds, &pixels);
            return;
        }
        SetFigures(path);
        const RECT touched = TouchedPixels(figures_, clip_.bounds);
        if (intersects) {
            // Has to come before CombinedMask, which makes the new mask as large as the bounds.
            // When excluding, the bounds stay, for what lies outside the figures can still be
            // drawn on.
            clip_.bounds = touched;
        }
        // If nothing is touched no mask is needed: an intersection has left empty bounds, and an
        // exclusion takes nothing away.
        if (!IsRectEmpty(&touched)) {
            clip_.mask = CombinedMask(path.GetFillMode(), touched, intersects ? 0 : FullCoverage);
        }
    }

    void Clear(const Color& color) override { ReplacePixels(clip_.bounds, color); }

    void FillRect(const Paint& paint, const RectF& rect) override {
        // A gradient needs a colour for each pixel, and a turned rectangle has slanted sides, so
        // both are filled as paths.
        if (paint.IsGradient() || !IsAxisAligned(Transform())) {
            FillPath(paint, RectanglePath(rect));
        } else if (!rect.IsEmpty()) {
            // A mirroring transform swaps sides, and the code that follows needs a positive width
            // and height.
            FillDeviceRect(paint.color, Transform().TransformRect(rect).Normalized());
        }
    }

    void FillPath(const Paint& paint, const GraphicsPath& path) override {
        SetFigures(path);
        FillFigures(paint, path.GetFillMode());
    }

    void StrokePath(const Paint& paint, const GraphicsPath& path, float width, const StrokeStyle* style) override {
        const PointF scale = Transform().ScaleFactors();
        // The size of a device pixel in world units, by the larger scale: at 200 % it is 0.5.
        const float unit = 1 / std::max(scale.x, scale.y);
        // As in GDI+, a pen without width is one pixel wide.
        width = width > 0 ? std::max(width, (antialias_ ? ThinnestLine : 1) * unit) : unit;
        if (const auto line = AsStraightLine(path, width, style)) {
            // Going through FillRect gets the line fitted to pixels, or filled as a path if the
            // transform turns it.
            FillRect(paint, *line);
            return;
        }
        centreLines_.Clear();
        // The lines are flattened and widened in world units and transformed afterwards, so an
        // uneven scale distorts the pen as well. Multiplying by `unit` keeps the tolerance at
        // about the same fraction of a pixel at any zoom.
        centreLines_.AddPath(path, {}, Flatness * unit);
        figures_.Clear();
        WidenContours(centreLines_, style, width, Flatness * unit, figures_);
        figures_.Transform(Transform());
        // The pieces of a widened line may overlap, and with even-odd filling the overlaps would
        // become holes.
        FillFigures(paint, FillMode::Winding);
    }

    void DrawImage(const RasterImage& image, const RectF& rect, float opacity, ImageQuality quality) override {
        SetFigures(RectanglePath(rect));
        ShadeFigures(FillMode::Winding, [&] { return MakeImageShader(image, rect, Transform(), opacity, quality); });
    }

private:
    void SetFigures(const GraphicsPath& path) {
        figures_.Clear();
        figures_.AddPath(path, Transform(), Flatness);
    }

    /// The present clip times the coverage of the figures; `outside` is 255 to take their complement instead.
    std::shared_ptr<const Clip::Mask> CombinedMask(FillMode mode, const RECT& touched, uint8_t outside) {
        const RECT& area = clip_.bounds;
        const auto width = static_cast<size_t>(area.right - area.left);
        // Pixels that the figures don't touch are never reported by the rasteriser, so they must
        // hold their final value from the start: 0 for an intersection, 255 for an exclusion.
        auto mask = std::make_shared<Clip::Mask>(area, std::vector<uint8_t>(width * (area.bottom - area.top), outside));
        rasteriser_.Rasterise(figures_, mode, touched, [&](int x, int y, std::span<uint8_t> coverage) {
            std::ranges::transform(coverage, &mask->values[mask->IndexOf(x, y)],
                                   [&](uint8_t covered) { return static_cast<uint8_t>(covered ^ outside); });
        });
        for (int y = area.top; y < area.bottom; ++y) {
            // clip_ still holds the previous mask, since the caller assigns the new one only after
            // this returns. This multiplies the two together.
            clip_.Apply(area.left, y, {&mask->values[mask->IndexOf(area.left, y)], width});
        }
        return mask;
    }

    // Puts the colour in place of what was there, its alpha included, instead of blending over it.
    // Under a mask the coverage says how far each pixel is replaced.
    void ReplacePixels(const RECT& area, Color color) {
        DrawIn(area, [&](const PixelRows& rows) {
            if (!clip_.mask) {
                rows.Fill(area, color);
                return;
            }
            ForEachFullRow(area, [&](int x, int y, std::span<uint8_t> coverage) {
                clip_.Apply(x, y, coverage);
                rows.Store(x, y, coverage, color);
            });
        });
    }

    void FillPixels(const RECT& area, Color color) {
        // An opaque colour at full coverage hides what is below it, so the blending can be
        // skipped.
        if (color.IsOpaque() && !clip_.mask) {
            ReplacePixels(area, color);
        } else {
            DrawIn(area, [&](const PixelRows& rows) { ForEachFullRow(area, SolidSink(rows, color)); });
        }
    }

    void FillDeviceRect(Color color, RectF rect) {
        const bool horizontal = rect.Width() > rect.Height();
        const float thickness = std::min(rect.Width(), rect.Height());
        // Only clearly long shapes are fitted: 3 by 7 pixels is, 3 by 5 is not and keeps its exact
        // place and size.
        if (thickness < ThickestFittedLine && std::max(rect.Width(), rect.Height()) > 2 * thickness) {
            const float ink = horizontal ? FitToPixels(rect.top, rect.bottom) : FitToPixels(rect.left, rect.right);
            color.alpha = static_cast<uint8_t>(RoundFloat(color.alpha * ink));
        }
        // Clipped after the fitting; otherwise a clip that cuts a line lengthwise would change its
        // thickness, and with it the place and weight it gets.
        rect = rect.Intersection(ToRectF(clip_.bounds));
        // When all sides lie on whole pixels, every pixel is fully covered and the rasteriser
        // isn't needed.
        if (const RECT pixels = Rounded(rect); ToRectF(pixels) == rect) {
            FillPixels(pixels, color);
            return;
        }
        figures_.Clear();
        for (const PointF corner :
             {rect.TopLeft(), {rect.right, rect.top}, rect.BottomRight(), {rect.left, rect.bottom}}) {
            figures_.Add(corner);
        }
        figures_.EndFigure(true);
        FillFigures(color, FillMode::Winding);
    }

    // Expects figures_ to be in device pixels already.
    void FillFigures(const Paint& paint, FillMode mode) {
        if (paint.IsGradient()) {
            ShadeFigures(mode, [&] { return MakeGradientShader(paint, Transform()); });
            return;
        }
        const RECT area = TouchedPixels(figures_, clip_.bounds);
        DrawIn(area, [&](const PixelRows& rows) {
            rasteriser_.Rasterise(figures_, mode, area, SolidSink(rows, paint.color));
        });
    }

    /// The shader is only made when something of the figures shows.
    template <class MakeShader>
    void ShadeFigures(FillMode mode, const MakeShader& makeShader) {
        const RECT area = TouchedPixels(figures_, clip_.bounds);
        DrawIn(area, [&](const PixelRows& rows) {
            const Shader shader = makeShader();
            // Without a shader nothing is drawn, though DrawIn still commits the area.
            if (!shader) {
                return;
            }
            std::vector<Color> colors;
            rasteriser_.Rasterise(figures_, mode, area, [&](int x, int y, std::span<uint8_t> coverage) {
                // The buffer lives across the rows of one shape, so it is not allocated anew for
                // each.
                colors.resize(coverage.size());
                shader(x, y, colors);
                BlendRow(rows, x, y, coverage, colors);
            });
        });
    }

    CoverageSink SolidSink(const PixelRows& rows, Color color) const {
        // Holds references to the renderer and the opened rows, so it must not outlive the DrawIn
        // call that it is made in.
        return [this, &rows, color](int x, int y, std::span<uint8_t> coverage) {
            // A single colour serves for the whole row, where a shader gives one for each pixel.
            BlendRow(rows, x, y, coverage, {&color, 1});
        };
    }

    void BlendRow(const PixelRows& rows, int x, int y, std::span<uint8_t> coverage,
                  std::span<const Color> colors) const {
        if (!antialias_) {
            for (uint8_t& covered : coverage) {
                // Without smoothing a pixel is drawn from 128 up and left out at 127. This comes
                // before the clip, so that a soft clip edge stays soft.
                covered = covered > FullCoverage / 2 ? FullCoverage : 0;
            }
        }
        clip_.Apply(x, y, coverage);
        rows.Blend(x, y, coverage, colors);
    }

    void ForEachFullRow(const RECT& area, const CoverageSink& sink) {
        for (int y = area.top; y < area.bottom; ++y) {
            // Filled again for each row, because the sink may have changed the values of the last
            // one.
            fullRow_.assign(area.right - area.left, FullCoverage);
            sink(area.left, y, fullRow_);
        }
    }

    template <class Draw>
    void DrawIn(const RECT& area, const Draw& draw) {
        // Nothing is drawn or committed when the area is empty or the target cannot be opened.
        if (const PixelRows* rows = IsRectEmpty(&area) ? nullptr : target_->Open(area)) {
            draw(*rows);
            target_->Commit(area);
        }
    }

    std::unique_ptr<PixelTarget> target_;
    bool antialias_ = true;
    Clip clip_;
    std::vector<Clip> savedClips_;

    // Kept only for their memory.
    CoverageRasteriser rasteriser_;
    // Overwritten by each shape, also by CombineClip, so nothing in it may be relied on from one
    // call to the next.
    Contours figures_;
    Contours centreLines_;
    std::vector<uint8_t> fullRow_;
};

std::unique_ptr<Renderer> RendererOn(std::unique_ptr<PixelTarget> target) {
    // A missing target gives a null renderer, which tells the caller that it cannot be drawn on.
    return target ? std::make_unique<CoverageRenderer>(std::move(target)) : nullptr;
}

}  // namespace

std::unique_ptr<Renderer> NewCoverageRenderer(HDC dc) {
    return RendererOn(NewPixelTarget(dc));
}

std::unique_ptr<Renderer> NewCoverageRenderer(RasterImage& image) {
    return RendererOn(NewPixelTarget(image));
}

}  // namespace vesk
