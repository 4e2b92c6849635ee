#include "vesk/window/elements/element_host.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using Kind = ElementEvent::Kind;

constexpr auto TooltipDelay = 500ms;
/// From the cursor, in characters.
constexpr CharSize TooltipOffset = {1.5f, 1.5f};

RectF ToRectF(const ItemRect& rect) {
    return RectF::FromSize(rect.x, rect.y, rect.width, rect.height);
}

ItemRect Truncated(const RectF& rect) {
    return {static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.Width()),
            static_cast<int>(rect.Height())};
}

bool IsKeyEvent(Kind kind) {
    return kind == Kind::KeyPress || kind == Kind::KeyDown || kind == Kind::KeyUp || kind == Kind::Character;
}

}  // namespace

/// Turns the messages of the host's window into events.
class PaintedElementHost::Surface : public SmoothControl {
public:
    explicit Surface(PaintedElementHost& host) : host_(host) { SetWantsAllKeys(true); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Without a focused element, Tab, Enter and Escape stay with the dialog.
        if (message == WM_GETDLGCODE && !host_.FocusedElement()) return 0;
        return SmoothControl::WindowProc(message, wParam, lParam);
    }

private:
    void OnAttached() override {
        host_.accessibility_.Attach(Handle());
        OnSize();
    }
    void OnSize() override { host_.ElementContainer::SetBounds(ToRectF(ClientRect())); }
    void DrawContent(GraphicsContext& context) override { host_.PaintElement(context); }

    void OnMouseLeave() override { host_.ElementContainer::HandleEvent({Kind::MouseLeave}); }
    void OnMouseMove(POINT point) override { SendMouse(Kind::MouseMove, point); }
    void OnLButtonDown(POINT point) override { SendMouse(Kind::LeftDown, point); }
    void OnLButtonUp(POINT point) override { SendMouse(Kind::LeftUp, point); }
    void OnLButtonDoubleClick(POINT point) override { SendMouse(Kind::LeftDoubleClick, point); }
    void OnRButtonDown(POINT point) override { SendMouse(Kind::RightDown, point); }
    void OnRButtonUp(POINT point) override { SendMouse(Kind::RightUp, point); }
    void OnMouseWheel(POINT point, int delta) override { SendMouse(Kind::Wheel, point, delta); }
    void OnMouseHWheel(POINT point, int delta) override { SendMouse(Kind::HorizontalWheel, point, -delta); }
    void OnCaptureLost() override { host_.OnCaptureLost(); }

    bool OnKeyPress(KeyCode key) override { return SendKey(Kind::KeyPress, key); }
    bool OnKeyDown(KeyCode key) override { return SendKey(Kind::KeyDown, key); }
    void OnKeyUp(KeyCode key) override { SendKey(Kind::KeyUp, key); }
    void OnChar(wchar_t character) override { SendKey(Kind::Character, character); }
    void OnSetFocus() override { TellFocused(Kind::FocusGained); }
    void OnKillFocus() override { TellFocused(Kind::FocusLost); }

    void SendMouse(Kind kind, POINT point, int wheelDelta = 0) {
        host_.HandleEvent({kind, {static_cast<float>(point.x), static_cast<float>(point.y)}, wheelDelta});
    }
    bool SendKey(Kind kind, KeyCode key) { return host_.HandleEvent({.kind = kind, .key = key}); }
    void TellFocused(Kind kind) {
        if (const auto focused = host_.FocusedElement()) focused->HandleEvent({kind});
    }

    PaintedElementHost& host_;
};

PaintedElementHost::PaintedElementHost() : surface_(std::make_unique<Surface>(*this)) {}

PaintedElementHost::~PaintedElementHost() {
    ClearChildren();
}

void PaintedElementHost::Create(Window& owner, ItemId controlId) {
    surface_->Create(owner, controlId, WS_VISIBLE | WS_CLIPSIBLINGS);
}

void PaintedElementHost::Bind(Window& owner, ItemId controlId) {
    surface_->Attach(owner, controlId);
}

PaintedControl& PaintedElementHost::Control() const {
    return *surface_;
}

std::shared_ptr<PaintedElement> PaintedElementHost::IfStillHere(const ElementHandle& handle) {
    const auto element = handle.lock();
    return element && element->Host() == this ? element : nullptr;
}

void PaintedElementHost::SetFocusedElement(PaintedElement* element) {
    const ElementHandle next = element ? element->weak_from_this() : ElementHandle();
    const auto previous = FocusedElement();
    focus_.reset();
    if (previous && previous.get() != element) previous->HandleEvent({Kind::FocusLost});
    ::SetFocus(Control());
    focus_ = next;
    if (const auto focused = FocusedElement()) {
        NameAfter(*focused);
        focused->HandleEvent({Kind::FocusGained});
    }
}

bool PaintedElementHost::Capture(PaintedElement& element) {
    if (CapturingElement()) return false;
    ::SetCapture(Control());
    capture_ = element.weak_from_this();
    return true;
}

