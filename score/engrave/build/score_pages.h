#pragma once

#include "score/engrave/scene/layout_object.h"
#include "score/model/score.h"
#include "vesk/image/raster_image.h"

namespace varnelo {

/// A score's pages in a scene of their own, for print, export and thumbnails. It needs no window, so a worker thread
/// can use it on a score that no other thread touches.
class ScorePages {
public:
    /// The score must outlive this. An owner can hide voices or all but the texts, as a view does.
    explicit ScorePages(Score& score, LayoutObjectOwner* owner = nullptr);

    /// Catches up with the edits since it was made.
    void Update();

    const Score& GetScore() const { return score_; }
    const LayoutObject& Root() const { return root_; }
    int PageCount() const { return score_.PageCount(); }
    /// Without a last page that has no events, unless it is the only one.
    int PrintedPageCount() const;
    /// In millimetres.
    SizeF PageSize() const { return {score_.pageWidth, score_.pageHeight}; }

    /// The transform takes millimetres from the page's top left corner to the canvas. A page that does not exist draws
    /// nothing.
    void DrawPage(Canvas& canvas, int pageIndex, const Matrix4& transform) const;
    /// Only what meets a rectangle of the canvas.
    void DrawPage(Canvas& canvas, int pageIndex, const Matrix4& transform, const RectF& clip) const;

    /// On white. Not valid when there is no such page or no memory for it.
    RasterImage RenderPage(int pageIndex, float dotsPerInch, bool forOutput = true) const;

private:
    Score& score_;
    LayoutObject root_;
};

}  // namespace varnelo
