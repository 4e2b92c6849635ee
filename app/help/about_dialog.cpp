#include "app/help/about_dialog.h"

#include "app/help/component_notices.h"
#include "app/start/product_picture.h"
#include "vesk/controls/labels.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/window/dialog.h"

namespace varnelo {
namespace {

class AboutDialog final : public Dialog {
public:
    ~AboutDialog() override { DestroyHwnd(); }

private:
    enum Control { TabsId = 101, TextId = 998, PictureId = 999 };
    enum Page { PicturePage, LicencePage, CreditsPage };

    void OnInit() override {
        SetText(Format(L"Over %s", ProductName));
        SetIcons(ProgramIconId, ProgramIconId);
        picture_.Create(*this, PictureId);
        CreateEdit(TextId, {}, ES_MULTILINE | ES_READONLY | WS_VSCROLL);
        SetLabelColour(*this, TextId, GetSysColor(COLOR_WINDOWTEXT), GetSysColorBrush(COLOR_WINDOW));
        CreateChildControl(TabsId, WC_TABCONTROLW, {}, WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP);
        CreateButton(IDOK, L"OK", BS_DEFPUSHBUTTON);

        StringList titles = {L"Over", L"Licentievoorwaarden"};
        if (!credits_.empty()) titles.push_back(L"Aftiteling");
        Tabs(TabsId).AddTabs(titles);
        OnNotify(TabsId, TCN_SELCHANGE, [this] { ShowPage(); });
        Arrange();
        ShowPage();
    }

    void Arrange() {
        const SIZE size = picture_.SizeAt(static_cast<float>(GetDpi()) / USER_DEFAULT_SCREEN_DPI);
        const int margin = DluToPixelsX(dlu::Margin);
        const ItemRect trial = {margin, margin, size.cx, size.cy};
        SetDlgItemPos(TabsId, trial);
        const ItemRect inside = Tabs(TabsId).PageRect();
        const ItemRect tabs = {margin, margin, 2 * size.cx - inside.width, 2 * size.cy - inside.height};
        SetDlgItemPos(TabsId, tabs);
        for (const Control page : {PictureId, TextId}) SetDlgItemPos(page, Tabs(TabsId).PageRect());

        ResizeClientArea(tabs.Right() + margin, tabs.Bottom() + DluToPixelsY(dlu::ButtonHeight + 2 * dlu::Margin));
        LayoutDialogButtons(ClientRect());
        CentreOnParent();
    }

    void ShowPage() {
        const int page = Tabs(TabsId).GetSel();
        SetDlgItemString(TextId, page == CreditsPage ? credits_ : licences_);
        ShowDlgItem(PictureId, page == PicturePage);
        ShowDlgItem(TextId, page != PicturePage);
    }

    ProductPicture picture_{ProductPicture::Use::AboutBox};
    WideString licences_ = JoinComponentNotices(LicenceTerms(), ComponentNotices(), &ComponentNotice::notice);
    WideString credits_ = JoinComponentNotices({}, ComponentNotices(), &ComponentNotice::credit);
};

}  // namespace

void ShowAboutDialog(HWND owner) {
    AboutDialog().DoModal(owner);
}

}  // namespace varnelo
