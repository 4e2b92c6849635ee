/*
 * Converts between scene millimetres and client pixels, and decides how far the window is
 * scrolled. A scene point times the zoom, minus the scroll position, is its pixel; ToScene undoes
 * that. Changes of size, content and zoom end in ScrollTo, the one place that sets the position,
 * so that it is clamped to the range that then applies.
 */
#include "editor/view/viewport.h"

#include <algorithm>

namespace varnelo {
namespace {

/// Around the pages, in pixels.
constexpr int ContentMargin = 24;
/// Around what is scrolled into view, in millimetres.
constexpr float RevealMargin = 5;

// With a range of -24 to 1000, a window of 600 may stand from -24 to 400. One of 1200 is larger
// than the range and stands at -112, which leaves 88 pixels on either side.
LONG ClampScroll(LONG position, LONG low, LONG high, LONG window) {
    return high - low <= window ? (low + high - window) / 2 : std::clamp(position, low, high - window);
}

/// How far a window must move to show a stretch; its start when it is too long.
float RevealShift(float from, float to, float windowFrom, float windowTo) {
    if (from >= windowFrom && to <= windowTo) return 0;
    // The room left over in the window; half of it, at most 5, becomes the margin. To show 120 to
    // 130, a window of 0 to 100 moves by 130 + 5 - 100 = 35.
    const float spare = (windowTo - windowFrom) - (to - from);
    const float margin = std::clamp(spare / 2, 0.0f, RevealMargin);
    return from < windowFrom || spare < 0 ? from - margin - windowFrom : to + margin - windowTo;
}

int RoundOutward(float pixels) {
    return pixels < 0 ? FloorFloat(pixels) : CeilFloat(pixels);
}

}  // namespace

float Viewport::ClampZoom(float zoom) const {
    return std::clamp(zoom, baseZoom_ * MinPercent / 100, baseZoom_ * MaxPercent / 100);
}

float Viewport::FitZoom(SizeF size) const {
    const auto fit = [](LONG pixels, float length) {
        // ScrollRange rounds outward and can gain almost a pixel at each end, hence the 2 besides
        // the margins.
        return static_cast<float>(pixels - 2 * ContentMargin - 2) / std::max(length, 1.0f);
    };
    return ClampZoom(std::min(fit(client_.cx, size.width), fit(client_.cy, size.height)));
}

RECT Viewport::ScrollRange() const {
    return {FloorFloat(content_.left * zoom_) - ContentMargin, FloorFloat(content_.top * zoom_) - ContentMargin,
            CeilFloat(content_.right * zoom_) + ContentMargin, CeilFloat(content_.bottom * zoom_) + ContentMargin};
}

Matrix4 Viewport::Matrix() const {
    return Matrix4::Affine(zoom_, 0, 0, zoom_, static_cast<float>(-scroll_.x), static_cast<float>(-scroll_.y));
}

RECT Viewport::PageRectToPixels(const RectF& rect) const {
    const RectF pixels = Matrix().TransformRect(rect);
    return {FloorFloat(pixels.left), FloorFloat(pixels.top), CeilFloat(pixels.right), CeilFloat(pixels.bottom)};
}

PointF Viewport::ToScene(POINT pixel) const {
    return PointF{static_cast<float>(pixel.x + scroll_.x), static_cast<float>(pixel.y + scroll_.y)} / zoom_;
}

RectF Viewport::VisibleRect() const {
    const PointF topLeft = ToScene({0, 0});
    const PointF bottomRight = ToScene({client_.cx, client_.cy});
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

bool Viewport::IsRectVisible(const RectF& rect) const {
    const RectF visible = VisibleRect();
    return visible.Contains(rect.TopLeft()) && visible.Contains(rect.BottomRight());
}

void Viewport::SetResolution(int dotsPerInch) {
    const float previous = std::exchange(baseZoom_, static_cast<float>(dotsPerInch) / MillimetresPerInch);
    // From 96 to 144 dpi the zoom grows by 1.5, as its base does. The limits in ClampZoom follow
    // the base, so that has to be replaced first.
    if (previous != baseZoom_) SetZoom(zoom_ * baseZoom_ / previous, {0, 0});
}

void Viewport::SetClientSize(SIZE size) {
    // A window that had no size yet starts at the beginning.
    const bool hadSize = client_.cx > 0 && client_.cy > 0;
    client_ = size;
    ScrollTo(hadSize || scroll_.y > 0 ? scroll_ : POINT{ScrollRange().left, ScrollRange().top});
}

void Viewport::SetContent(const RectF& content) {
    const bool wasEmpty = std::exchange(content_, content).IsEmpty();
    ScrollTo(wasEmpty ? POINT{ScrollRange().left, ScrollRange().top} : scroll_);
}

void Viewport::SetZoom(float zoom, POINT fixedPixel) {
    // Taken before the zoom changes, since ToScene depends on it. Pixel 100 at zoom 4 and scroll 0
    // is 25 mm; at zoom 8 that lies at 200, so the scroll becomes 100, unless ScrollTo has to
    // clamp it.
    const PointF fixedPoint = ToScene(fixedPixel);
    zoom_ = ClampZoom(zoom);
    ScrollTo({RoundFloat(fixedPoint.x * zoom_) - fixedPixel.x, RoundFloat(fixedPoint.y * zoom_) - fixedPixel.y});
}

void Viewport::ScrollTo(POINT position) {
    const RECT range = ScrollRange();
    scroll_ = {ClampScroll(position.x, range.left, range.right, client_.cx),
               ClampScroll(position.y, range.top, range.bottom, client_.cy)};
}

void Viewport::ScrollIntoView(const RectF& rect) {
    const RectF visible = VisibleRect();
    if (visible.IsEmpty()) return;
    ScrollTo({scroll_.x + RoundOutward(zoom_ * RevealShift(rect.left, rect.right, visible.left, visible.right)),
              scroll_.y + RoundOutward(zoom_ * RevealShift(rect.top, rect.bottom, visible.top, visible.bottom))});
}

}  // namespace varnelo
