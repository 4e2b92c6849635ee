#include "vesk/window/window.h"

#include "vesk/core/diagnostics.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/system_info.h"
#include "vesk/window/mouse_listener.h"
#include "vesk/window/theme.h"
#include "vesk/window/tooltips.h"
#include "vesk/window/window_placement.h"

namespace vesk {
namespace {

constexpr wchar_t WindowObjectProperty[] = L"LWindowObject";

UINT currentDialogMessage = 0;

void SquareMenuCorners() {
    constexpr wchar_t PopupMenuClass[] = L"#32768";
    constexpr DWORD CornerPreferenceAttribute = 33;
    constexpr DWORD DoNotRound = 1;
    const HWND menu = FindWindowW(PopupMenuClass, nullptr);
    const auto setAttribute = ThemeApi::Get().DwmSetWindowAttribute;
    if (menu && setAttribute) setAttribute(menu, CornerPreferenceAttribute, &DoNotRound, sizeof DoNotRound);
}

bool HelpComesFromMenu(LPARAM lParam) {
    return lParam == 0 || reinterpret_cast<const HELPINFO*>(lParam)->iContextType == HELPINFO_MENUITEM;
}

}  // namespace

INT_PTR CALLBACK CommonDialogProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_INITDIALOG && lParam != 0) reinterpret_cast<Window*>(lParam)->Bind(handle);
    auto* const window = reinterpret_cast<Window*>(GetWindowLongPtrW(handle, DWLP_USER));
    // An object that was ended or is being torn down no longer hears from its old window.
    if (!window || window->Handle() != handle) return FALSE;
    // Back to 0 after each message, a nested one too: the value names a message only while it is handed over.
    currentDialogMessage = message;
    const INT_PTR result =
        SurvivingAllocationFailure([&]() -> INT_PTR { return window->WindowProc(message, wParam, lParam); }, FALSE);
    currentDialogMessage = 0;
    return result;
}

UINT CurrentDialogMessage() {
    return currentDialogMessage;
}

Window::Window() : layout_(*this), alive_(std::make_shared<bool>(false)) {}

Window::~Window() {
    const HWND handle = Handle();
    if (handle) Unbind();
    RunDeferredDeletes();
    // The object owns its window: a panel whose object goes while its parent stays (one taken out of a pane stack)
    // would otherwise stay drawn there, answering nothing.
    if (handle) DestroyWindow(handle);
}

Window* Window::FromHandle(HWND handle) {
    DWORD process = 0;
    GetWindowThreadProcessId(handle, &process);
    return process == GetCurrentProcessId() ? static_cast<Window*>(GetPropW(handle, WindowObjectProperty)) : nullptr;
}

void Window::Bind(HWND handle) {
    SetHandle(handle);
    SetWindowLongPtrW(handle, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
    SetPropW(handle, WindowObjectProperty, this);
    alive_ = std::make_shared<bool>(true);
}

void Window::Unbind() {
    SetWindowLongPtrW(Handle(), DWLP_USER, 0);
    RemovePropW(Handle(), WindowObjectProperty);
    SetHandle(nullptr);
    *alive_ = false;
    initialising_ = refreshing_ = releasing_ = false;
    handlers_.Clear();
    layout_.Clear();
    balloon_.reset();
    menuTips_.reset();
    tooltips_.reset();
    // One of the adopted objects may be what is ending the window.
    for (auto& object : std::exchange(adopted_, {})) DeferDelete(std::move(object));
}

void Window::ReleaseWindow() {
    if (!Exists() || releasing_) return;
    releasing_ = true;
    handlers_.Dispatch(WM_DESTROY, 0, 0);
    OnDestroy();
    Unbind();
}

void Window::DestroyHwnd() {
    if (Exists() && !releasing_) DestroyWindow(Handle());
}

void Window::RunDeferredDeletes() {
    while (!deferredDeletes_.empty()) {
        // Taken off the list first: its destructor may add to the list.
        const std::shared_ptr<void> object = std::move(deferredDeletes_.back());
        deferredDeletes_.pop_back();
    }
}

void Window::OnHelp() {
    OpenHelpTopic(L"index");
}

void Window::End(int) {
    DestroyHwnd();
}

void Window::SaveWindowPlacement(const WideString& section) {
    StoreWindowPlacement(Handle(), section);
}

void Window::LayoutAt(const ItemRect& area) {
    if (!layout_.IsEmpty()) layout_.LayOut(area);
}

LRESULT Window::Reply(LRESULT value) const {
    SetWindowLongPtrW(Handle(), DWLP_MSGRESULT, value);
    return Handled;
}

LRESULT Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const bool destroying = message == WM_DESTROY;
    if (destroying) {
        if (releasing_ || !Exists()) return NotHandled;
        releasing_ = true;
    }
    const auto alive = alive_;
    if (const LRESULT result = handlers_.Dispatch(message, wParam, lParam)) {
        // A handler that takes WM_DESTROY keeps OnDestroy from running, but the object still lets go of the window:
        // else it would keep a handle that the system may give to another window.
        if (destroying && *alive) Unbind();
        return result;
    }
    if (!*alive) return Handled;
    if (destroying) {
        OnDestroy();
        Unbind();
        return NotHandled;
    }
    return Route(message, wParam, lParam);
}

