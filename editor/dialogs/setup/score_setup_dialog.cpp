/*
 * Runs the score setup as a resizable sheet of tabbed pages with one OK for all of them. Opening
 * it creates the pages in tab order, shows the first and gives the window its size and place. A
 * page's position in pages_ is also its tab key, and tab clicks, Ctrl+Tab and complaints all
 * switch pages through ShowPage. On OK every page is checked before the first is applied, so a
 * complaint leaves the score as it was.
 */
#include "editor/dialogs/setup/score_setup_dialog.h"

#include "editor/dialogs/setup/score_setup_page.h"
#include "pictures/setup.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/features.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/scope.h"
#include "vesk/core/settings.h"
#include "vesk/window/tooltips.h"
#include "vesk/window/window_placement.h"

namespace varnelo {
namespace {

enum Control { TabsId = 10500, TabChangedCommand = 12000 };

constexpr wchar_t PlacementSection[] = L"ScoreDialog";

// In dialog units.
constexpr int LeastWidth = 212;
constexpr int LeastHeight = 322;
constexpr int LeastHeightWithPageNumbers = 356;
constexpr int TabsTop = 2;
constexpr int TabsHeight = 17;
constexpr int DropBelowOwner = 98;

}  // namespace

ScoreSetupDialog::ScoreSetupDialog(ScoreEditor& editor) : editor_(&editor), tabs_({.afterChange = TabChangedCommand}) {}

ScoreSetupDialog::~ScoreSetupDialog() {
    // Destroying the window here, and not in a base destructor, lets OnDestroy run as this class's
    // override while pages_ and tabs_ still exist.
    DestroyHwnd();
}

bool ScoreSetupDialog::Run(HWND owner, std::optional<POINT> corner) {
    constexpr DWORD Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
    // The screen's own corner stands for no place: the sheet then goes beside its owner.
    corner_ = corner && (corner->x != 0 || corner->y != 0) ? corner : std::nullopt;
    return RunModelessAsModal(owner, DialogTemplate({Style}));
}

void ScoreSetupDialog::OnInit() {
    SetText(L"Partituurinstellingen");
    SetIcons(static_cast<int>(picture::ScoreSetupIcon), static_cast<int>(picture::ScoreSetupIcon));
    tabs_.Create(*this, TabsId);
    pages_.clear();
    for (const auto newPage : {NewLayoutPage, NewNotationPage, NewWatermarkPage}) {
        // Taken before the page is added, the count is the new page's index: keys 0, 1 and 2,
        // which ActiveIndex later uses to index pages_.
        const TabKey key = std::ssize(pages_);
        ScoreSetupPage& page = *pages_.emplace_back(newPage());
        // A page whose tab memory could not hold (the strip reports that) is left without one; the others work on.
        tabs_.AppendTab(page.Title(), key);
        // Bound before Create, because pages load their controls from the score while they
        // initialise.
        page.Bind(*editor_);
        page.Create(Handle());
        page.Layout().SetResponsive(false);
    }
    AddCancelHelpButtons();
    OnClick(TabChangedCommand, [this] { ShowPage(ActiveIndex()); });
    ShowPage(0);
    PlaceWindow();
}

void ScoreSetupDialog::OnDestroy() {
    SaveWindowPlacement(PlacementSection);
    for (TabKey key = 0; key < std::ssize(pages_); ++key) tabs_.RemoveTab(key);
}

void ScoreSetupDialog::OnHelp() {
    OpenHelpTopic(L"scoresetup");
}

bool ScoreSetupDialog::FilterMessage(const MSG& message) {
    const KeyCode key = message.message == WM_KEYDOWN ? ReadModifierKeys(static_cast<KeyCode>(message.wParam)) : 0;
    if ((key & ~ShiftKey) != (CtrlKey | VK_TAB)) return Dialog::FilterMessage(message);
    const int count = static_cast<int>(pages_.size());
    // Going back adds count - 1 to keep the sum from turning negative: with three pages, page 0
    // goes to (0 + 2) % 3 = 2.
    ShowPage((ActiveIndex() + ((key & ShiftKey) ? count - 1 : 1)) % count);
    return true;
}

void ScoreSetupDialog::ShowPage(int index) {
    tabs_.SelectTab(index);
    for (const auto& page : pages_) {
        page->GetBalloon().Hide();
        page->Show(page == pages_[index]);
    }
    // The focus goes to the sheet's first tab stop, so that it does not stay on a control of a
    // page just hidden.
    if (!IsInitialising()) SetFocus(GetNextDlgTabItem(Handle(), nullptr, FALSE));
}

void ScoreSetupDialog::LayoutAt(const ItemRect& area) {
    const ItemRect tabs = {area.x, area.y + DluToPixelsY(TabsTop), area.width, DluToPixelsY(TabsHeight)};
    tabs_.Move(tabs);
    const ItemRect page = {area.x, tabs.Bottom(), area.width, area.height - tabs.Bottom() - PageBottomGap()};
    // Hidden pages are moved too, so ShowPage needs no layout of its own.
    for (const auto& each : pages_) each->Move(page);
    static_cast<void>(LayoutDialogButtons(area));
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

int ScoreSetupDialog::PageBottomGap() const {
    return DluToPixelsY(dlu::Margin) + ButtonRowHeight();
}

// Resizes the window to its smallest client area to learn the matching outer size. The window is
// left that small, so the caller has to set the final size afterwards.
SIZE ScoreSetupDialog::MinimumWindowSize() {
    SIZE page = {};
    for (const auto& each : pages_) {
        const SIZE natural = each->Layout().NaturalSize();
        // The greatest width and the greatest height may come from different pages.
        page = {std::max(page.cx, natural.cx), std::max(page.cy, natural.cy)};
    }
    const int leastHeight = IsFeatureOn(Feature::PageNumberGroup) ? LeastHeightWithPageNumbers : LeastHeight;
    // A page whose content needs more room than the sheet's own size widens or heightens it.
    ResizeClientArea(std::max<int>(page.cx + 2 * DluToPixelsX(dlu::Margin), DluToPixelsX(LeastWidth)),
                     std::max<int>(page.cy + DluToPixelsY(TabsTop + TabsHeight + dlu::Margin) + PageBottomGap(),
                                   DluToPixelsY(leastHeight)));
    return {ScreenRect().width, ScreenRect().height};
}

void ScoreSetupDialog::PlaceWindow() {
    const SIZE minimum = MinimumWindowSize();
    OnMessage(WM_GETMINMAXINFO, [minimum](WPARAM, LPARAM limits) {
        ApplyMinimumTrackSize(*reinterpret_cast<MINMAXINFO*>(limits), minimum);
        return NotHandled;
    });
    // Registered after the measuring above, so that resize does not lay out the sheet through this
    // handler.
    OnMessage(WM_SIZE, [this](WPARAM, LPARAM) {
        UpdateLayout();
        return NotHandled;
    });

    // A missing setting reads as 0 and a stored size may be too small; in both cases the minimum
    // wins.
    const int width = std::max<int>(ReadSettingInt(PlacementSection, L"Width", 0), minimum.cx);
    const int height = std::max<int>(ReadSettingInt(PlacementSection, L"Height", 0), minimum.cy);
    if (corner_) {
        MoveClamped({corner_->x, corner_->y, width, height});
    } else {
        Move({ScreenRect().x, ScreenRect().y, width, height});
        PlaceBesideWindow(Parent(), Handle(), DropBelowOwner);
    }
    // Called explicitly, since a move that keeps the size sends no WM_SIZE.
    UpdateLayout();
}

void ScoreSetupDialog::RefreshActivePage() {
    // While OK applies the pages, a reload would overwrite choices that have still to be read from
    // the controls.
    if (!Exists() || applying_) return;
    pages_[ActiveIndex()]->Refresh();
    pages_[ActiveIndex()]->UpdateControls();
}

void ScoreSetupDialog::SetDocument(ScoreEditor& editor) {
    editor_ = &editor;
    if (!Exists()) return;
    for (const auto& page : pages_) {
        page->Bind(editor);
        page->Refresh();
        page->UpdateControls();
    }
}

bool ScoreSetupDialog::CheckPages() {
    for (int index = 0; index < std::ssize(pages_); ++index) {
        const std::optional<SetupComplaint> complaint = pages_[index]->Check();
        if (!complaint) continue;
        // The page comes up before its complaint: ShowPage hides the balloons, and the control has
        // to be visible to carry one.
        ShowPage(index);
        if (complaint->boxTitle.empty()) {
            pages_[index]->ShowBalloonTip(complaint->control, complaint->text, {}, TTI_WARNING);
        } else {
            ShowErrorMessage(Handle(), complaint->text, complaint->boxTitle);
        }
        return false;
    }
    return true;
}

bool ScoreSetupDialog::OnOK() {
    if (!CheckPages()) return false;
    // Locals are destroyed in reverse order, so the group closes while applying_ still holds off
    // RefreshActivePage.
    const ScopedValue applying(applying_, true);
    const ActionGroup group(*editor_, L"Wijzig partituurinstelling");
    for (const auto& page : pages_) page->Apply();
    return true;
}

}  // namespace varnelo
