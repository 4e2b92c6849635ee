#include "app/start/start_overlay.h"

#include "pictures/app.h"
#include "vesk/core/system_info.h"
#include "vesk/graphics/picture.h"
#include "vesk/image/image_blur.h"
#include "vesk/image/image_operations.h"
#include "vesk/window/painted_control.h"

namespace varnelo {
namespace {

constexpr double Softening = -3.0;
constexpr int PanelId = 2500;
constexpr wchar_t ButtonText[] = L"Klik om te Beginnen";
constexpr UINT TakeBackActivationMessage = WM_APP + 1;
/// What the panel sends its overlay when the button is clicked; the overlay makes it the start command.
constexpr UINT ButtonClickedMessage = WM_APP + 3200;
constexpr CommandId StartCommand = 3000;

bool overlayShown = false;
/// The overlay whose window exists, if any.
const StartOverlay* overlayUp = nullptr;

// In dialog units.
constexpr int SmallestFullPanel = 240;
constexpr SIZE SmallButton = {120, 18};
constexpr SIZE FullButton = {232, 48};
constexpr SIZE LargeTipsAbove = {682, 467};
constexpr float LargeTipScale = 1.3f;

struct Tip {
    float x;  // As shares of the overlay's size.
    float y;
    int columns;
    const wchar_t* text;
};

constexpr Tip Tips[] = {
    {0.922f, 0.147f, 30, L"Voeg tekst of songteksten toe aan uw partituur"},
    {0.101f, 0.95f, 30, L"Klik hier om de tempo- en nootduur te wijzigen"},
    {0.027f, 0.33f, 30, L"Selecteer een noot of rust en klik vervolgens op uw partituur om deze te plaatsen"},
    {0.87f, 0.95f, 40, L"Klik hier om stemmen, notenbalken toe te voegen en afspeelinstrumenten in te stellen"},
    {0.135f, 0.55f, 30, L"Klik met de rechtermuisknop om maatsoort te wijzigen"},
    {0.722f, 0.67f, 30, L"Klik op een noot om het Nootmenu te weergeven"},
    {0.02f, 0.093f, 40,
     L"Klik op Nieuw om een nieuwe instrumentaal/spraak, gitaartablaturen of percussiepartituur te maken"},
    {0.922f, 0.219f, 30, L"Voeg dynamiek toe aan uw partituur"},
    {0.922f, 0.44f, 30, L"Voeg akkoorden toe aan uw partituur"},
    {0.36f, 0.093f, 30, L"Klik hier om muziek te Transcriberen"},
};

}  // namespace

class StartOverlay::PicturePanel final : public SmoothControl {
public:
    /// The picture is softened once, at its own size, and stretched over the panel.
    PicturePanel() {
        const SIZE size = PictureSize(picture::ProgramAtWork);
        const RasterImage& picture = PictureImage(picture::ProgramAtWork, size.cx, size.cy);
        if (!picture.IsValid()) return;  // The button shows without it.
        image_ = FlattenToBgr24(picture, colors::White);
        PlainTaskContext task;
        // Should this fail, the picture merely stays sharp.
        std::ignore = SoftenSharpenImage(BlurKernel(Softening), task, image_, image_);
    }

private:
    bool IsSmall() const {
        return Width() < DluToPixelsX(SmallestFullPanel) || Height() < DluToPixelsY(SmallestFullPanel);
    }

    ItemRect Button() const {
        const SIZE units = IsSmall() ? SmallButton : FullButton;
        const int width = DluToPixelsX(units.cx);
        const int height = DluToPixelsY(units.cy);
        return {(Width() - width) / 2, (Height() - height) / 2, width, height};
    }

    void DrawContent(GraphicsContext& context) override {
        constexpr Color Face{197, 41, 46};
        constexpr Color HotFace{242, 12, 12};
        context.DrawRasterImage(image_, 0, 0, Width(), Height());
        const ItemRect button = Button();
        const auto rect = RectF::FromSize(button.x, button.y, button.width, button.height);
        context.FillGradientRectH(rect, hot_ ? HotFace : Face, Face);
        context.SetFontFromGdiFont(CreateDialogFontScaled(Parent(), IsSmall() ? 1.5f : 2.5f, {L"Arial"}).get());
        context.textColor = colors::White;
        constexpr float TextShift = 2;  // Pixels, right and down of the middle.
        context.DrawTextInRect(ButtonText, rect.OffsetCopy(TextShift, TextShift), TextAlign::Centre, TextAlign::Centre);
    }

    void OnMouseMove(POINT point) override {
        if (std::exchange(hot_, Button().Contains(point)) == hot_) return;
        SetControlCursor(LoadCursorW(nullptr, hot_ ? IDC_HAND : IDC_ARROW));
        Invalidate(Button());
    }

    void OnLButtonUp(POINT point) override {
        if (Button().Contains(point)) Parent().Send(ButtonClickedMessage);
    }

