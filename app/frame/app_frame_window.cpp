/*
 * Runs the main frame window: it builds the menu, toolbar, caption and status bar, places the
 * window from stored settings, lays its bars out around the work area and controls how it closes.
 * Create makes the window hidden, and RestorePlacement then sizes and shows it; resizes and
 * relayout messages lead back to UpdateLayout. WindowProc notes the running command in
 * currentCommand_, which TrackMenu uses to find the button for a menu and EndWithoutAsking to tell
 * whether the window can be destroyed at once.
 */
#include "app/frame/app_frame_window.h"

#include <algorithm>
#include <climits>

#include "app/help/help_menu.h"
#include "app/tables/main_menu_table.h"
#include "app/tables/shortcut_table.h"
#include "app/tables/toolbar_table.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/scope.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/window/accessibility.h"
#include "vesk/window/window_placement.h"

namespace varnelo {
namespace {

// In dialog units.
constexpr SIZE SmallestFrame = {504, 320};
constexpr SIZE FirstFrame = {520, 344};

/// The parts of the status bar that keep their width, in dialog units.
constexpr int MidiInputWidth = 170;
constexpr int ZoomWidth = 150;

// Without WS_VISIBLE the window stays hidden until RestorePlacement sets its show state.
constexpr DWORD FrameStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr LPARAM UserAgreed = 1;

/// Cuts a length to the desktop's, then moves the span inside it: first past its start, then back from its end.
void FitSpan(int& start, int& length, int desktopStart, int desktopLength) {
    // The length must be cut first, or the last step could push the start before the desktop's
    // own. On a desktop from 0 to 1920, a span of 520 at 1800 moves to 1400.
    length = std::min(length, desktopLength);
    start = std::max(start, desktopStart);
    start = std::min(start, desktopStart + desktopLength - length);
}

/// The version line fills its part's whole text, padded with spaces.
std::optional<int> ReadStoredInt(const wchar_t* name) {
    // INT_MIN marks an absent value, so zero and negative coordinates still count as stored.
    constexpr int Missing = INT_MIN;
    const int value = ReadSettingInt(sections::MainWindow, name, Missing);
    return value == Missing ? std::nullopt : std::optional(value);
}

}  // namespace

ItemRect PlaceFrame(const StoredFramePlace& stored, SIZE minimum, SIZE fallback, const ItemRect& desktop) {
    const auto length = [](std::optional<int> value, int fallbackLength, int least) {
        // A stored 0 counts as missing, and the minimum is applied last: with a fallback of 520
        // and a minimum of 504, 0 gives 520 and 300 gives 504.
        return std::max(value.value_or(0) == 0 ? fallbackLength : *value, least);
    };
    ItemRect place;
    place.width = length(stored.width, fallback.cx, minimum.cx);
    place.height = length(stored.height, fallback.cy, minimum.cy);
    place.x = stored.x.value_or(desktop.Right() / 2 - place.width / 2);
    place.y = stored.y.value_or(desktop.Bottom() / 2 - place.height / 2);
    // A missing height stands for the first run. Fitting comes after the minimum, so on a small
    // desktop the frame can end up below it.
    if (!stored.height) {
        FitSpan(place.x, place.width, desktop.x, desktop.width);
        FitSpan(place.y, place.height, desktop.y, desktop.height);
    }
    return place;
}

bool AppFrameWindow::Create() {
    const WideString title = Format(L"%s door %s", ProductName, MakerName);
    return CreateFromTemplate(nullptr, DialogTemplate({FrameStyle, WS_EX_APPWINDOW, FirstFrame, title}));
}

void AppFrameWindow::OnInit() {
    SetIcons(ProgramIconId, ProgramIconId);
    menu_.reset(CreateMenu());
    BuildMenuFromTable(menu_.get(), MainMenuTable(), ShortcutTable());
    // The first program of the suite is left out of the menu; the search still finds it.
    DeleteMenu(menu_.get(), CommandId(Command::RunNotewise), MF_BYCOMMAND);
    AddHelpMenu(menu_.get());
    AddTutorialMenu(menu_.get(), TutorialMenuTable, tutorials_);
    CreateMainToolbar(*this, toolbar_);
    toolbar_.SetBeta(IsBetaBuild());

    caption_.Attach(*this, ShortcutTable());
    for (const CaptionButton& button : CaptionButtons()) {
        caption_.AddButton(button.command, button.picture, button.tooltip);
    }
    banner_.Create(*this);
    statusBar_.Create(*this);
    statusBar_.SetParts({0, 0, -1});
    statusBar_.SetText(status_part::Version, CentredProductVersionLine());
}

void AppFrameWindow::OnDestroy() {
    SaveWindowPlacement(sections::MainWindow);
}

SIZE AppFrameWindow::MinimumSize() const {
    return {DluToPixelsX(SmallestFrame.cx), DluToPixelsY(SmallestFrame.cy)};
}

void AppFrameWindow::RestorePlacement() {
    UpdateLayout();
    RECT desktop = {};
    GetWindowRect(GetDesktopWindow(), &desktop);
    const StoredFramePlace stored = {ReadStoredInt(L"X"), ReadStoredInt(L"Y"), ReadStoredInt(L"Width"),
                                     ReadStoredInt(L"Height")};
    const ItemRect place = PlaceFrame(stored, MinimumSize(), {DluToPixelsX(FirstFrame.cx), DluToPixelsY(FirstFrame.cy)},
                                      ItemRect::From(desktop));
    WINDOWPLACEMENT placement = {sizeof placement};
    // Reading the current placement first keeps the minimised and maximised positions; the flags,
    // the show state and the normal rectangle are replaced below.
    GetWindowPlacement(Handle(), &placement);
    placement.flags = 0;
    const bool maximised = ReadSettingBool(sections::MainWindow, L"Maximized", false);
    placement.showCmd = maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement.rcNormalPosition = place.ToRect();
    SetWindowPlacement(Handle(), &placement);
}

void AppFrameWindow::RecordInteractionMode() const {
    if (!IsWindows10OrLater()) return;
    SettingsKey::User(sections::UsageStatsChoice).WriteInt(L"lluim", IsTouchInteractionMode(Handle()) ? 1 : 0);
}

void AppFrameWindow::BringToFront() const {
    // SW_RESTORE would shrink a maximised window to its normal size, so a zoomed one is shown
    // maximised again.
    ShowWindow(Handle(), IsZoomed(Handle()) ? SW_SHOWMAXIMIZED : SW_RESTORE);
    SetForegroundWindow(Handle());
}

void AppFrameWindow::RequestClose() {
    // If another close request arrives while QueryClose is still asking, the flag keeps a second
    // question from opening; ending_ drops requests made after the decision.
    if (ending_ != Ending::Running || askingToClose_) return;
    const ScopedValue asking(askingToClose_, true);
    if (!QueryClose()) return;
    ending_ = Ending::ByUser;
    // Posted, so the window is not destroyed inside this call. Since ending_ is set before,
    // EndWithoutAsking finds ByUser and leaves out OnEndSession.
    Post(CloseFrameMessage, 0, UserAgreed);
}

void AppFrameWindow::EndWithoutAsking() {
    if (ending_ == Ending::Running) {
        ending_ = Ending::BySystem;
        OnEndSession();
    }
    // Under a command or a question the jobs are still at work; the window goes when the loops have unwound.
    if (currentCommand_ != Command::None || !IsEnabled()) return PostQuitMessage(0);
    DestroyHwnd();
}

void AppFrameWindow::TrackMenu(const PopupMenu& menu, Command button) const {
    if (menuAnchor_) return menu.TrackAtClientPoint(Handle(), *menuAnchor_);
    // With no button named, the command now being carried out is the sender. If that is 0 too, no
    // button matches and the menu opens at the mouse.
    const int sender = static_cast<int>(button == Command::None ? currentCommand_ : button);
    for (const ToolbarButton& candidate : toolbar_.Model().CurrentTab().buttons) {
        if (candidate.hidden || sender == 0 || (candidate.command != sender && candidate.secondCommand != sender)) {
            continue;
        }
        if (const auto anchor = toolbar_.GetButtonAnchor(candidate.command)) {
            return menu.TrackAtClientPoint(Handle(), {anchor->x, anchor->Bottom()});
        }
    }
    menu.TrackAtCursor(Handle());
}

void AppFrameWindow::TrackMenuAtAnchorOrMouse(const PopupMenu& menu) const {
    menuAnchor_ ? menu.TrackAtClientPoint(Handle(), *menuAnchor_) : menu.TrackAtCursor(Handle());
}

POINT AppFrameWindow::MenuAnchor(Command button) const {
    const std::optional<ItemRect> place = toolbar_.GetButtonAnchor(CommandId(button));
    if (!place) return {-10, 2};
    // A button at (100, 10) that is 60 wide and 24 high gives (150, 24).
    return {place->x + place->width - 10, place->y + place->height / 2 + 2};
}

void AppFrameWindow::RunAtMenuAnchor(Command command, Command button) {
    // The anchor holds only during this call, so menus opened later go back to their button or the
    // mouse.
    const ScopedValue anchored(menuAnchor_, std::optional<POINT>(MenuAnchor(button)));
    SendCommand(command);
}

void AppFrameWindow::UpdateLayout() {
    if (!Exists() || IsIconic(Handle())) return;
    ItemRect area = ClientRect();
    const SIZE client = {area.width, area.height};
    area.y += CaptionToolbarHeight();
    area.height -= CaptionToolbarHeight();

    const int zoomLeft = area.width - DluToPixelsX(ZoomWidth);
    // The edges are counted back from the right, so the version part takes what is left. With 1000
    // pixels, 200 for the zoom and 220 for the MIDI input, they lie at 580 and 800, and -1 runs to
    // the end.
    statusBar_.SetParts({zoomLeft - DluToPixelsX(MidiInputWidth), zoomLeft, -1});
    // The calls run from the inside out: the status bar, the toolbar and the banner each hand on
    // the area that remains, and the work area gets the last of it. The order therefore decides
    // which bar gives way to which.
    LayoutWorkArea(banner_.Layout(toolbar_.Layout(statusBar_.Layout(area), client)));
}

void AppFrameWindow::OnResized(WPARAM kind) {
    if (kind == SIZE_MINIMIZED || IsInitialising()) return;
    if (kind == SIZE_RESTORED) {
        FLASHWINFO stop = {sizeof stop, Handle(), FLASHW_STOP};
        FlashWindowEx(&stop);
    }
    UpdateLayout();
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

LRESULT AppFrameWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            OnResized(wParam);
            break;
        case RelayoutMessage:
            UpdateLayout();
            return Handled;
        case WM_GETMINMAXINFO:
            ApplyMinimumTrackSize(*reinterpret_cast<MINMAXINFO*>(lParam), MinimumSize());
            break;
        case WM_ENABLE:
            EnableModelessWindows(wParam != 0);
            break;
        case WM_SETTINGCHANGE:
            wheel_.FollowSystemSetting();
            break;
        case WM_CLOSE:
            RequestClose();
            return Handled;
        case WM_ENDSESSION:
            // wParam is zero when the session goes on after all, and then nothing closes.
            if (wParam) EndWithoutAsking();
            return Reply(0);
        case CloseFrameMessage:
            EndWithoutAsking();
            return Handled;
        case WM_COMMAND: {
            // The previous command comes back when a nested WM_COMMAND ends, so the outer one
            // still counts as running and EndWithoutAsking does not destroy the window under it.
            const ScopedValue running(currentCommand_, static_cast<Command>(LOWORD(wParam)));
            return Dialog::WindowProc(message, wParam, lParam);
        }
    }
    return Dialog::WindowProc(message, wParam, lParam);
}

bool AppFrameWindow::FilterMessage(const MSG& message) {
    // The toolbar hears the keys first, whichever of the program's windows is active.
    return toolbar_.PreTranslateMessage(message) || Dialog::FilterMessage(message);
}

}  // namespace varnelo
