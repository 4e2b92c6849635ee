#include "vesk/window/elements/painted_element.h"

#include "vesk/window/elements/element_host.h"

namespace vesk {

PaintedElementHost* PaintedElement::Host() {
    return parent_ ? parent_->Host() : nullptr;
}

void PaintedElement::SetBounds(const RectF& bounds) {
    if (bounds == bounds_) return;
    Invalidate();
    bounds_ = bounds;
    Invalidate();
}

void PaintedElement::AccessibleNameChanged() {
    if (PaintedElementHost* host = Host()) host->OnAccessibleNameChanged(*this);
}

PointF PaintedElement::OriginInHost() const {
    return parent_ ? parent_->OriginInHost() + bounds_.TopLeft() : PointF();
}

RectF PaintedElement::GetScreenRect() {
    if (!Host()) return {};
    const POINT window = Host()->Control().ToScreen({});
    const PointF origin = OriginInHost();
    return LocalBounds().OffsetCopy(origin.x + window.x, origin.y + window.y);
}

void PaintedElement::InvalidateRect(const RectF& rect) {
    if (parent_ && !rect.IsEmpty()) parent_->InvalidateRect(rect.OffsetCopy(bounds_.left, bounds_.top));
}

void PaintedElement::Notify(int code) {
    if (parent_) {
        parent_->OnChildNotify(id_, code);
    } else if (Host()) {
        Host()->Control().NotifyOwner(code);
    }
}

bool PaintedElement::SetCapture() {
    return Host() && Host()->Capture(*this);
}

void PaintedElement::ReleaseCapture() {
    if (HasCapture()) Host()->EndCapture();
}

bool PaintedElement::HasCapture() {
    return Host() && Host()->CapturingElement().get() == this;
}

void PaintedElement::SetFocus() {
    if (Host()) Host()->SetFocusedElement(this);
}

bool PaintedElement::HasFocus() {
    return Host() && Host()->FocusedElement().get() == this && Host()->Control().HasFocus();
}

float PaintedElement::CharWidthsToPixels(float columns) {
    return Host() ? static_cast<float>(Host()->Control().ColumnsToPixels(columns)) : 0;
}

float PaintedElement::CharHeightsToPixels(float lines) {
    return Host() ? static_cast<float>(Host()->Control().LinesToPixels(lines)) : 0;
}

}  // namespace vesk
