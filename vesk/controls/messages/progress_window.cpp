#include "vesk/controls/progress_window.h"

#include <shobjidl.h>
#include <vsstyle.h>

#include <algorithm>

#include "vesk/core/com.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/system_info.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/dialog_background.h"
#include "vesk/window/message_loop.h"
#include "vesk/window/theme.h"

namespace vesk {
namespace {

enum Control { IconItem = 100, Heading = 101, Detail = 102, ProgressBar = 103, Rule = 106, BrandLine = 107 };

constexpr int IconSize = 32;

}  // namespace

/// Does nothing on a system without taskbar progress.
class ProgressWindow::TaskbarProgress {
public:
    explicit TaskbarProgress(HWND window) : window_(window) {
        if (taskbar_ && FAILED(taskbar_->HrInit())) taskbar_.reset();
    }
    ~TaskbarProgress() { SetState(TBPF_NOPROGRESS); }

    void SetState(TBPFLAG state) const {
        if (taskbar_) taskbar_->SetProgressState(window_, state);
    }
    void SetPercentage(int percentage) const {
        if (taskbar_) taskbar_->SetProgressValue(window_, percentage, 100);
    }

private:
    HWND window_;
    ComScope com_;
    ComPtr<ITaskbarList3> taskbar_ = ComPtr<ITaskbarList3>::Create(CLSID_TaskbarList);
};

ProgressWindow::ProgressWindow(WideString title, UniqueIcon icon)
    : DialogTaskContext(*this, ProgressBar, {Heading, Detail}), title_(std::move(title)), icon_(std::move(icon)) {
    SetStopped(true);
    if (icon_) return;
    icon_.reset(static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ProgramIconId), IMAGE_ICON, IconSize, IconSize, 0)));
}

ProgressWindow::~ProgressWindow() {
    Close();
}

bool ProgressWindow::Show(HWND owner) {
    if (Exists()) return false;
    SetStopped(false);
    if (!CreateModelessDialog(owner)) return false;
    // An owner that a task further out has disabled stays so when this one ends.
    owner_ = owner && !EnableWindow(owner, FALSE) ? owner : nullptr;
    EnableWindow(Handle(), TRUE);  // A frame disables the modeless windows together with itself.
    taskbar_ = std::make_unique<TaskbarProgress>(GetAncestor(Handle(), GA_ROOTOWNER));
    ShowWindow(Handle(), SW_SHOW);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return true;
}

void ProgressWindow::EnableOwner() {
    const NativeWindow owner = std::exchange(owner_, {});
    if (!owner.Exists()) return;
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
    SetFocus(owner);
}

void ProgressWindow::Close() {
    EnableOwner();  // First, or the system activates another program.
    DestroyHwnd();
}

TaskResult ProgressWindow::Run(HWND owner, const ProgressTask& task) {
    if (!Show(owner)) return TaskResult::Failed;
    const TaskResult result = task(*this);
    Close();
    return result;
}

void ProgressWindow::OnInit() {
    SetText(title_);
    ChangeStyle(WS_SYSMENU, 0);
    regularFont_ = CreateDialogFontOffset(Handle(), 1, false);
    boldFont_ = CreateDialogFontOffset(Handle(), 1, true);
    CreateLabel(IconItem, {}, SS_ICON).Send(STM_SETICON, icon_.get());
    CreateLabel(Heading, {}, SS_NOPREFIX | SS_ENDELLIPSIS).SetFont(boldFont_.get());
    CreateLabel(Detail, {}, SS_NOPREFIX | SS_PATHELLIPSIS).SetFont(regularFont_.get());
    CreateChildControl(ProgressBar, PROGRESS_CLASSW, {}, WS_VISIBLE);
    CreateChildControl(Rule, WC_STATICW, {}, WS_VISIBLE | SS_ETCHEDFRAME, WS_EX_TRANSPARENT);
    CreateLabel(BrandLine, Format(L"%s - %s", ProductName, MakerName)).SetFont(regularFont_.get());
    CreateButton(IDCANCEL, L"Annuleer", BS_PUSHBUTTON | BS_CENTER).SetFont(regularFont_.get());
    PlaceControls();
    AttachThemedBackground(*this, [this](DeviceContext& context) { PaintBackground(context.Dc()); });
}

