#pragma once

#include <windows.h>

#include "score/model/namespace.h"
#include "vesk/core/geometry.h"

namespace varnelo {

/// Which part of a scene a window shows, and how large. Scene lengths are millimetres.
///
/// It scrolls by whole pixels, so that what stays in view can be moved instead of drawn again. It never leaves the
/// pages, and centres them in a direction in which they are smaller than the window.
class Viewport {
public:
    static constexpr int MinPercent = 10;
    static constexpr int MaxPercent = 400;

    /// Pixels per millimetre.
    float Zoom() const { return zoom_; }
    /// The zoom at which a page has its real size.
    float BaseZoom() const { return baseZoom_; }
    int ZoomPercent() const { return RoundFloat(100 * zoom_ / baseZoom_); }
    /// The zoom at which something of that size just fits, within the limits.
    float FitZoom(SizeF size) const;

    SIZE ClientSize() const { return client_; }
    POINT ClientCentre() const { return {client_.cx / 2, client_.cy / 2}; }
    const RectF& Content() const { return content_; }
    /// The pixels that the content takes up with its margin, counted from the scene's origin.
    RECT ScrollRange() const;
    /// The window's top left corner, counted in the same way.
    POINT ScrollPosition() const { return scroll_; }

    /// From the scene to client pixels.
    Matrix4 Matrix() const;
    PointF ToPixels(PointF point) const { return Matrix().TransformPoint(point); }
    /// Rounded outward.
    RECT PageRectToPixels(const RectF& rect) const;
    PointF ToScene(POINT pixel) const;
    RectF VisibleRect() const;
    bool IsRectVisible(const RectF& rect) const;

    /// Keeps the percentage.
    void SetResolution(int dotsPerInch);
    /// Keeps the top left corner.
    void SetClientSize(SIZE size);
    void SetContent(const RectF& content);
    /// What lies under the pixel stays there.
    void SetZoom(float zoom, POINT fixedPixel);
    void ScrollTo(POINT position);
    /// As little as it takes, with a margin where there is room for one.
    void ScrollIntoView(const RectF& rect);

private:
    static constexpr float MillimetresPerInch = 25.4f;

    float ClampZoom(float zoom) const;

    float baseZoom_ = USER_DEFAULT_SCREEN_DPI / MillimetresPerInch;
    float zoom_ = baseZoom_;
    SIZE client_ = {};
    RectF content_;
    POINT scroll_ = {};
};

}  // namespace varnelo