    RasterImage image_;
    bool hot_ = false;
};

StartOverlay::StartOverlay(HWND owner) : owner_(owner), panel_(std::make_unique<PicturePanel>()) {}

StartOverlay::~StartOverlay() {
    DestroyHwnd();
}

bool StartOverlay::Show() {
    overlayShown = true;
    if (Exists()) {
        if (GetForegroundWindow() == Handle()) return false;
        Move(AreaOver(owner_));
    } else if (!CreateBorderlessPopup(owner_)) {
        return false;
    }
    ShowWindow(Handle(), SW_SHOW);
    return true;
}

bool StartOverlay::HasBeenShown() {
    return overlayShown;
}

bool StartOverlay::IsShowing() {
    return overlayUp && IsWindowVisible(overlayUp->Handle());
}

ItemRect StartOverlay::AreaOver(const NativeWindow& owner) {
    // In dialog units, from the owner's outer edges: the picture leaves its frame's rims showing.
    constexpr float Left = 0.2f;
    constexpr float Right = 2.5f;
    constexpr float Top = 0.2f;
    constexpr float Bottom = 0.9f;
    // A character cell is 4 units wide and 8 high.
    const auto x = [&](float units) { return RoundFloat(units * owner.ColumnsToPixels(1) / 4); };
    const auto y = [&](float units) { return RoundFloat(units * owner.LinesToPixels(1) / 8); };
    const ItemRect frame = owner.ScreenRect();
    return {frame.x + x(Left), frame.y + y(Top), frame.width - x(Left) - x(Right), frame.height - y(Top) - y(Bottom)};
}

void StartOverlay::OnInit() {
    overlayUp = this;
    Move(AreaOver(owner_));
    panel_->Create(*this, PanelId, WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    panel_->Move(ClientRect());
    OnMessage(ButtonClickedMessage, [this](WPARAM, LPARAM) {
        SendCommand(StartCommand);
        return Handled;
    });
    OnClick(StartCommand, [this] {
        if (Exists()) Cancel();
    });
    CloseWhenTheUserTurnsAway();
}

void StartOverlay::CloseWhenTheUserTurnsAway() {
    // Under Wine the window manager may hand the focus to the owner some time after the overlay has come up: to the
    // frame after the splash window has gone, say. Unless a mouse button is down, that is not the user turning away,
    // and the overlay takes the activation back, a few times at most.
    constexpr int MostTakeBacks = 3;
    const auto isLateFocusOfOwner = [this](HWND other) {
        const bool buttonDown =
            GetAsyncKeyState(VK_LBUTTON) < 0 || GetAsyncKeyState(VK_RBUTTON) < 0 || GetAsyncKeyState(VK_MBUTTON) < 0;
        return IsRunningUnderWine() && owner_.Contains(other) && !buttonDown && takeBacks_ < MostTakeBacks;
    };
    const auto closeUnlessInside = [=, this](HWND other) {
        if (isLateFocusOfOwner(other)) {
            ++takeBacks_;
            Post(TakeBackActivationMessage);
        } else if (!Contains(other)) {
            PostCancel();
        }
        return NotHandled;
    };
    OnMessage(TakeBackActivationMessage, [this](WPARAM, LPARAM) {
        SetForegroundWindow(Handle());
        return Handled;
    });
    OnMessage(WM_KILLFOCUS, [=](WPARAM next, LPARAM) { return closeUnlessInside(reinterpret_cast<HWND>(next)); });
    OnMessage(WM_ACTIVATE, [=, this](WPARAM state, LPARAM other) {
        if (LOWORD(state) == WA_INACTIVE) return closeUnlessInside(reinterpret_cast<HWND>(other));
        // The owner's caption keeps its active look.
        owner_.Send(WM_NCACTIVATE, TRUE);
        return NotHandled;
    });
    OnMessage(WM_ACTIVATEAPP, [=](WPARAM active, LPARAM) { return active ? Handled : closeUnlessInside(nullptr); });
}

void StartOverlay::OnAfterInit() {
    const ItemRect area = ScreenRect();
    const bool large = area.width > DluToPixelsX(LargeTipsAbove.cx) && area.height > DluToPixelsY(LargeTipsAbove.cy);
    const float scale = large ? LargeTipScale : 1;
    for (const Tip& tip : Tips) {
        const int width = MulDiv(ColumnsToPixels(tip.columns * scale), USER_DEFAULT_SCREEN_DPI, GetDpi());
        tips_
            .emplace_back(
                TrackingTipStyle{.shape = TipShape::Balloon, .boldFontHeight = LinesToPixels(scale), .maxWidth = width})
            .ShowAt(Handle(), {area.x + RoundFloat(area.width * tip.x), area.y + RoundFloat(area.height * tip.y)},
                    tip.text);
    }
}

void StartOverlay::OnDestroy() {
    if (overlayUp == this) overlayUp = nullptr;
    tips_.clear();
    owner_.Post(NotificationMessage(ClosedCode));
}

}  // namespace varnelo
