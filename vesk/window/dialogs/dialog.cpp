/*
 * Runs a dialog in the system's modal loop or as a modeless window, which RunOwnLoop can also make
 * behave as modal. Both ways build a DialogTemplate and hand the object to CommonDialogProc as
 * creation parameter. The outcome travels in result_: IDCANCEL before creation, changed by End,
 * read once the loop is over. End looks at inSystemLoop_ to choose how to close the window. The
 * free functions recognise modeless windows by a window property, and ModalOverModeless keeps a
 * second top-level window disabled for its own lifetime.
 */
#include "vesk/window/dialog.h"

#include "vesk/core/scope.h"
#include "vesk/window/message_loop.h"
#include "vesk/window/painted_control.h"
#include "vesk/window/window_placement.h"

namespace vesk {
namespace {

constexpr wchar_t ModelessProperty[] = L"LModelessWindow";
constexpr LONG ModelessMark = 0x7fffffff;

constexpr DWORD CaptionedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_3DLOOK;
constexpr DWORD ModalStyle = CaptionedStyle | WS_VISIBLE | WS_CLIPCHILDREN | DS_MODALFRAME | DS_CONTEXTHELP;
constexpr DWORD ModalExtendedStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTEXTHELP;
// Has no WS_VISIBLE, so that RunModelessModally can restore the placement before RunOwnLoop shows
// the window.
constexpr DWORD ResizableStyle =
    CaptionedStyle | WS_CLIPCHILDREN | WS_THICKFRAME | WS_MAXIMIZEBOX | DS_CENTER | DS_FIXEDSYS;
constexpr DWORD PopupStyle = WS_POPUP | WS_CLIPCHILDREN;

// A dialog unit is a quarter of an average character wide and an eighth of one high: 40 columns by
// 10 lines become 160 by 80 units.
SIZE ToDialogUnits(CharSize size) {
    return {static_cast<LONG>(size.columns * 4), static_cast<LONG>(size.lines * 8)};
}

LPARAM CreationParameter(Window& window) {
    // A template may hold painted controls.
    RegisterPaintedControlClass();
    return reinterpret_cast<LPARAM>(&window);
}

}  // namespace

bool Dialog::DoModal(HWND owner, CharSize size) {
    return DoModal(owner, DialogTemplate({ModalStyle, ModalExtendedStyle, ToDialogUnits(size)}));
}

bool Dialog::DoModal(HWND owner, const DialogTemplate& dialogTemplate) {
    result_ = IDCANCEL;
    // Makes End, called from within the system's loop, close with EndDialog; a window of
    // DialogBoxIndirectParamW must not be destroyed directly.
    const ScopedValue modal(inSystemLoop_, true);
    // The return value is not needed: End stores the result in result_, and a dialog that cannot
    // be created leaves IDCANCEL there.
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate.Get(), owner, CommonDialogProc,
                            CreationParameter(*this));
    RunDeferredDeletes();
    return result_ == IDOK;
}

bool Dialog::DoModalResource(HWND owner, int resourceId) {
    const auto resource = DialogTemplate::FromResource(resourceId);
    return resource && DoModal(owner, *resource);
}

bool Dialog::RunModelessAsModal(HWND owner, CharSize size) {
    return RunModelessAsModal(owner, DialogTemplate({ModalStyle | DS_CENTER, ModalExtendedStyle, ToDialogUnits(size)}));
}

bool Dialog::RunModelessAsModal(HWND owner, const DialogTemplate& dialogTemplate) {
    return RunOwnLoop(owner, [&] { return CreateFromTemplate(owner, dialogTemplate); });
}

bool Dialog::RunModelessModally(HWND owner, const WideString& section, CharSize defaultSize, CharSize minimumSize) {
    return RunOwnLoop(owner, [&] {
        // Marked modeless, so that it follows the frame; it has no minimize box.
        if (!CreateModelessFromTemplate(owner, DialogTemplate({ResizableStyle, 0, ToDialogUnits(defaultSize)})))
            return false;
        SetIcons(ProgramIconId, ProgramIconId);
        OnMessage(WM_DESTROY, [this, section](WPARAM, LPARAM) {
            SaveWindowPlacement(section);
            return NotHandled;
        });
        RestoreResizableWindow(*this, section, defaultSize, minimumSize);
        return true;
    });
}

bool Dialog::RunOwnLoop(HWND owner, const std::function<bool()>& create) {
    // Whatever ends the window other than its own OK counts as cancelling.
    result_ = IDCANCEL;
    ReleaseCapture();
    // An owner that someone else has disabled is theirs to enable.
    const NativeWindow root = NativeWindow(owner).Root();
    if (root.IsEnabled()) {
        disabledOwner_ = root;
        root.Enable(false);
    }
    if (create()) {
        if (!IsVisible()) Show(true);
        RunDialogLoop(*this);
    }
    // End has usually done this already. The call here serves a failed creation and a window that
    // was destroyed without End.
    EnableOwner();
    RunDeferredDeletes();
    return result_ == IDOK;
}

void Dialog::EnableOwner() {
    // Emptying the field while reading it leaves a second call without an owner to enable.
    NativeWindow(std::exchange(disabledOwner_, nullptr)).Enable(true);
}

