#pragma once

#include <optional>
#include <vector>

#include "vesk/graphics/device_context.h"
#include "vesk/graphics/picture_id.h"
#include "vesk/window/mouse_listener.h"
#include "vesk/window/subclass.h"
#include "vesk/window/tooltips.h"
#include "vesk/window/window.h"

namespace vesk {

/// Something more in the title bar, left of the system's buttons: a search box. It sees the mouse before the toolbar
/// does, and answers true to keep an event. All points count from the frame window's top left corner.
class CaptionAccessory {
public:
    virtual ~CaptionAccessory() = default;

    /// In pixels; 0 while it does not show.
    virtual int Width() const = 0;
    /// Covers the whole rectangle.
    virtual void Draw(DeviceContext& context, const ItemRect& rect) = 0;
    virtual bool OnMouseDown(POINT point) = 0;
    virtual bool OnMouseUp(POINT point) = 0;
    virtual bool OnMouseMove(POINT point) = 0;
    virtual void OnMouseLeave() = 0;
    /// While it is open for input the frame is not redrawn around it.
    virtual bool IsOpen() const { return false; }
};

/// Who draws the title bar: with desktop composition it is part of the client area.
enum class CaptionMode { Composited, Themed, ThemedBeforeVista, Classic };

/// The background of a title bar in the older visual style, whose pictures come in one set for each of its caption
/// colours.
Picture CaptionBackground(COLORREF activeCaptionColour, bool active, bool maximised);

/// The frame of a window whose client area reaches over its title bar.
struct CompositedFrame {
    SIZE window;
    int border;          // Left, right.
    int verticalBorder;  // Top, bottom.
    int captionBottom;
    int menuHeight;

    /// The HT code of a point in the window.
    int HitTest(POINT point) const;
};

/// Small command buttons in a frame's title bar, between its icon and its title. It keeps the frame's
/// CaptionToolbarHeight up to date.
class CaptionToolbar {
public:
    CaptionToolbar() = default;
    CaptionToolbar(const CaptionToolbar&) = delete;
    CaptionToolbar& operator=(const CaptionToolbar&) = delete;
    ~CaptionToolbar();

    /// Where the client area of a window whose toolbar draws on glass starts below its title bar and menu, in pixels;
    /// 0 for any other window.
    static int GetTopInset(HWND window);

    /// The shortcuts, which the tooltips name, must outlive the toolbar.
    void Attach(Window& frame, Shortcuts shortcuts);
    void AddButton(CommandId command, Picture picture, const WideString& tooltip);
    void EnableButton(CommandId command, bool enabled);
    /// The caller keeps it alive, or sets null.
    void SetAccessory(CaptionAccessory* accessory);
    void Redraw();

    CaptionMode Mode() const { return mode_; }
    /// Of the icon, the buttons and the separators, in pixels.
    int StripWidth() const;
    // From the window's top left corner. The accessory's is empty when it has no room.
    ItemRect ButtonRect(int index) const;
    ItemRect AccessoryRect() const;

private:
    static constexpr int NoButton = -1;

    struct Button {
        CommandId command;
        Picture picture;
        WideString tooltip;
        bool enabled = true;
    };

    /// Hands the mouse in the frame's title bar to the toolbar.
    class TitleBarMouse final : public NonClientMouseTracker {
    public:
        explicit TitleBarMouse(CaptionToolbar& toolbar) : toolbar_(toolbar) {}

    private:
        void OnNcButtonDown(int, POINT point) override { toolbar_.OnPress(true, point); }
        void OnNcButtonUp(int, POINT point) override { toolbar_.OnPress(false, point); }
        void OnNcMouseMove(int, POINT point) override { toolbar_.OnMove(point); }
        void OnNcMouseLeave() override { toolbar_.OnLeave(); }

        CaptionToolbar& toolbar_;
    };

    LRESULT OnMessage(const SubclassMessage& message);
    std::optional<LRESULT> OnCompositedMessage(const SubclassMessage& message);
    LRESULT PaintFrame(const SubclassMessage& message);
    LRESULT ChangeCaption(const SubclassMessage& message);
    LRESULT HitTest(const SubclassMessage& message) const;
    void OnPress(bool down, POINT point);
    void OnMove(POINT point);
    void OnLeave();
    void SetHot(int index);
    void UpdateMode();
    void ReadMetrics();

    POINT FromScreen(LPARAM screenPoint) const;
    /// The frame's left and right border, in pixels, as the caption is laid out.
    int Border() const;
    /// Its top and bottom.
    int VerticalBorder() const;
    /// From the left border to the system's buttons.
    ItemRect Band() const;
    /// From the window's top to the glass's bottom edge, in pixels: the caption band and the strip below it.
    int GlassHeight() const;
    int TopInset() const;
    int SystemButtonsWidth() const;
    int StripEnd() const;
    int ButtonAt(POINT point) const;

    void Paint(HDC windowDc);
    void PaintBackground(DeviceContext& context) const;
    std::vector<ItemRect> PaintButtons(DeviceContext& context) const;
    void PaintTitle(HDC dc, RECT rect) const;
    COLORREF InactiveGlassTitleColour() const;

    NativeWindow frame_;
    Shortcuts shortcuts_;
    std::vector<Button> buttons_;
    CaptionAccessory* accessory_ = nullptr;
    CaptionMode mode_ = CaptionMode::Classic;
    UniqueFont titleFont_;
    // From the system's non-client metrics, in pixels.
    int borderWidth_ = 1;
    int captionHeight_ = 18;
    int captionButtonWidth_ = 18;
    int hot_ = NoButton;
    bool pressed_ = false;
    bool active_ = true;
    TrackingTip tip_{{.shape = TipShape::Hover}};
    Timer tipDelay_;
    TitleBarMouse mouse_{*this};
    /// The last press or release went to a button or the accessory, so the system must not see it.
    bool taken_ = false;
    ScopedHandlers handlers_;
    ScopedSubclass subclass_;
};

}  // namespace vesk
