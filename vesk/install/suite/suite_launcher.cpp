#include "vesk/install/suite_launcher.h"

#include <commctrl.h>

#include <chrono>
#include <optional>

#include "pictures/suite.h"
#include "vesk/controls/labels.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/format.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/notify_window.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/shell.h"
#include "vesk/gen/usage_summary.h"
#include "vesk/graphics/picture.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/sibling_programs.h"
#include "vesk/install/web_query.h"
#include "vesk/window/dialog.h"
#include "vesk/window/painted_control.h"

namespace vesk {
namespace {

enum Control {
    TilesId = 104,
    SeparatorId = 105,
    TasksId = 106,
    TabsId = 107,
    SearchIconId = 112,
    SearchEditId = 113,
    SearchId = 114,
    MoreSoftwarePictureId = 120,
    MoreSoftwareId = 121,
    NewsletterPictureId = 123,
    NewsletterId = 124,
    LogoId = 128,
};

constexpr COLORREF TitleColor = RGB(17, 34, 204);
constexpr COLORREF HotDescriptionColor = RGB(10, 48, 0);
constexpr COLORREF LinkColor = RGB(0, 50, 198);
constexpr COLORREF HotLinkColor = RGB(30, 144, 0);
constexpr COLORREF SeparatorColor = RGB(137, 140, 149);
constexpr wchar_t SuiteTitle[] = L"Orvik Software Suite";
constexpr wchar_t DefaultTab[] = L"Audio";

bool IsCurrentOnly(const SuiteProduct& product) {
    return product.webPath.starts_with(L'+');
}

std::wstring_view WebPage(const SuiteProduct& product) {
    return IsCurrentOnly(product) ? product.webPath.substr(1) : product.webPath;
}

FontSpec DialogFont(int pixels, FontStyle style = FontStyle::Regular) {
    return FontSpec(DialogFontFace, static_cast<float>(pixels), FontSizeUnit::Pixels, style);
}

int DialogFontPixels() {
    const HDC screen = GetDC(nullptr);
    const int pixels = MulDiv(DialogFontPointSize(), GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return pixels;
}

void OpenSuitePage(HWND owner, std::wstring_view path) {
    if (Hosts().web.empty()) {
        ShowInfoMessage(owner, L"Deze webpagina is niet beschikbaar in deze versie van Varnelo.", SuiteTitle);
        return;
    }
    OpenWithShell(Format(L"https://%s%s", Hosts().web, path));
}

void OpenProductPage(HWND owner, const SuiteProduct& product) {
    const WideString& host = IsCurrentOnly(product) || Hosts().olderWeb.empty() ? Hosts().web : Hosts().olderWeb;
    if (host.empty()) {
        ShowInfoMessage(owner, L"Deze webpagina is niet beschikbaar in deze versie van Varnelo.", SuiteTitle);
        return;
    }
    OpenWithShell(Format(L"https://%s/%s/nl/index.html?ref=orviksuite", host, WebPage(product)));
}

/// The programs of the tab, each a tile with its name, its description and a button that runs it.
class TilePane : public ScrollablePaintedControl {
public:
    std::function<void(const SuiteTile&)> onRun;
    std::function<void(const SuiteTile&)> onOpenPage;
    /// The tip for the point, empty over no tile.
    std::function<void(const WideString&)> onTip;
    std::function<void(const SuiteTile&)> onMenu;

    void SetTiles(std::vector<SuiteTile> tiles) {
        tiles_ = std::move(tiles);
        hot_ = pressed_ = -1;
        SetScrollY(0);
        UpdateScrollBars();
        InvalidateRect(Handle(), nullptr, FALSE);
    }

protected:
    struct Placed {
        RECT tile;
        RECT button;
    };

    int DescriptionWidth() const { return std::max(Width() - 4 * spacing_ - buttonWidth_ - margin_, 40); }

    // Content coordinates; the tile's text and its button.
    std::vector<Placed> Place(DeviceContext& dc) const {
        std::vector<Placed> placed;
        int y = gap_ / 2;
        for (const SuiteTile& tile : tiles_) {
            dc.SetFont(DialogFont(fontPixels_ + 4));
            const int title = dc.MeasureWrappedTextHeight(tile.product->displayName, Width() - margin_);
            dc.SetFont(DialogFont(fontPixels_));
            const int description = dc.MeasureWrappedTextHeight(tile.product->description, DescriptionWidth());
            const int height = std::max(title + 1 + description, buttonHeight_) + gap_;
            const int buttonTop = y + (height - gap_ - buttonHeight_) / 2;
            placed.push_back({{margin_, y, Width(), y + height},
                              {Width() + margin_ - 4 * spacing_ - buttonWidth_, buttonTop, Width() - 2 * spacing_,
                               buttonTop + buttonHeight_}});
            y += height;
        }
        return placed;
    }

    SIZE MeasureContent(DeviceContext& dc) override {
        const std::vector<Placed> placed = Place(dc);
        return {0, placed.empty() ? 0 : static_cast<int>(placed.back().tile.bottom + gap_ / 2)};
    }

    void Draw(DeviceContext& dc) override {
        dc.FillPaintRect(RGB(255, 255, 255));
        SetBkMode(dc.Dc(), TRANSPARENT);
        const std::vector<Placed> placed = Place(dc);
        const int scroll = ScrollOffset().y;
        for (size_t i = 0; i < tiles_.size(); ++i) {
            const RECT& tile = placed[i].tile;
            if (tile.bottom - scroll < 0) {
                continue;
            }
            if (tile.top - scroll > Height()) {
                break;
            }
            const bool hot = static_cast<int>(i) == hot_;
            const SuiteProduct& product = *tiles_[i].product;
            dc.SetFont(DialogFont(fontPixels_ + 4, hot ? FontStyle::Underline : FontStyle::Regular));
            SetTextColor(dc.Dc(), TitleColor);
            const int title =
                dc.DrawWrappedText(product.displayName, margin_, tile.top - scroll, Width() - margin_, Height());
            dc.SetFont(DialogFont(fontPixels_));
            SetTextColor(dc.Dc(), hot ? HotDescriptionColor : RGB(0, 0, 0));
            dc.DrawWrappedText(product.description, margin_, tile.top - scroll + title + 1, DescriptionWidth(),
                               Height());
            DrawButton(dc, i, placed[i].button, scroll);
        }
    }

    void DrawButton(DeviceContext& dc, size_t index, RECT button, int scroll) const {
        OffsetRect(&button, 0, -scroll);
        const SuiteProduct& product = *tiles_[index].product;
        const bool installed = IsSuiteProgramInstalled(product.key, IsCurrentOnly(product));
        const int blue = installed ? 192 : 92;
        const bool pressed = static_cast<int>(index) == pressed_;
        const bool over = static_cast<int>(index) == hot_ && overButton_;
        const int red = pressed ? 73 : over ? 113 : 83;
        const int green = pressed ? 175 : over ? 245 : 215;
        const int b = pressed ? blue - 30 : over ? blue + 30 : blue;
        const auto scaled = [](int component, double factor) {
            return std::min(255, static_cast<int>(component * factor));
        };
        dc.FillGradient(button, GradientDirection::Vertical,
                        RGB(scaled(red, 1.05), scaled(green, 1.05), scaled(b, 1.05)),
                        RGB(scaled(red, 0.87), scaled(green, 0.87), scaled(b, 0.87)));
        const RECT frame = {button.left - 1, button.top - 1, button.right + 1, button.bottom + 1};
        const HBRUSH border = CreateSolidBrush(pressed ? RGB(209, 209, 209) : RGB(129, 130, 135));
        FrameRect(dc.Dc(), &frame, border);
        if (pressed) {
            FrameRect(dc.Dc(), &button, border);
        }
        DeleteObject(border);
        dc.SetFont(DialogFont(fontPixels_ + 2));
        SetTextColor(dc.Dc(), RGB(255, 255, 255));
        dc.DrawLineOfTextCentred(installed ? L"Nu Uitvoeren" : L"Open App", button.left, button.top,
                                 button.right - button.left, button.bottom - button.top);
    }

    // The tile under the point and whether the point is on its button.
    std::pair<int, bool> HitTest(POINT point) {
        const HDC screen = GetDC(Handle());
        DeviceContext dc(screen, RECT{});
        const std::vector<Placed> placed = Place(dc);
        ReleaseDC(Handle(), screen);
        POINT content = {point.x, point.y + ScrollOffset().y};
        for (size_t i = 0; i < placed.size(); ++i) {
            if (content.y > placed[i].tile.top && content.y < placed[i].tile.bottom) {
                return {static_cast<int>(i), PtInRect(&placed[i].button, content) != FALSE};
            }
        }
        return {-1, false};
    }

    void OnMouseMove(POINT point) override {
        const auto [tile, onButton] = HitTest(point);
        if (tile != hot_ || onButton != overButton_) {
            hot_ = tile;
            overButton_ = onButton;
            InvalidateRect(Handle(), nullptr, FALSE);
            if (onTip) onTip(TipFor(tile, onButton));
        }
        SetControlCursor(LoadCursorW(nullptr, tile >= 0 && !onButton ? IDC_HAND : IDC_ARROW));
    }

    WideString TipFor(int tile, bool onButton) const {
        if (tile < 0) return {};
        const SuiteProduct& product = *tiles_[tile].product;
        if (!onButton) return Format(L"Klik om naar de webpagina te gaan voor %s", product.displayName);
        return Format(IsSuiteProgramInstalled(product.key, IsCurrentOnly(product))
                          ? L"Klik om %s uit te voeren"
                          : L"Klik om %s te installeren en uitvoeren",
                      product.displayName);
    }

    void OnRButtonUp(POINT point) override {
        const auto [tile, onButton] = HitTest(point);
        if (tile >= 0 && onMenu) onMenu(tiles_[tile]);
    }

    void OnMouseLeave() override {
        if (onTip) onTip({});
        hot_ = pressed_ = -1;
        overButton_ = false;
        SetControlCursor(LoadCursorW(nullptr, IDC_ARROW));
        InvalidateRect(Handle(), nullptr, FALSE);
    }

    void OnLButtonDown(POINT point) override {
        const auto [tile, onButton] = HitTest(point);
        if (tile < 0) {
            return;
        }
        if (onButton) {
            pressed_ = tile;
            InvalidateRect(Handle(), nullptr, FALSE);
        } else if (onOpenPage) {
            onOpenPage(tiles_[tile]);
        }
    }

    void OnLButtonUp(POINT point) override {
        const int pressed = std::exchange(pressed_, -1);
        if (pressed < 0) {
            return;
        }
        InvalidateRect(Handle(), nullptr, FALSE);
        const auto [tile, onButton] = HitTest(point);
        if (tile == pressed && onRun) {
            onRun(tiles_[tile]);
        }
    }

    void OnAttached() override {
        fontPixels_ = DialogFontPixels();
        // The lengths of a launcher on a screen of 96 dpi, where they are 0.7, 1.5, 13.5, 14 and 4 dialog units.
        gap_ = ScaleForDpi(9);
        margin_ = ScaleForDpi(9);
        buttonWidth_ = ScaleForDpi(81);
        buttonHeight_ = ScaleForDpi(23);
        spacing_ = ScaleForDpi(6);
        ScrollablePaintedControl::OnAttached();
    }

private:
    std::vector<SuiteTile> tiles_;
    int hot_ = -1;
    int pressed_ = -1;
    bool overButton_ = false;
    int fontPixels_ = 11;
    int gap_ = 9;
    int margin_ = 9;
    int buttonWidth_ = 81;
    int buttonHeight_ = 23;
    int spacing_ = 6;
};

/// "Aanbevolen Taken": a few tasks of the tab as links.
class TaskPane : public PaintedControl {
public:
    std::function<void(const SuiteTask&)> onRun;
    std::function<void(const WideString&)> onTip;
    std::function<void(const SuiteTask&)> onMenu;

    void SetTasks(std::vector<const SuiteTask*> tasks, const SuiteCatalogue& catalogue) {
        tasks_ = std::move(tasks);
        catalogue_ = &catalogue;
        hot_ = -1;
        InvalidateRect(Handle(), nullptr, FALSE);
    }

protected:
    int LineTop(size_t index) const {
        return 2 + header_ + firstLine_ + static_cast<int>(index) * (fontPixels_ + lineGap_);
    }

    void Draw(DeviceContext& dc) override {
        dc.FillPaintRect(RGB(255, 255, 255));
        SetBkMode(dc.Dc(), TRANSPARENT);
        dc.SetFont(DialogFont(fontPixels_ + 2, FontStyle::Bold));
        SetTextColor(dc.Dc(), RGB(0, 0, 0));
        dc.DrawTextTransparent(L"Aanbevolen Taken", headerLeft_, 2);
        for (size_t i = 0; i < tasks_.size(); ++i) {
            const bool hot = static_cast<int>(i) == hot_;
            const int y = LineTop(i);
            DrawPicture(dc.Dc(), picture::SuiteTaskBullet, bulletLeft_, y + (fontPixels_ + 2 - bullet_.cy) / 2,
                        bullet_.cx, bullet_.cy);
            dc.SetFont(DialogFont(fontPixels_, hot ? FontStyle::Underline : FontStyle::Regular));
            SetTextColor(dc.Dc(), hot ? HotLinkColor : LinkColor);
            dc.DrawTextTransparent(tasks_[i]->text, textLeft_, y);
            const int end = textLeft_ + dc.MeasureTextWidth(tasks_[i]->text);
            SetTextColor(dc.Dc(), HotLinkColor);
            dc.SetFont(DialogFont(fontPixels_));
            dc.DrawTextTransparent(L"Open App", end + openAppGap_, y);
        }
    }

    int HitTest(POINT point) const {
        for (size_t i = 0; i < tasks_.size(); ++i) {
            if (point.x > textLeft_ && point.y > LineTop(i) && point.y < LineTop(i) + fontPixels_ + 2) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    void OnMouseMove(POINT point) override {
        const int line = HitTest(point);
        if (line != hot_) {
            hot_ = line;
            InvalidateRect(Handle(), nullptr, FALSE);
            const SuiteProduct* product = line >= 0 ? catalogue_->FindProduct(tasks_[line]->key) : nullptr;
            if (onTip) onTip(product ? Format(L"Klik om %s uit te voeren", product->displayName) : WideString());
        }
        SetControlCursor(LoadCursorW(nullptr, line >= 0 ? IDC_HAND : IDC_ARROW));
    }

    void OnMouseLeave() override {
        if (onTip) onTip({});
        hot_ = -1;
        InvalidateRect(Handle(), nullptr, FALSE);
    }

    void OnLButtonDown(POINT point) override {
        const int line = HitTest(point);
        if (line >= 0 && onRun) {
            onRun(*tasks_[line]);
        }
    }

    void OnRButtonUp(POINT point) override {
        const int line = HitTest(point);
        if (line >= 0 && onMenu) onMenu(*tasks_[line]);
    }

    void OnAttached() override {
        fontPixels_ = DialogFontPixels();
        header_ = fontPixels_ + 2;
        bullet_ = PictureSize(picture::SuiteTaskBullet, GetDpi());
        // On a screen of 96 dpi; the bullet stands 12 dialog units in, and its text 8 units further.
        headerLeft_ = ScaleForDpi(10);
        bulletLeft_ = ScaleForDpi(18);
        textLeft_ = bulletLeft_ + ScaleForDpi(12);
        openAppGap_ = ScaleForDpi(19);
        firstLine_ = ScaleForDpi(6) + 2;
        lineGap_ = ScaleForDpi(6);
    }

private:
    std::vector<const SuiteTask*> tasks_;
    const SuiteCatalogue* catalogue_ = nullptr;
    int hot_ = -1;
    int fontPixels_ = 11;
    int header_ = 13;
    SIZE bullet_ = {10, 10};
    int headerLeft_ = 10;
    int bulletLeft_ = 18;
    int textLeft_ = 30;
    int openAppGap_ = 19;
    int firstLine_ = 8;
    int lineGap_ = 6;
};

class SeparatorPane : public PaintedControl {
protected:
    void Draw(DeviceContext& dc) override { dc.FillPaintRect(SeparatorColor); }
};

class SuiteDialog : public Dialog {
public:
    SuiteDialog(WideString initialTab, bool includeSelf)
        : initialTab_(std::move(initialTab)), includeSelf_(includeSelf), catalogue_(CurrentSuiteCatalogue()) {}

    void OnInit() override {
        opened_ = std::chrono::steady_clock::now();
        SetText(SuiteTitle);
        SetIcons(static_cast<int>(picture::SuiteIcon), static_cast<int>(picture::SuiteIcon));
        CreateChildControl(TabsId, WC_TABCONTROLW, {}, WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP);
        tiles_.Create(*this, TilesId, WS_VISIBLE | WS_VSCROLL);
        separator_.Create(*this, SeparatorId);
        tasks_.Create(*this, TasksId);
        CreatePicture(SearchIconId, picture::SuiteSearch);
        CreateEdit(SearchEditId);
        Edit(SearchEditId).Send(EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"Zoek naar meer software"));
        CreateButton(SearchId, L"Zoek");
        CreatePicture(MoreSoftwarePictureId, picture::SuiteMoreSoftware);
        CreatePicture(NewsletterPictureId, picture::SuiteNewsletter);
        CreateLabel(MoreSoftwareId, L"Meer van onze software");
        CreateLabel(NewsletterId, L"Schrijf in voor ons nieuwsbrief");
        CreatePicture(LogoId, picture::SuiteMakerLogo).ChangeStyle(0, SS_NOTIFY);
        for (const ItemId link : {MoreSoftwareId, NewsletterId}) {
            HyperlinkControl(*this, link);
            SetLabelColour(*this, link, LinkColor);
        }
        AddTooltip(LogoId, L"Klik om naar onze website te gaan");
        FillTabs();
        PlaceItems();
        FillPanes();

        tiles_.onRun = [this](const SuiteTile& tile) { Run(*tile.product, {}); };
        tiles_.onOpenPage = [this](const SuiteTile& tile) { OpenProductPage(Handle(), *tile.product); };
        tasks_.onRun = [this](const SuiteTask& task) {
            if (const SuiteProduct* product = catalogue_.FindProduct(task.key)) Run(*product, task.text);
        };
        tiles_.onTip = [this](const WideString& tip) { AddTooltip(TilesId, tip); };
        tasks_.onTip = [this](const WideString& tip) { AddTooltip(TasksId, tip); };
        tiles_.onMenu = [this](const SuiteTile& tile) { OfferRun(*tile.product, {}); };
        tasks_.onMenu = [this](const SuiteTask& task) {
            if (const SuiteProduct* product = catalogue_.FindProduct(task.key)) OfferRun(*product, task.text);
        };
        OnNotify(TabsId, TCN_SELCHANGE, [this] { FillPanes(); });
        if (!GetWindow(Handle(), GW_OWNER)) {
            // An installation or uninstallation finds a launcher of its own and closes it.
            chain_.emplace(InstanceChainClass, ProductName, HiddenWindow::Kind::TopLevel,
                           [this](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                               if (message != WM_CLOSE) return std::nullopt;
                               Post(WM_COMMAND, IDCANCEL);
                               return 0;
                           });
        }
        OnClick(SearchId, [this] { Search(); });
        OnControl(MoreSoftwareId, STN_CLICKED, [this] { OpenSuitePage(Handle(), L"/software/nl/index.html"); });
        OnControl(NewsletterId, STN_CLICKED, [this] { OpenSuitePage(Handle(), L"/software/nl/newsletter.html?"); });
        OnControl(LogoId, STN_CLICKED, [this] { OpenSuitePage(Handle(), L"/nl/index.html"); });
    }

    void OnDestroy() override {
        chain_.reset();
        WriteSettingString(sections::Settings, L"SelectedTab", SelectedTab());
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened_).count();
        const SettingsKey usage = SettingsKey::User(L"SuiteUsage");
        usage.WriteInt(L"os", usage.ReadInt(L"os") + static_cast<int>(seconds + 0.5));
    }

    bool OnOK() override {
        // Enter in the search field searches; the dialog closes only through its caption.
        if (GetFocus() == Item(SearchEditId).Handle()) {
            Search();
        }
        return false;
    }

    void OnHelp() override {
        if (HelpPages* help = ScopedService<HelpPages>::Current()) help->OpenTopic(L"lorviksuitedialoglxa");
    }

private:
    NativeWindow CreatePicture(ItemId id, Picture picture) {
        const SIZE size = PictureSize(picture, GetDpi());
        const NativeWindow item = CreateLabel(id, {}, SS_ICON | SS_CENTERIMAGE | SS_REALSIZECONTROL);
        item.Send(STM_SETICON, PictureIcon(picture, size.cx, size.cy));
        pictures_.push_back({id, size});
        return item;
    }

    // Pictures keep their size in pixels; only their place is in dialog units.
    void MovePicture(ItemId id, int x, int y) {
        const auto found = std::ranges::find(pictures_, id, &PlacedPicture::id);
        const ItemRect place = DluToPixels({x, y, 0, 0});
        if (found != pictures_.end()) SetDlgItemPos(id, {place.x, place.y, found->size.cx, found->size.cy});
    }

    void PlaceItems() {
        MoveDlgItemDlu(TabsId, {7, 7, 366, 283});
        const LRESULT size = Tabs(TabsId).Send(TCM_SETITEMSIZE, 0, MAKELPARAM(0, 32));
        Tabs(TabsId).Send(TCM_SETITEMSIZE, 0, MAKELPARAM(LOWORD(size), 32));
        ItemRect page = Tabs(TabsId).PageRect();
        const int taskHeight = DluToPixelsY(48);
        const int separator = DluToPixelsY(8);
        const ItemRect tilesRect = {page.x, page.y, page.width, page.height - taskHeight - separator};
        SetDlgItemPos(TilesId, tilesRect);
        SetDlgItemPos(SeparatorId, {page.x, tilesRect.Bottom(), page.width, separator});
        SetDlgItemPos(TasksId, {page.x, tilesRect.Bottom() + separator, page.width, taskHeight});
        MovePicture(SearchIconId, 11, 296);
        MoveDlgItemDlu(SearchEditId, {29, 295, 280, 12});
        MoveDlgItemDlu(SearchId, {311, 293, 60, 16});
        MovePicture(MoreSoftwarePictureId, 7, 311);
        MovePicture(NewsletterPictureId, 7, 325);
        MoveDlgItemDlu(MoreSoftwareId, {29, 313, 276, 8});
        MoveDlgItemDlu(NewsletterId, {29, 327, 276, 8});
        MovePicture(LogoId, 307, 311);
    }

    WideString SelectedTab() const {
        const int index = Tabs(TabsId).GetSel();
        return index >= 0 && index < static_cast<int>(categories_.size()) ? categories_[index] : WideString();
    }

    void FillTabs() {
        categories_ = SuiteCategories(catalogue_);
        Tabs(TabsId).AddTabs(categories_);
        const WideString wanted =
            initialTab_.empty() ? ReadSettingString(sections::Settings, L"SelectedTab", DefaultTab) : initialTab_;
        int selected = 0;
        for (size_t i = 0; i < categories_.size(); ++i) {
            if (EqualsNoCase(categories_[i], wanted)) selected = static_cast<int>(i);
        }
        Tabs(TabsId).SetSel(selected);
    }

    void FillPanes() {
        const WideString tab = SelectedTab();
        tiles_.SetTiles(BuildSuiteTiles(catalogue_, tab, includeSelf_));
        tasks_.SetTasks(PickRecommendedTasks(catalogue_, tab, RandomIndexDraw()), catalogue_);
    }

    void OfferRun(const SuiteProduct& product, std::wstring_view task) {
        enum { RunCommand = 1001 };
        const HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, RunCommand, L"Uitvoeren...");
        POINT point{};
        GetCursorPos(&point);
        const int chosen =
            TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, Handle(), nullptr);
        DestroyMenu(menu);
        if (chosen == RunCommand) Run(product, task);
    }