bool Dialog::CreateModelessDialog(HWND owner) {
    return CreateModelessFromTemplate(owner, DialogTemplate({CaptionedStyle | DS_CENTER}));
}

bool Dialog::ShowModelessDialog(HWND owner) {
    if (!Exists()) return CreateModelessFromTemplate(owner, DialogTemplate({CaptionedStyle | DS_CENTER | WS_VISIBLE}));
    SetActiveWindow(Handle());
    return true;
}

bool Dialog::CreateModelessPopup(HWND owner) {
    return CreateModelessFromTemplate(owner, DialogTemplate({.style = PopupStyle | WS_BORDER, .dropShadow = true}));
}

bool Dialog::CreateBorderlessPopup(HWND owner) {
    return CreateModelessFromTemplate(owner, DialogTemplate({PopupStyle}));
}

bool Dialog::CreateResizable(HWND owner, CharSize size) {
    CreateModelessFromTemplate(owner, DialogTemplate({ResizableStyle | WS_MINIMIZEBOX, 0, ToDialogUnits(size)}));
    SetIcons(ProgramIconId, ProgramIconId);
    return Exists();
}

bool Dialog::CreateModelessFromTemplate(HWND owner, const DialogTemplate& dialogTemplate) {
    // IsModelessWindow looks for this property; without it EnableModelessWindows would pass the
    // window by.
    return CreateFromTemplate(owner, dialogTemplate) &&
           SetPropW(Handle(), ModelessProperty, LongToHandle(ModelessMark));
}

bool Dialog::CreateFromTemplate(HWND parent, const DialogTemplate& dialogTemplate) {
    // A window that exists is kept: the template is ignored and result_ stays as it was.
    if (Exists()) return true;
    result_ = IDCANCEL;
    CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate.Get(), parent, CommonDialogProc,
                               CreationParameter(*this));
    // Asks the object instead of the returned handle, so that a dialog which ended itself during
    // creation counts as not created.
    return Exists();
}

void Dialog::End(int result) {
    if (!Exists()) return;
    result_ = result;
    if (inSystemLoop_) {
        // Read before ReleaseWindow, because EndDialog still needs the handle afterwards.
        const HWND handle = Handle();
        ReleaseWindow();
        EndDialog(handle, result);
    } else {
        // First, or the system would activate another program.
        EnableOwner();
        DestroyHwnd();
    }
}

LRESULT Dialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = Window::WindowProc(message, wParam, lParam);
    // Sent after the base class has dealt with WM_INITDIALOG, so its handlers find the
    // initialisation done.
    if (message == WM_INITDIALOG) Send(BeginAfterInitMessage);
    return result;
}

// Lays the buttons out in a trial area of height 0 to learn what margins and button row cost, then
// adds that to the content's natural size. With margins of 7 pixels and a row of 23, the inside
// height is 0 - 14 - (23 + 7) = -44, so content 200 high needs a client area of 244. framedLayout_
// must be set before UpdateLayout, or LayoutAt would give the content the whole area.
void Dialog::FitToLayout(int minimumWidth, ItemId extraButton) {
    framedLayout_ = true;
    extraButton_ = extraButton;
    const ItemRect trial = {0, 0, std::max(minimumWidth, MeasureDialogButtons(extraButton)), 0};
    const ItemRect inside = LayoutDialogButtons(trial, extraButton);
    const SIZE content = Layout().NaturalSize(inside.width);
    ResizeClientArea(content.cx + trial.width - inside.width, content.cy + trial.height - inside.height);
    UpdateLayout();
    CentreOnParent();
}

void Dialog::LayoutAt(const ItemRect& area) {
    Window::LayoutAt(framedLayout_ ? LayoutDialogButtons(area, extraButton_) : area);
}

bool IsModelessWindow(HWND window) {
    return GetPropW(window, ModelessProperty) == LongToHandle(ModelessMark);
}

void EnableModelessWindows(bool enable) {
    struct Visitor {
        static BOOL CALLBACK Visit(HWND window, LPARAM wanted) noexcept {
            if (IsModelessWindow(window)) EnableWindow(window, wanted != 0);
            return TRUE;
        }
    };
    // Reaches only windows of the calling thread; Visit returns TRUE to keep the enumeration
    // going.
    EnumThreadWindows(GetCurrentThreadId(), Visitor::Visit, enable);
}

ModalOverModeless::ModalOverModeless(HWND frame, HWND owner) {
    const HWND root = frame ? GetAncestor(frame, GA_ROOT) : nullptr;
    // EnableWindow comes last because it has an effect, and it returns nonzero if the window was
    // disabled before. In that case disabled_ stays empty and the destructor leaves the window to
    // whoever disabled it. A frame with the same root as the owner is left to the dialog.
    if (!root || root == GetAncestor(owner, GA_ROOT) || EnableWindow(root, FALSE)) return;
    disabled_ = root;
    // The dialog disables its owner and gives it back the activation when it ends, which a window that the main
    // window has disabled along with itself could not take.
    EnableWindow(owner, TRUE);
}

ModalOverModeless::~ModalOverModeless() {
    if (disabled_) EnableWindow(disabled_, TRUE);
}

}  // namespace vesk
