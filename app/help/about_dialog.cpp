/*
 * Shows a modal box with a product picture, the licence terms and, if there are any, credits, each
 * under its own tab. One picture and one read-only text field serve all pages: ShowPage swaps the
 * text and shows one of the two. The picture's size at the current DPI determines the size of the
 * whole dialog.
 */
#include "app/help/about_dialog.h"

#include "app/help/component_notices.h"
#include "app/install/agreement.h"
#include "app/start/product_picture.h"
#include "vesk/controls/labels.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/window/dialog.h"

namespace varnelo {
namespace {

class AboutDialog final : public Dialog {
public:
    // The window goes while the members of this class still exist; left to the base destructor, it
    // would outlive them.
    ~AboutDialog() override { DestroyHwnd(); }

private:
    enum Control { TabsId = 101, TextId = 998, PictureId = 999 };
    // The values are tab indexes, so they must follow the order of the titles in OnInit. Credits
    // come last because that tab may be missing.
    enum Page { PicturePage, LicencePage, CreditsPage };

    void OnInit() override {
        SetText(Format(L"Over %s", ProductName));
        SetIcons(ProgramIconId, ProgramIconId);
        picture_.Create(*this, PictureId);
        CreateEdit(TextId, {}, ES_MULTILINE | ES_READONLY | WS_VSCROLL);
        // A read-only edit asks for its colours as a static control does, so without this it would
        // get the dialog's background.
        SetLabelColour(*this, TextId, GetSysColor(COLOR_WINDOWTEXT), GetSysColorBrush(COLOR_WINDOW));
        CreateChildControl(TabsId, WC_TABCONTROLW, {}, WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP);
        // The tabs lie under the pages, which paint over them.
        SetWindowLongPtrW(Handle(), GWL_STYLE, GetWindowLongPtrW(Handle(), GWL_STYLE) & ~WS_CLIPCHILDREN);
        CreateButton(IDOK, L"OK", BS_DEFPUSHBUTTON);

        StringList titles = {L"Over", L"Licentievoorwaarden"};
        if (!credits_.empty()) titles.push_back(L"Aftiteling");
        Tabs(TabsId).AddTabs(titles);
        OnNotify(TabsId, TCN_SELCHANGE, [this] { ShowPage(); });
        Arrange();
        // The tab control sends no TCN_SELCHANGE for its initial selection, so the first page is
        // set up by hand.
        ShowPage();
    }

    void Arrange() {
        // The tabs' row, the button and the gaps around it are in dialog units; the picture keeps its pixels.
        constexpr int TabRowHeight = 16;
        constexpr SIZE Button = {50, 14};
        constexpr int ButtonInset = 7;
        constexpr int ButtonGap = 4;
        constexpr int TextInset = 2;
        // The scale is relative to 96 DPI: at 144 the picture is asked for its size at 1.5.
        const SIZE picture = picture_.SizeAt(static_cast<float>(GetDpi()) / USER_DEFAULT_SCREEN_DPI);
        const int w = picture.cx;
        const int h = picture.cy;
        const int t = DluToPixelsY(TabRowHeight);

        const ItemRect tabs = {0, 2, w + 4, t + h + 2};
        SetDlgItemPos(TabsId, tabs);
        SetDlgItemPos(PictureId, {1, t + 2, w, h});
        SetDlgItemPos(TextId, {DluToPixelsX(TextInset) + 1, t + 2, w - DluToPixelsX(TextInset), h});
        const int buttonWidth = DluToPixelsX(Button.cx);
        SetDlgItemPos(IDOK, {tabs.Right() - DluToPixelsX(ButtonInset) - buttonWidth,
                             tabs.Bottom() + DluToPixelsY(ButtonGap), buttonWidth, DluToPixelsY(Button.cy)});
        // The tabs end at t + h + 4. Below them come the gap, the button and the inset, together 4
        // + 14 + 7 = 25 units. The client area is two pixels narrower than the tab control, whose
        // right edge is cut off.
        ResizeClientArea(w + 2, DluToPixelsY(ButtonInset + Button.cy + ButtonGap) + t + h + 4);
        CentreOnParent();
    }

    void ShowPage() {
        const int page = Tabs(TabsId).GetSel();
        // The picture page gets the licence text as well, but its text field is hidden.
        SetDlgItemString(TextId, page == CreditsPage ? credits_ : licences_);
        ShowDlgItem(PictureId, page == PicturePage);
        ShowDlgItem(TextId, page != PicturePage);
    }

    ProductPicture picture_{ProductPicture::Use::AboutBox};
    WideString licences_ = JoinComponentNotices(EndUserAgreement, ComponentNotices(), &ComponentNotice::notice);
    WideString credits_ = JoinComponentNotices({}, ComponentNotices(), &ComponentNotice::credit);
};

}  // namespace

void ShowAboutDialog(HWND owner) {
    AboutDialog().DoModal(owner);
}

}  // namespace varnelo