LRESULT Window::Route(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            Initialise();
            return Handled;
        case WM_COMMAND:
            return RouteCommand(LOWORD(wParam), HIWORD(wParam));
        case WM_HELP:
            if (HelpComesFromMenu(lParam)) EndMenu();
            OnHelp();
            return Handled;
        case WM_WINDOWPOSCHANGING:
        case WM_SIZING:
        case WM_MOVING:
        case WM_WINDOWPOSCHANGED:
            // The changing messages come before the move; the changed one puts the balloon where it ends.
            if (balloon_) balloon_->Position();
            break;
        case WM_INITMENUPOPUP:
            Post(MenuOpenedMessage);
            break;
        case MenuOpenedMessage:
            SquareMenuCorners();
            break;
        case WM_MENUSELECT:
            if (menuTips_) menuTips_->OnMenuSelect(Handle(), wParam);
            break;
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
            // A child panel takes the colours of its parent.
            return (Style() & WS_CHILD) ? Parent().Send(message, wParam, lParam) : NotHandled;
        case WM_PRINTCLIENT:
            return (lParam & PRF_CLIENT) ? Handled : NotHandled;
        case BeginAfterInitMessage:
            Post(AfterInitMessage);
            break;
        case AfterInitMessage:
            OnAfterInit();
            break;
    }
    return NotHandled;
}

void Window::Initialise() {
    const auto alive = alive_;
    initialising_ = true;
    OnInit();
    if (*alive) Send(WM_THEMECHANGED);
    if (*alive) UpdateControls();
    if (*alive) initialising_ = false;
}

LRESULT Window::RouteCommand(int id, int notification) {
    if (id == IDHELP) {
        OnHelp();
        return Handled;
    }
    const auto alive = alive_;
    if (id != IDOK && id != IDCANCEL) {
        OnCommand(id, notification);
    } else if (id == IDOK ? OnOK() : OnCancel()) {
        if (*alive) End(id);
        return Handled;
    }
    if (*alive) RefreshControls();
    return NotHandled;
}

/// Setting a control's text is itself reported as a command, so this must not re-enter.
void Window::RefreshControls() {
    if (initialising_ || refreshing_ || releasing_) return;
    const auto alive = alive_;
    refreshing_ = true;
    UpdateControls();
    if (*alive) refreshing_ = false;
}

void Window::RunThenUpdate(const std::function<void()>& action) {
    if (initialising_) return;
    const auto alive = alive_;
    action();
    if (*alive) RefreshControls();
}

bool Window::FilterMessage(const MSG& message) {
    const auto alive = alive_;
    if (const auto listener = messageFilter_.lock(); listener && (*listener)->Dispatch(message)) return true;
    if (!*alive || !keyHandler_ || !keyHandler_->FilterKeyMessage(message)) return false;
    if (*alive) RefreshControls();
    return true;
}

void Window::AddTooltip(ItemId id, const WideString& text) {
    if (!tooltips_) tooltips_ = std::make_unique<Tooltips>();
    tooltips_->Set(Item(id), text);
}

void Window::AddKeyedTooltip(Shortcuts shortcuts, ItemId id, const WideString& text) {
    AddTooltip(id, KeyedTooltipText(text, id, shortcuts));
}

void Window::UpdateKeyedTooltip(Shortcuts shortcuts, ItemId id, const WideString& text) {
    // Only a control that has a tool gets a new text.
    if (tooltips_ && tooltips_->Exists() && tooltips_->Has(Item(id))) AddKeyedTooltip(shortcuts, id, text);
}

void Window::AddTooltips(std::span<const ItemTooltip> tooltips) {
    for (const ItemTooltip& tooltip : tooltips) AddTooltip(tooltip.id, tooltip.text);
}

void Window::ShowBalloonTip(ItemId id, const WideString& text, const WideString& title, int icon) {
    const NativeWindow item = Item(id);
    if (!item.Exists()) return;
    Send(WM_NEXTDLGCTL, item.Handle(), TRUE);
    GetBalloon().Show(item, {text, title, icon});
}

Balloon& Window::GetBalloon() {
    if (!balloon_) balloon_ = std::make_unique<Balloon>();
    return *balloon_;
}

MenuTips& Window::GetMenuTips() {
    if (!menuTips_) menuTips_ = std::make_unique<MenuTips>();
    return *menuTips_;
}

void Window::EnableWindowMenuItem(CommandId command, bool enable) const {
    EnableMenuItem(GetMenu(), command, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void Window::SetIcons(int bigIconId, int smallIconId) {
    if (!IsRunningUnderWine()) return NativeWindow::SetIcons(bigIconId, smallIconId);
    const auto replace = [this](UniqueIcon& own, WPARAM which, int id, int sizeMetric) {
        const int size = GetSystemMetrics(sizeMetric);
        UniqueIcon icon(static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
        Send(WM_SETICON, which, icon.get());
        own = std::move(icon);
    };
    replace(ownBigIcon_, ICON_BIG, bigIconId, SM_CXICON);
    replace(ownSmallIcon_, ICON_SMALL, smallIconId, SM_CXSMICON);
}

void Window::CheckWindowMenuItem(CommandId command, bool checked) const {
    CheckMenuItem(GetMenu(), command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

}  // namespace vesk
