#pragma once

#include "app/start/product_picture.h"
#include "vesk/window/dialog.h"

namespace varnelo {

/// The picture's scale for a screen's pixels per inch: whole multiples, or halvings below 96, keep it sharp.
float SplashScale(int dpi);
/// The top-left corner that centres a window of `size` in `area`.
POINT CentredCorner(const ItemRect& area, SIZE size);

/// Shows the product's picture while the main window is being built.
class SplashWindow final : public Dialog {
public:
    /// The splash's own window class, "LAW".
    static const wchar_t ClassName[];

    SplashWindow();
    ~SplashWindow() override { DestroyHwnd(); }

    /// It goes after five seconds, at a click, or when the user turns to another program.
    void Show();

private:
    void OnInit() override;

    ProductPicture picture_{ProductPicture::Use::Splash};
    Timer lifetime_;
};

}  // namespace varnelo
