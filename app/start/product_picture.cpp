#include "app/start/product_picture.h"

#include <algorithm>
#include <cmath>

#include <vssym32.h>

#include "pictures/app.h"
#include "pictures/graphics.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/date_time.h"
#include "vesk/core/features.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/shell.h"
#include "vesk/graphics/fonts.h"
#include "vesk/graphics/picture.h"
#include "vesk/image/image_loading.h"
#include "vesk/window/dialog_template.h"

namespace varnelo {
namespace {

using namespace std::chrono_literals;

// In the picture's own pixels.
constexpr PointF NameAt = {90, 91};
constexpr PointF LinesAt = {10, 160};
constexpr float NameBottom = 127;
constexpr float NameRightMargin = 13;
constexpr float LinesRightMargin = 12;
constexpr PointF LogoAt = {332, 160};
constexpr PointF ChevronsAt = {0, 97};
constexpr SizeF ChevronSize = {23, 25};
constexpr float ChevronPitch = 15;
constexpr float LogoWidth = 77;
// Cell heights, from the top of a line to its bottom: each line of text steps down by its own.
constexpr float NameHeight = 36;
constexpr float LineHeight = 14;
constexpr RectF AnimationArea = {0, 87, 69, 132};

constexpr int ChevronCount = 4;
constexpr auto FrameTime = 33ms;
constexpr auto FadeTime = 500ms;
constexpr Color ChevronColour{255, 249, 0};
constexpr Color AnimationBackground{255, 214, 0};
constexpr Color UnthemedLinkColour{0, 0, 192};
constexpr Color FadedText{100, 100, 100};

// The visual style's text class, and its hyperlink text in the normal state.
constexpr wchar_t TextStyleClass[] = L"TEXTSTYLE";
constexpr int HyperlinkText = 6;
constexpr int HyperlinkNormal = 1;

/// The dialog face whose cells are `cellHeight` tall.
FontSpec DialogFontOfCell(float cellHeight, FontStyle style = FontStyle::Regular) {
    const FontSpec unit{DialogFontFace, 1, FontSizeUnit::DrawingUnits, style};
    const float cell = FontAscent(unit) + FontDescent(unit);
    return {DialogFontFace, cell > 0 ? cellHeight / cell : cellHeight, FontSizeUnit::DrawingUnits, style};
}

Color ColorOf(COLORREF colour) {
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

}  // namespace

ProductPicture::ProductPicture(Use use) : use_(use) {
    if (const WideString path = InstalledDataPath(L"splash.jpg"); FileExists(path)) {
        replacement_ = LoadImageFileQuiet(path);
    }
    if (ReadSvgResource(static_cast<int>(picture::MakerLogo), logo_) != TaskResult::Done) logo_ = {};
}

SIZE ProductPicture::SizeAt(float scale) const {
    const SIZE size =
        replacement_.IsValid() ? SIZE{replacement_.Width(), replacement_.Height()} : PictureSize(picture::Splash);
    return {static_cast<int>(size.cx * scale), static_cast<int>(size.cy * scale)};
}

void ProductPicture::OnAttached() {
    textStyle_.Open(Handle(), TextStyleClass);
    if (use_ != Use::Splash) return;
    frames_.StartRepeating(FrameTime, [this] {
        clock_ += FrameTime;
        const float scale = Scale();
        const int top = static_cast<int>(AnimationArea.top * scale);
        Invalidate({0, top, static_cast<int>(std::ceil(AnimationArea.right * scale)),
                    static_cast<int>(std::ceil(AnimationArea.bottom * scale)) - top});
    });
}

LRESULT ProductPicture::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The frames end with the window: the splash that holds the picture lives on until the program ends, and a timer
    // left running would wake the program thirty times a second for nothing.
    if (message == WM_DESTROY) frames_.Stop();
    return SmoothControl::WindowProc(message, wParam, lParam);
}

Color ProductPicture::LinkColour() const {
    if (!textStyle_) return UnthemedLinkColour;
    const auto themed = textStyle_.GetColor(HyperlinkText, HyperlinkNormal, TMT_TEXTCOLOR);
    return themed ? ColorOf(*themed) : colors::Black;
}

void ProductPicture::DrawContent(GraphicsContext& context) {
    const RasterImage& image = replacement_.IsValid() ? replacement_ : PictureImage(picture::Splash, Width(), Height());
    context.DrawRasterImage(image, 0, 0, Width(), Height());
    context.Scale(Scale(), Scale());
    if (!logo_.items.empty()) {
        DrawSvgPicture(
            context, logo_,
            RectF::FromSize(LogoAt.x, LogoAt.y, LogoWidth, LogoWidth * logo_.size.height / logo_.size.width));
    }
    if (use_ == Use::Splash) DrawAnimation(context);
    DrawTexts(context);
}

void ProductPicture::DrawTexts(GraphicsContext& context) {
    // Each text keeps clear of the picture's right edge; a long distributor's name is cut there.
    const SIZE picture = SizeAt(1);
    const auto clipped = [&context](const RectF& area, auto draw) {
        context.PushClip();
        context.SetClip(area);
        draw();
        context.PopClip();
    };
    context.SetFont(DialogFontOfCell(NameHeight, FontStyle::Bold));
    clipped({NameAt.x, NameAt.y, picture.cx - NameRightMargin, NameBottom},
            [&] { context.DrawStringAt(NameAt, ProductName, colors::Black); });

    // The About box names the release's build as well.
    WideString version = Format(L"%s v%s", ProductName, ProductVersion);
    if (use_ == Use::AboutBox) version += L" Sep 20 2024 03:52:52";
    const WideString spreadBy = Format(L"Verspreid door %s", distributor_.name.empty() ? MakerName : distributor_.name);
    const Color colour = IsFeatureOn(Feature::Spltxtfade) ? FadedText : colors::Black;
    context.SetFont(DialogFontOfCell(LineHeight));
    link_ = RectF::FromSize(LinesAt.x, LinesAt.y + 2 * LineHeight,
                            context.MeasureTextTypographic(distributor_.contact).width, LineHeight);
    clipped({LinesAt.x, LinesAt.y, picture.cx - LinesRightMargin, static_cast<float>(picture.cy)}, [&] {
        context.DrawStringAt(LinesAt, version, colour);
        context.DrawStringAt({LinesAt.x, LinesAt.y + LineHeight}, spreadBy, colour);
        context.DrawStringAt(link_.TopLeft(), distributor_.contact, LinkColour());
    });
}

void ProductPicture::DrawAnimation(GraphicsContext& context) const {
    context.FillRect(AnimationBackground, AnimationArea.left, AnimationArea.top, AnimationArea.Width(),
                     AnimationArea.Height());
    for (int index = 0; index < ChevronCount; ++index) {
        const float faded = std::clamp(1.0f * clock_ / FadeTime - index, 0.0f, 1.0f);
        const auto corner = [index](float across, float down) {
            return PointF{ChevronsAt.x + index * ChevronPitch + across * ChevronSize.width,
                          ChevronsAt.y + down * ChevronSize.height};
        };
        const PointF corners[] = {corner(0, 0),    corner(0.5f, 0), corner(1, 0.5f),
                                  corner(0.5f, 1), corner(0, 1),    corner(0.5f, 0.5f)};
        GraphicsPath path;
        path.AddPolygon(corners);
        context.FillPath(ChevronColour.WithAlpha(static_cast<uint8_t>(faded * Color::Opaque)), path);
    }
}

bool ProductPicture::IsOnLink(POINT point) const {
    return !distributor_.url.empty() && link_.Contains(point.x / Scale(), point.y / Scale());
}

void ProductPicture::OnMouseMove(POINT point) {
    SetControlCursor(LoadCursorW(nullptr, IsOnLink(point) ? IDC_HAND : IDC_ARROW));
}

void ProductPicture::OnLButtonDown(POINT point) {
    if (IsOnLink(point)) {
        OpenWithShell(distributor_.url);
    } else if (use_ == Use::Splash) {
        Parent().PostCancel();
    }
}

}  // namespace varnelo