    void Run(const SuiteProduct& product, std::wstring_view task) {
        RunSuiteProgram(Handle(), product, SelectedTab(), task);
        InvalidateRect(Item(TilesId).Handle(), nullptr, FALSE);
    }

    void Search() {
        const WideString words(Trim(GetDlgItemString(SearchEditId)));
        if (words.empty()) {
            FocusDlgItem(SearchId);
            ShowBalloonTip(SearchId, L"Voer trefwoorden in om te zoeken naar");
            return;
        }
        if (Hosts().web.empty()) {
            ShowInfoMessage(Handle(), L"Zoeken op de website is niet beschikbaar in deze versie van Varnelo.",
                            SuiteTitle);
            return;
        }
        OpenWithShell(Format(L"https://%s/cgi-bin/search-nl.exe?q=%U&site=%s", Hosts().web, words, Hosts().web));
    }

    WideString initialTab_;
    bool includeSelf_;
    const SuiteCatalogue& catalogue_;
    StringList categories_;
    TilePane tiles_;
    SeparatorPane separator_;
    TaskPane tasks_;
    std::chrono::steady_clock::time_point opened_;
    std::optional<HiddenWindow> chain_;
    struct PlacedPicture {
        ItemId id;
        SIZE size;
    };
    std::vector<PlacedPicture> pictures_;
};

}  // namespace

