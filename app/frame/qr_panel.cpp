#include "app/frame/qr_panel.h"

#include <algorithm>

#include "app/start/run_record.h"
#include "pictures/app.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/graphics/picture.h"

namespace varnelo {
namespace {

constexpr int RunsBeforeInvitation = 7;
constexpr COLORREF Background = RGB(0xE4, 0xE8, 0xEE);
constexpr COLORREF TextColour = RGB(0x40, 0x40, 0x40);
// In dialog font heights. Beside the picture of a phone the texts are 1.3 times smaller.
constexpr float HeadingScale = 3;
constexpr float BodyScale = 1.5f;
constexpr float DeviceTextShrink = 1.3f;
/// In characters; a longer text of the caller's is cut.
constexpr size_t LongestBody = 259;

void DrawPictureIn(DeviceContext& context, Picture picture, const ItemRect& rect) {
    if (!rect.IsEmpty()) DrawPicture(context.Dc(), picture, rect.x, rect.y, rect.width, rect.height);
}

void DrawLines(DeviceContext& context, HFONT font, const WideString& text, const ItemRect& rect, UINT alignment) {
    const SelectedObject selected(context.Dc(), font);
    RECT box = rect.ToRect();
    DrawTextW(context.Dc(), text.c_str(), -1, &box, alignment | DT_WORDBREAK | DT_NOPREFIX);
}

/// A size in whole pixels.
struct Extent {
    int cx;
    int cy;
};

struct Measures {
    Extent device;
    Extent heading;
    Extent bodyLine;
    Extent code;
};

Extent ExtentOf(SIZE size) {
    return {static_cast<int>(size.cx), static_cast<int>(size.cy)};
}

/// The body wraps in 0.6 of its length on one line and has room for three lines and a half.
Extent BodySize(Extent line) {
    return {line.cx * 6 / 10, line.cy * 7 / 2};
}

/// Each piece a fifth of its height from the bottom edge.
int BottomInset(const ItemRect& area, Extent size) {
    return area.Bottom() - size.cy - size.cy / 5;
}

ItemRect CodeAtBottomRight(const ItemRect& area, Extent code) {
    const int side = code.cy;
    return {area.Right() - code.cx - side / 5, BottomInset(area, code), code.cx, code.cy};
}

ItemRect CentredAcross(const ItemRect& area, int top, Extent size) {
    return {area.x + (area.width - size.cx) / 2, top, size.cx, size.cy};
}

/// The phone, the heading and the body as one block in the middle.
QrPanelPieces LayOutAroundDevice(const Measures& m, const ItemRect& area) {
    QrPanelPieces pieces;
    pieces.device =
        CentredAcross(area, area.y + (area.height - m.device.cy - m.heading.cy - m.bodyLine.cy) / 2, m.device);
    pieces.heading = CentredAcross(area, pieces.device.Bottom() + m.heading.cy / 3, m.heading);
    pieces.body = CentredAcross(area, pieces.heading.Bottom() + m.bodyLine.cy * 3 / 10, BodySize(m.bodyLine));
    pieces.code = CodeAtBottomRight(area, m.code);
    return pieces;
}

/// The QR code in the middle, the heading above it and the body below, with the gaps of the phone's layout. The
/// texts stay inside the panel; where there is no room the QR code gives way to them.
QrPanelPieces LayOutAroundCode(const Measures& m, const ItemRect& area) {
    QrPanelPieces pieces;
    pieces.code = {area.x + (area.width - m.code.cx) / 2, area.y + (area.height - m.code.cy) / 2, m.code.cx, m.code.cy};
    const int headingTop = std::max(area.y, pieces.code.y - m.heading.cy / 3 - m.heading.cy);
    pieces.heading = CentredAcross(area, headingTop, m.heading);
    const Extent body = BodySize(m.bodyLine);
    const int bodyTop = std::min(pieces.code.Bottom() + m.bodyLine.cy * 3 / 10, area.Bottom() - body.cy);
    pieces.body = CentredAcross(area, std::max(bodyTop, pieces.heading.Bottom()), body);
    return pieces;
}

/// Along the bottom from the left: the phone, then the heading over the body; the QR code at the right.
QrPanelPieces LayOutInCorner(const Measures& m, bool devicePicture, const ItemRect& area) {
    QrPanelPieces pieces;
    int textLeft = area.x;
    if (devicePicture) {
        pieces.device = {area.x + m.device.cx / 5, BottomInset(area, m.device), m.device.cx, m.device.cy};
        textLeft = pieces.device.Right();
    }
    textLeft += m.heading.cy / 5;
    const Extent body = BodySize(m.bodyLine);
    pieces.body = {textLeft, BottomInset(area, body), body.cx, body.cy};
    pieces.heading = {textLeft, pieces.body.y - m.heading.cy - m.heading.cy / 5, m.heading.cx, m.heading.cy};
    pieces.code = CodeAtBottomRight(area, m.code);
    return pieces;
}

}  // namespace

QrPanelPieces LayOutQrPanel(const QrPanelMeasures& measures, const QrPanelOptions& options, const ItemRect& area) {
    const Measures m = {ExtentOf(measures.device), ExtentOf(measures.heading), ExtentOf(measures.bodyLine),
                        ExtentOf(measures.code)};
    if (options.corner) return LayOutInCorner(m, options.devicePicture, area);
    return options.devicePicture ? LayOutAroundDevice(m, area) : LayOutAroundCode(m, area);
}

void QrPanel::OnAttached() {
    invites_ = IsFeatureOn(Feature::Mobileqrbg) &&
               (!IsFeatureOn(Feature::Showqrrun) || setting::Runs.Read() > RunsBeforeInvitation);
}

void QrPanel::Load(const QrPanelOptions& options) {
    options_ = options;
    const int dpi = GetDpi();
    code_ = options.code;
    headingText_ = Format(L"Neem %s overal mee", ProductName);
    bodyText_ = options.body ? options.body->substr(0, LongestBody)
                             : Format(
                                   L"Download %s op uw telefoon door deze QR-code te scannen met de camera op uw "
                                   L"apparaat.",
                                   ProductName);
    const float shrink = options.devicePicture ? DeviceTextShrink : 1;
    headingFont_ = CreateDialogFontScaled(Parent(), HeadingScale / shrink);
    bodyFont_ = CreateDialogFontScaled(Parent(), BodyScale / shrink);
    measures_ = {.device = options.devicePicture ? PictureSize(picture::MobilePhone, dpi) : SIZE{},
                 .heading = MeasureTextExtent(headingFont_.get(), headingText_),
                 .bodyLine = MeasureTextExtent(bodyFont_.get(), bodyText_),
                 .code = PictureSize(code_, dpi)};
    Layout({0, 0, Width(), Height()});
    InvalidateAll();
}

void QrPanel::Layout(const ItemRect& area) {
    pieces_ = LayOutQrPanel(measures_, options_, area);
}

void QrPanel::OnSize() {
    Layout({0, 0, Width(), Height()});
    InvalidateAll();
}

void QrPanel::Draw(DeviceContext& context) {
    context.FillPaintRect(Background);
    if (invites_) DrawInvitation(context);
}

void QrPanel::DrawInvitation(DeviceContext& context) const {
    DrawPictureIn(context, picture::MobilePhone, pieces_.device);
    SetTextColor(context.Dc(), TextColour);
    SetBkMode(context.Dc(), TRANSPARENT);
    const UINT alignment = options_.corner ? DT_LEFT : DT_CENTER;
    DrawLines(context, headingFont_.get(), headingText_, pieces_.heading, alignment);
    DrawLines(context, bodyFont_.get(), bodyText_, pieces_.body, alignment);
    if (pieces_.ShowsCode()) DrawPictureIn(context, code_, pieces_.code);
}

}  // namespace varnelo