void PaintedElementHost::EndCapture() {
    capture_.reset();
    if (Control().Exists() && GetCapture() == Control().Handle()) ::ReleaseCapture();
}

void PaintedElementHost::OnCaptureLost() {
    if (const auto holder = std::exchange(capture_, {}).lock()) holder->HandleEvent({Kind::CaptureLost});
}

void PaintedElementHost::OnElementsRemoved() {
    if (!CapturingElement()) EndCapture();
    OnHoverChanged(nullptr);
}

void PaintedElementHost::NameAfter(const PaintedElement& element) {
    named_ = element.weak_from_this();
    accessibility_.SetName(element.AccessibleName());
}

void PaintedElementHost::OnAccessibleNameChanged(const PaintedElement& element) {
    if (named_.lock().get() == &element) accessibility_.SetName(element.AccessibleName());
}

void PaintedElementHost::OnHoverChanged(const PaintedElement* element) {
    tooltipTimer_.Stop();
    tooltip_.Hide();
    Control().SetControlCursor(element ? element->Cursor() : Cursor());
    if (!element) return;
    NameAfter(*element);
    if (element->Tooltip().empty()) return;
    tooltipTimer_.StartOnce(TooltipDelay, [this, text = element->Tooltip()] {
        const POINT cursor = GetCursorScreenPos();
        const SIZE offset = Control().CharsToPixels(TooltipOffset);
        tooltip_.ShowAt(Control(), {cursor.x + offset.cx, cursor.y + offset.cy}, text);
    });
}

void PaintedElementHost::ShowBalloon(const WideString& text, PointF point) {
    balloon_.Show(Control(), {text}, Truncated(RectF::FromSize(point.x, point.y, 0, 0)));
}

void PaintedElementHost::ScrollRect(const RectF& rect, int dx, int dy) {
    if (!Control().Exists()) return;
    HideBalloon();
    const RECT area = Truncated(rect).ToRect();
    ScrollWindowEx(Control(), dx, dy, &area, &area, nullptr, nullptr, SW_INVALIDATE);
    // The uncovered strip is drawn before the next scroll, so that a run of wheel notches moves whole pictures.
    UpdateWindow(Control());
}

void PaintedElementHost::PaintElement(GraphicsContext& context) {
    context.SetClearTypeText(clearType_);
    {
        const AliasedScope sharp(context);
        context.FillRectWithBrush(ToRectF(ItemRect::From(context.PaintRect())), BackgroundColor());
    }
    ElementContainer::PaintElement(context);
}

bool PaintedElementHost::HandleEvent(const ElementEvent& event) {
    if (IsKeyEvent(event.kind)) return HandleKeyEvent(event);
    if (const auto holder = CapturingElement()) return holder->HandleEvent(event.RelativeTo(holder->OriginInHost()));
    return ElementContainer::HandleEvent(event);
}

bool PaintedElementHost::HandleKeyEvent(const ElementEvent& event) {
    const auto focused = FocusedElement();
    return focused && focused->HandleEvent(event);
}

void PaintedElementHost::SetBounds(const RectF& bounds) {
    Control().Move(Truncated(bounds));
}

void PaintedElementHost::InvalidateRect(const RectF& rect) {
    // The right and bottom edges belong to an element.
    Control().Invalidate(ItemRect::From(
        {FloorFloat(rect.left), FloorFloat(rect.top), CeilFloat(rect.right) + 1, CeilFloat(rect.bottom) + 1}));
}

void PaintedElementHost::OnChildNotify(ItemId id, int code) {
    if (Window* const owner = Control().Owner()) owner->Send(WM_COMMAND, MAKEWPARAM(id, code), Control().Handle());
}

void PaintedHostDialog::OnInit() {
    constexpr ItemId RootId = 1001;
    CentreOnParent();
    root_.Create(*this, RootId);
    root_.Control().Move(ClientRect());
}

void PaintedHostDialog::LayoutAt(const ItemRect& area) {
    root_.Control().Move(area);
    Dialog::LayoutAt({0, 0, area.width, area.height});
}

void ElementLayoutItem::Place(const ItemRect& rect) {
    if (const auto element = element_.lock()) element->SetBounds(ToRectF(rect));
}

void ElementLayoutItem::ShowItems(bool show) {
    if (const auto element = element_.lock()) element->SetVisible(show);
}

bool ElementLayoutItem::IsVisible() const {
    const auto element = element_.lock();
    return element && element->IsVisible();
}

LayoutBox& AddElementItem(LayoutBox& box, PaintedElement& element, const LayoutSizing& sizing) {
    box.Add<ElementLayoutItem>(element, sizing);
    return box;
}

LayoutBox& AddElementRow(LayoutBox& box, PaintedElement& element, int minWidth, int height) {
    return AddElementItem(box.NewRow(), element, {minWidth, height, Stretch}).NewRow();
}

}  // namespace vesk
