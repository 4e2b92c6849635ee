#pragma once

#include <memory>

#include "vesk/core/color.h"
#include "vesk/core/geometry.h"
#include "vesk/graphics/graphics_context.h"
#include "vesk/window/item_id.h"
#include "vesk/window/keys.h"

namespace vesk {

class ElementContainer;
class PaintedElementHost;

struct ElementEvent {
    enum class Kind {
        LeftDown,
        LeftUp,
        LeftDoubleClick,
        RightDown,
        RightUp,
        MouseEnter,
        MouseMove,
        MouseLeave,
        Wheel,
        HorizontalWheel,
        /// The system took the mouse capture away.
        CaptureLost,
        /// The first press only, before KeyDown.
        KeyPress,
        KeyDown,
        KeyUp,
        Character,
        FocusGained,
        FocusLost
    };

    Kind kind;
    /// In the coordinates of the element that gets the event.
    PointF point = {};
    /// Positive moves the content down or to the right.
    int wheelDelta = 0;
    /// The key with its modifiers, or the character.
    KeyCode key = 0;

    ElementEvent RelativeTo(PointF origin) const { return {kind, point - origin, wheelDelta, key}; }
};

/// Something without a window of its own, drawn inside a PaintedElementHost. Make one with ElementContainer::Add.
/// Lengths are in pixels. An element paints, and gets its events, with (0, 0) at its own top left corner.
class PaintedElement : public std::enable_shared_from_this<PaintedElement> {
public:
    PaintedElement() = default;
    virtual ~PaintedElement() = default;
    PaintedElement(const PaintedElement&) = delete;
    PaintedElement& operator=(const PaintedElement&) = delete;

    virtual void PaintElement(GraphicsContext& context) = 0;
    /// Returns whether the event was used. The element may remove itself meanwhile.
    virtual bool HandleEvent(const ElementEvent&) { return false; }
    virtual HCURSOR Cursor() const { return LoadCursorW(nullptr, IDC_ARROW); }
    virtual WideString AccessibleName() const { return {}; }

    // Keyboard focus between the elements of a window (see keyboard_focus.h).
    /// Tab stops here.
    virtual bool IsFocusTarget() const { return false; }
    /// The arrow keys stop here too.
    virtual bool TakesArrowFocus() const { return false; }
    /// Shows where the focus is once the keyboard is used.
    virtual bool DrawsFocusCues() const { return false; }
    /// The keyboard, not the mouse, brought the focus here.
    virtual void OnKeyboardFocus() {}
    /// Enter, Tab or an arrow key that the element uses itself, rather than leave it to its window.
    virtual bool WantsKey(KeyCode) const { return false; }

    ItemId Id() const { return id_; }
    // Both are null once the element has been removed.
    ElementContainer* Parent() const { return parent_; }
    virtual PaintedElementHost* Host();

    /// In the coordinates of the parent.
    const RectF& Bounds() const { return bounds_; }
    RectF LocalBounds() const { return {0, 0, bounds_.Width(), bounds_.Height()}; }
    virtual void SetBounds(const RectF& bounds);
    PointF OriginInHost() const;
    RectF GetScreenRect();

    bool IsVisible() const { return visible_; }
    void SetVisible(bool visible) { Change(visible_, visible); }
    bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled) { Change(enabled_, enabled); }
    bool IsHovered() const { return hovered_; }
    const Color& BackgroundColor() const { return background_; }
    void SetBackgroundColor(const Color& color) { Change(background_, color); }
    const WideString& Tooltip() const { return tooltip_; }
    void SetTooltip(WideString text) { tooltip_ = std::move(text); }

    void Invalidate() { InvalidateRect(LocalBounds()); }
    virtual void InvalidateRect(const RectF& rect);
    /// Reaches the host's owner as the command (Id, code).
    void Notify(int code = 0);

    /// All mouse events come here until the capture is released. Refused while another element holds it.
    bool SetCapture();
    void ReleaseCapture();
    bool HasCapture();
    void SetFocus();
    bool HasFocus();

    // Characters of the owner's dialog font; 0 without a host.
    float CharWidthsToPixels(float columns);
    float CharHeightsToPixels(float lines);

protected:
    /// The element has its parent, its id and its host by now.
    virtual void OnCreated() {}
    /// Call when what AccessibleName answers has changed.
    void AccessibleNameChanged();

    /// Sets a member that shows, and repaints when that changes anything.
    template <typename Value>
    void Change(Value& member, const std::type_identity_t<Value>& value) {
        if (member == value) return;
        member = value;
        Invalidate();
    }

private:
    friend class ElementContainer;
    friend class PaintedScrollView;

    ElementContainer* parent_ = nullptr;
    ItemId id_;
    RectF bounds_;
    Color background_ = colors::White;
    WideString tooltip_;
    bool visible_ = true;
    bool enabled_ = true;
    bool hovered_ = false;
};

/// Names an element without keeping it alive.
using ElementHandle = std::weak_ptr<PaintedElement>;

}  // namespace vesk