void ShowSuiteDialog(HWND owner, const WideString& initialTab) {
    const SettingsKey usage = SettingsKey::User(L"SuiteUsage");
    const wchar_t* counter = owner ? L"oi" : L"oe";
    usage.WriteInt(counter, usage.ReadInt(counter) + 1);
    SuiteDialog dialog(initialTab, owner == nullptr);
    dialog.DoModal(owner, DialogTemplate(DialogShape{
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, {380, 360}, SuiteTitle}));
}

void RunSuiteProgram(HWND owner, const SuiteProduct& product, std::wstring_view tab, std::wstring_view task) {
    const bool currentOnly = IsCurrentOnly(product);
    const bool installed = IsSuiteProgramInstalled(product.key, currentOnly);
    RecordSuiteLinkUse(product.key, tab, task, installed);
    if (!installed) {
        ProgressWindow progress(L"Installeer Programma");
        const TaskResult result = progress.Run(owner, [&](TaskContext& context) {
            return InstallSuiteProgram(context, product.displayName, product.installerId, product.key, currentOnly,
                                       L"su");
        });
        // Without a server the installer has said so already, once.
        if (result == TaskResult::Cancelled || !CurrentMakerServers().HasComponentServer()) {
            return;
        }
        if (result != TaskResult::Done) {
            const WideString page = Hosts().web.empty() ? WideString(L"de website van Orvik Software")
                                                        : Format(L"https://%s/software/nl/", Hosts().web);
            ShowErrorMessage(owner,
                             Format(L"Varnelo Dovevirorazedozerivid kan het programma vereist voor het uitvoeren van "
                                    L"de geselecteerde taak niet starten. Ga naar %s om het te downloaden en probeer "
                                    L"het opnieuw.",
                                    page),
                             L"Varnelo Dovevirorazedozerivid");
            return;
        }
    }
    if (const std::optional<WideString> path = FindSuiteProgramPath(product.key, currentOnly)) {
        StartSuiteProgram(QuoteCommandArgument(*path));
    }
}

}  // namespace vesk