void ProgressWindow::PlaceControls() {
    const int width = DluToPixelsX(292);
    const int marginX = DluToPixelsX(dlu::Margin);
    const int marginY = DluToPixelsY(dlu::Margin);
    const int innerWidth = width - 2 * marginX;
    const int textWidth = innerWidth - marginX - IconSize;
    // Each line is as tall as a blank in its own font.
    const int headingHeight = Item(Heading).MeasureTextHeight(L" ", textWidth);
    const int detailHeight = Item(Detail).MeasureTextHeight(L" ", textWidth);
    const int textHeight = headingHeight + DluToPixelsY(2) + detailHeight;
    const int headHeight = std::max(textHeight, IconSize);

    SetDlgItemPos(IconItem, {marginX, marginY + (headHeight - IconSize) / 2, IconSize, IconSize});
    const ItemRect heading{2 * marginX + IconSize, marginY + (headHeight - textHeight) / 2, textWidth, headingHeight};
    SetDlgItemPos(Heading, heading);
    SetDlgItemPos(Detail, {heading.x, heading.Bottom() + DluToPixelsY(2), textWidth, detailHeight});
    const ItemRect bar{marginX, 2 * marginY + headHeight, innerWidth, DluToPixelsY(9)};
    SetDlgItemPos(ProgressBar, bar);
    const ItemRect rule{0, bar.Bottom() + marginY, width, 1};
    SetDlgItemPos(Rule, rule);
    const int buttonWidth = DluToPixelsX(60);
    const ItemRect button{bar.Right() - buttonWidth, rule.Bottom() + marginY, buttonWidth, DluToPixelsY(16)};
    SetDlgItemPos(IDCANCEL, button);
    const NativeWindow brand = Item(BrandLine);
    SetDlgItemPos(BrandLine, {marginX, button.y + DluToPixelsY(dlu::Gap), button.x - marginX - DluToPixelsX(dlu::Gap),
                              brand.MeasureTextHeight(brand.GetText(), textWidth)});
    ResizeClientArea(width, button.Bottom() + marginY);
    CentreOnParent();
}

void ProgressWindow::PaintBackground(HDC dc) const {
    RECT area = ClientRect().ToRect();
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    // The wizard's content area is the look of the system's own styles; under Wine the window stays plain.
    if (IsRunningUnderWine() || !IsVistaOrLater()) return;
    area.bottom = GetDlgItemRect(Rule).y;
    Theme(Handle(), L"AEROWIZARD").DrawBackground(dc, AW_CONTENTAREA, 0, area);
}

void ProgressWindow::OnDestroy() {
    taskbar_.reset();
    SetStopped(true);
    EnableOwner();
}

bool ProgressWindow::IsCancelled() {
    return PumpPendingMessages(*this) || Stopped();
}

bool ProgressWindow::OnCancel() {
    SetStopped(true);
    return false;
}

void ProgressWindow::ReportError(std::wstring_view text) {
    if (taskbar_) taskbar_->SetState(TBPF_ERROR);
    DialogTaskContext::ReportError(text);
}

void ProgressWindow::ShowPercentage(int percentage) {
    constexpr int NearlyDone = 99;
    if (taskbar_) taskbar_->SetPercentage(percentage);
    // The bar creeps forwards but jumps backwards, so overshooting shows the end at once.
    if (percentage >= NearlyDone) DialogTaskContext::ShowPercentage(percentage + 1);
    DialogTaskContext::ShowPercentage(percentage);
}

void ProgressWindow::BeginIndeterminate() {
    if (taskbar_) taskbar_->SetState(TBPF_INDETERMINATE);
    DialogTaskContext::BeginIndeterminate();
}

void ProgressWindow::EndIndeterminate() {
    if (taskbar_) taskbar_->SetState(TBPF_NOPROGRESS);
    DialogTaskContext::EndIndeterminate();
}

}  // namespace vesk
