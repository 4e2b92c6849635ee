#include "vesk/window/elements/scroll_view.h"

#include <algorithm>

#include "vesk/window/elements/element_host.h"
#include "vesk/window/elements/labels.h"

namespace vesk {
namespace {

int ClampOffset(int offset, float content, float visible) {
    return std::clamp(offset, std::min(static_cast<int>(visible - content), 0), 0);
}

/// How far a stretch must move to lie between 0 and the visible length.
int ShiftIntoView(float start, float end, float visible) {
    if (start < 0) return CeilFloat(-start);
    return end > visible ? -CeilFloat(std::min(end - visible, start)) : 0;
}

}  // namespace

void PaintedScrollView::OnCreated() {
    barThickness_ = CharWidthsToPixels(PaintedScrollBar::ThicknessColumns);
    content_ = &Add<ElementContainer>(NoItem);
    verticalBar_ = &Add<PaintedScrollBar>(NoItem, ScrollAxis::Vertical, [this](int offset) {
        ScrollTo(GetScrollX(), offset);
        Notify(ScrolledVertically);
    });
    horizontalBar_ = &Add<PaintedScrollBar>(NoItem, ScrollAxis::Horizontal, [this](int offset) {
        ScrollTo(offset, GetScrollY());
        Notify(ScrolledHorizontally);
    });
    corner_ = &Add<PaintedRect>(NoItem, verticalBar_->BackgroundColor());
    UpdateScrollBars();
}

RectF PaintedScrollView::VisibleRect() const {
    return {0, 0, Bounds().Width() - (verticalBar_->IsVisible() ? barThickness_ : 0),
            Bounds().Height() - (horizontalBar_->IsVisible() ? barThickness_ : 0)};
}

SizeF PaintedScrollView::ComputeContentExtent() const {
    RectF extent;
    for (const auto& child : content_->Children()) {
        if (child->IsVisible()) extent.IncludeRect(child->Bounds());
    }
    return {extent.right, extent.bottom};
}

PaintedScrollView::NeededBars PaintedScrollView::ComputeNeededBars() const {
    const SizeF view = Bounds().Size();
    const float height = view.height - (extent_.width > view.width ? barThickness_ : 0);
    const bool vertical = verticalEnabled_ && extent_.height > height;
    return {vertical, extent_.width > view.width - (vertical ? barThickness_ : 0)};
}

void PaintedScrollView::UpdateScrollBars() {
    UpdateScrollBarsForSize(ComputeContentExtent());
}

void PaintedScrollView::UpdateScrollBarsForSize(SizeF contentSize) {
    extent_ = contentSize;
    const auto [vertical, horizontal] = ComputeNeededBars();
    verticalBar_->SetVisible(vertical);
    horizontalBar_->SetVisible(horizontal);
    corner_->SetVisible(vertical && horizontal);
    const SizeF view = Bounds().Size();
    PlaceBars();
    content_->SetBounds(RectF::FromSize(GetScrollX(), GetScrollY(), std::max(extent_.width, view.width),
                                        std::max(extent_.height, view.height)));
    ScrollTo(GetScrollX(), GetScrollY());
}

void PaintedScrollView::PlaceBars() {
    const RectF visible = VisibleRect();
    const RectF whole = LocalBounds();
    verticalBar_->SetBounds({visible.right, 0, whole.right, visible.bottom});
    horizontalBar_->SetBounds({0, visible.bottom, visible.right, whole.bottom});
    corner_->SetBounds({visible.right, visible.bottom, whole.right, whole.bottom});
}

void PaintedScrollView::ScrollTo(int x, int y) {
    const RectF visible = VisibleRect();
    x = ClampOffset(x, extent_.width, visible.Width());
    y = verticalEnabled_ ? ClampOffset(y, extent_.height, visible.Height()) : 0;
    const int dx = x - GetScrollX();
    const int dy = y - GetScrollY();
    if (dx != 0 || dy != 0) {
        content_->bounds_.MoveTo(x, y);
        // Pixels can only be moved when the view is sure to show nothing but its own content, all of it up to date.
        PaintedElementHost* const host = Host();
        if (host && Parent() == host && IsVisible() && !GetUpdateRect(host->Control(), nullptr, FALSE)) {
            host->ScrollRect(visible.OffsetCopy(Bounds().left, Bounds().top), dx, dy);
        } else {
            Invalidate();
        }
    }
    verticalBar_->SetState(extent_.height, y);
    horizontalBar_->SetState(extent_.width, x);
}

void PaintedScrollView::ScrollIntoView(const PaintedElement& element) {
    const PointF origin = element.OriginInHost() - OriginInHost();
    const RectF rect = element.LocalBounds().OffsetCopy(origin.x, origin.y);
    const RectF visible = VisibleRect();
    ScrollTo(GetScrollX() + ShiftIntoView(rect.left, rect.right, visible.right),
             GetScrollY() + ShiftIntoView(rect.top, rect.bottom, visible.bottom));
}

bool PaintedScrollView::HandleEvent(const ElementEvent& event) {
    const bool vertical = event.kind == ElementEvent::Kind::Wheel;
    if (!vertical && event.kind != ElementEvent::Kind::HorizontalWheel) return ElementContainer::HandleEvent(event);
    if (wheelToChildren_ && ElementContainer::HandleEvent(event)) return true;
    ScrollTo(GetScrollX() + (vertical ? 0 : event.wheelDelta), GetScrollY() + (vertical ? event.wheelDelta : 0));
    return true;
}

}  // namespace vesk
