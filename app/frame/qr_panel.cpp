#include "app/frame/qr_panel.h"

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

void DrawPictureIn(DeviceContext& context, Picture picture, const ItemRect& rect) {
    DrawPicture(context.Dc(), picture, rect.x, rect.y, rect.width, rect.height);
}

void DrawCentred(DeviceContext& context, HFONT font, const WideString& text, const ItemRect& rect) {
    const SelectedObject selected(context.Dc(), font);
    RECT box = rect.ToRect();
    DrawTextW(context.Dc(), text.c_str(), -1, &box, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
}

}  // namespace

void QrPanel::OnAttached() {
    invites_ = IsFeatureOn(Feature::Mobileqrbg) &&
               (!IsFeatureOn(Feature::Showqrrun) || setting::Runs.Read() > RunsBeforeInvitation);
    // Beside the picture of a phone the texts are 1.3 times smaller than the panel's usual 3 and 1.5 dialog fonts.
    headingFont_ = CreateDialogFontScaled(Parent(), 3 / 1.3f);
    bodyFont_ = CreateDialogFontScaled(Parent(), 1.5f / 1.3f);
}

void QrPanel::Draw(DeviceContext& context) {
    context.FillPaintRect(Background);
    if (invites_) DrawInvitation(context);
}

void QrPanel::DrawInvitation(DeviceContext& context) const {
    const WideString headingText = Format(L"Neem %s overal mee", ProductName);
    const WideString bodyText = Format(
        L"Download %s op uw Android-telefoon door deze QR-code te scannen met de camera op uw apparaat.", ProductName);
    const SIZE phoneSize = PictureSize(picture::MobilePhone, GetDpi());
    const SIZE headingSize = MeasureTextExtent(headingFont_.get(), headingText);
    const SIZE line = MeasureTextExtent(bodyFont_.get(), bodyText);
    const auto centred = [this](int top, int width, int height) {
        return ItemRect{(Width() - width) / 2, top, width, height};
    };
    const ItemRect phone =
        centred((Height() - phoneSize.cy - headingSize.cy - line.cy) / 2, phoneSize.cx, phoneSize.cy);
    const ItemRect heading = centred(phone.Bottom() + headingSize.cy / 3, headingSize.cx, headingSize.cy);
    const ItemRect body = centred(heading.Bottom() + line.cy * 3 / 10, line.cx * 6 / 10, line.cy * 7 / 2);
    const int side = PictureSize(picture::MobileQrCode, GetDpi()).cy;
    const ItemRect code = {Width() - side - side / 5, Height() - side - side / 5, side, side};

    DrawPictureIn(context, picture::MobilePhone, phone);
    SetTextColor(context.Dc(), TextColour);
    SetBkMode(context.Dc(), TRANSPARENT);
    DrawCentred(context, headingFont_.get(), headingText, heading);
    DrawCentred(context, bodyFont_.get(), bodyText, body);
    if (!code.Intersects(heading) && !code.Intersects(body)) DrawPictureIn(context, picture::MobileQrCode, code);
}

}  // namespace varnelo
