#pragma once

#include <optional>

#include "pictures/app.h"
#include "score/model/namespace.h"
#include "vesk/graphics/picture_id.h"
#include "vesk/window/painted_control.h"

namespace varnelo {

/// How the invitation is arranged.
struct QrPanelOptions {
    /// A phone above the texts, in the middle of the panel; without it the QR code takes the middle.
    bool devicePicture = true;
    /// Everything along the bottom edge, from the left, with the QR code at the right.
    bool corner = false;
    /// A picture the program lacks leaves the panel without a QR code.
    Picture code = picture::MobileQrCode;
    /// None gives the usual invitation.
    std::optional<WideString> body;
};

/// The sizes of what the panel shows, in pixels: the body's line is its text measured on one line.
struct QrPanelMeasures {
    SIZE device = {};
    SIZE heading = {};
    SIZE bodyLine = {};
    SIZE code = {};
};

/// Where each piece stands. An empty rectangle is a piece not shown.
struct QrPanelPieces {
    ItemRect device;
    ItemRect heading;
    ItemRect body;
    ItemRect code;

    /// The QR code is left out where it would cover a text.
    bool ShowsCode() const { return !code.IsEmpty() && !code.Intersects(heading) && !code.Intersects(body); }
};

QrPanelPieces LayOutQrPanel(const QrPanelMeasures& measures, const QrPanelOptions& options, const ItemRect& area);

/// The background of a window without scores. For some users it invites them to get the program for their phone.
class QrPanel final : public PaintedControl {
public:
    /// After Create: takes the pictures and texts, makes the fonts and measures the texts.
    void Load(const QrPanelOptions& options);
    void Layout(const ItemRect& area);

    const QrPanelPieces& Pieces() const { return pieces_; }
    const WideString& BodyText() const { return bodyText_; }
    Picture CodePicture() const { return code_; }

private:
    void OnAttached() override;
    void OnSize() override;
    void Draw(DeviceContext& context) override;
    void DrawInvitation(DeviceContext& context) const;

    bool invites_ = false;
    QrPanelOptions options_;
    Picture code_ = Picture::None;
    WideString headingText_;
    WideString bodyText_;
    UniqueFont headingFont_;
    UniqueFont bodyFont_;
    QrPanelMeasures measures_;
    QrPanelPieces pieces_;
};

}  // namespace varnelo
