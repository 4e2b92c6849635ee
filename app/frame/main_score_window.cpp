#include "app/frame/main_score_window.h"

#include <shellapi.h>

#include <algorithm>

#include "app/editing/hints.h"
#include "app/editing/tool_selection.h"
#include "app/frame/notices.h"
#include "app/frame/playback_bar.h"
#include "app/frame/recent_files.h"
#include "app/frame/score_tabs.h"
#include "app/frame/secondary_windows.h"
#include "app/frame/workspace.h"
#include "app/search/feature_search_box.h"
#include "app/services/optional_services.h"
#include "app/start/start_overlay.h"
#include "app/tables/shortcut_table.h"
#include "app/tables/toolbar_table.h"
#include "editor/view/score_area.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

constexpr UserSetting<bool> ShowRadialMenu{L"ShowRadialMenu", true};
constexpr std::wstring_view FromMixerOption = L"-mpopen";

/// The window sends these to itself, so they must not disturb the user.
bool IsBackgroundCommand(Command command) {
    return command == Command::FocusView || command == Command::RetryMidiInput ||
           command == Command::MidiDevicesChanged;
}

bool HoldsSubmenu(HMENU menu, HMENU wanted) {
    for (int position = GetMenuItemCount(menu); position-- > 0;) {
        if (GetSubMenu(menu, position) == wanted) return true;
    }
    return false;
}

bool IsEditBoxFocused() {
    return NativeWindow(GetFocus()).HasClass(WC_EDITW);
}

/// Drawn when the window is made, so that an installation carries these choices from its first start on. Appending
/// rests is a kind of strict formatting, and is drawn only where that is on.
void DrawWindowVariants() {
    for (const Feature feature : {Feature::Dockedkeyboard, Feature::Stemshortcutinfo, Feature::Strictautoformat,
                                  Feature::Midirepitch, Feature::Helpoverlayv2}) {
        IsFeatureOn(feature);
    }
    if (IsFeatureOn(Feature::Strictautoformat)) IsFeatureOn(Feature::Appendrest);
}

}  // namespace

MainScoreWindow::MainScoreWindow() {
    DrawWindowVariants();
}

MainScoreWindow::~MainScoreWindow() {
    DestroyHwnd();
}

ScoreEditorView* MainScoreWindow::ActiveView() const {
    return tabs_ && tabs_->Active() ? &tabs_->Active()->View() : nullptr;
}

EditorHost MainScoreWindow::ScoreHost() {
    return {*this, sound_, *hints_, *windows_, *this};
}

CommandTable::Test MainScoreWindow::HasScore() const {
    return [this] { return ActiveView() != nullptr; };
}

void MainScoreWindow::OnInit() {
    AppFrameWindow::OnInit();
    CreateParts();
    AddJobs(*this);
    HookMessages();
    SetKeyHandler(this);
}

void MainScoreWindow::CreateParts() {
    notices_ = &AddJob<Notices>();
    AddJob<FeatureSearchBox>(*notices_);  // First of those that take keys, because it has the first claim on them.
    hints_ = &AddJob<Hints>(*notices_);
    windows_ = &AddJob<SecondaryWindows>(*notices_, sound_);
    tabs_ = std::make_unique<ScoreTabs>(*this);  // Its scores are given the hints and the windows.
    recentFiles_ = &AddJob<RecentFileList>();
    workspace_ = &AddJob<Workspace>(*tabs_);
    playbackBar_ = &AddJob<PlaybackBar>(sound_);
    workspace_->SetPlaybackBar(*playbackBar_);
    tools_ = &AddJob<ToolSelection>(*notices_, *hints_);

    commands_.Add(Command::Exit, [this] { RequestClose(); });
    commands_.Add(Command::ToggleToolbarCollapsed, [this] {
        Toolbar().ToggleCollapsed();
        UpdateLayout();
    });
    commands_.Add(Command::HideShareIcons, [this] { Toolbar().ShowShareIcons(false); });
    commands_.Add(Command::ShowShareIcons, [this] { Toolbar().ShowShareIcons(true); });
}

void MainScoreWindow::HookMessages() {
    // Whenever the window comes to the user, the score takes the keyboard.
    OnMessage(WM_ACTIVATE, [this](WPARAM state, LPARAM) {
        if (LOWORD(state) != WA_INACTIVE) PostCommand(Command::FocusView);
        return NotHandled;
    });
    // These come at once, not through the queue: a focus command left waiting there would end a tip shown meanwhile.
    for (const UINT message : {WM_SHOWWINDOW, WM_ACTIVATEAPP}) {
        OnMessage(message, [this](WPARAM shownOrActive, LPARAM) {
            if (shownOrActive && !IsInitialising()) commands_.Run(Command::FocusView);
            return NotHandled;
        });
    }
    // The system gives an activated window the keyboard itself, and Wine may do so again afterwards: the score takes
    // it over at once, so that no key pressed in between goes to the frame.
    OnMessage(WM_SETFOCUS, [this](WPARAM, LPARAM) {
        ScoreEditorView* view = ActiveView();
        if (!view || !IsWindowVisible(view->GetWindow())) return NotHandled;
        SetFocus(view->GetWindow());
        return Handled;
    });
    // The main menu is large and mostly closed, so it learns its states only when one of its parts opens.
    OnMessage(WM_INITMENUPOPUP, [this](WPARAM popup, LPARAM) {
        const auto menu = reinterpret_cast<HMENU>(popup);
        if (HoldsSubmenu(GetMenu(), menu)) ApplyCommandStates(menu);
        return NotHandled;
    });
    dropHook_ = OnDropFiles([this](const StringList& paths) {
        for (const WideString& path : paths) documents_->OpenFileByType(path);
        documents_->SaveSession();
    });
}

void MainScoreWindow::OnDestroy() {
    // A crash from here on is reported as one in the frame's teardown.
    SetProgramPhase(ProgramPhase::InterfaceTearDown);
    AppFrameWindow::OnDestroy();
    // A file dropped now would open into a window that is going.
    DragAcceptFiles(Handle(), FALSE);
    dropHook_.Remove();
    SetKeyHandler(nullptr);
    TellJobs(&Job::OnDestroy);
    tearingDown_ = true;
    sound_.Disconnect();
    while (!jobs_.empty()) {
        const std::unique_ptr<Job> last = std::move(jobs_.back());
        jobs_.pop_back();
    }
    tabs_.reset();
}

bool MainScoreWindow::QueryClose() {
    if (ScoreEditorView* view = ActiveView()) view->EndActiveTool();
    return !AskJobs([](Job& job) { return !job.QueryClose(); });
}

void MainScoreWindow::OpenCommandLine(const StringList& arguments) {
    const bool first = std::exchange(startPending_, false);
    const bool hasFiles = arguments.size() > 1;
    if (arguments.size() > 2 && EqualsNoCase(arguments[2], FromMixerOption)) {
        documents_->OpenFromMixer(arguments[1]);
    } else if (hasFiles) {
        for (size_t i = 1; i < arguments.size() && Exists(); ++i) documents_->OpenFileByType(arguments[i]);
        if (IsFeatureOn(Feature::Helpoverlayv2)) setting::HideHelpOverlay.WriteIfChanged(true);
    }
    if (first) documents_->RestoreSession();
    if (hasFiles) documents_->SaveSession();
    if (first) {
        TellJobs(&Job::OnStarted);
        hints_->ShowFirstRunsBanner();
    }
    UpdateControls();
}

void MainScoreWindow::OnCommand(int id, int) {
    const auto command = static_cast<Command>(id);
    // A crash report names the last command that came in from the loop itself; one sent while another runs is
    // named by the phase.
    if (CurrentProgramPhase() == static_cast<int32_t>(ProgramPhase::MessageLoop)) SetLastCommand(id);
    if (IsInitialising() || tearingDown_) return;
    // Any command but the one the window sends itself on activation ends a tip, even one that nothing here takes.
    if (command != Command::FocusView) notices_->HideBannerUnlessHeld();
    if (!commands_.Has(command)) return;
    if (!IsBackgroundCommand(command)) {
        if (ScoreEditorView* view = ActiveView()) view->EndActiveTool();
        TellJobs(&Job::OnCommandStarting, command);
    }
    // A crash while it runs names the command.
    const CommandPhase phase(id);
    commands_.Run(command);
}

void MainScoreWindow::UpdateControls() {
    if (tearingDown_) return;
    UpdateButtons();
    TellJobs(&Job::UpdateControls);
}

void MainScoreWindow::UpdateButtons() {
    TabbedToolbar& toolbar = Toolbar();
    for (const ToolbarButton& button : toolbar.Model().CurrentTab().buttons) {
        if (button.IsLine() || button.hidden) continue;
        const auto command = static_cast<Command>(button.command);
        toolbar.SetButtonDisabled(command, !commands_.IsEnabled(command));
        toolbar.SetButtonChecked(command, commands_.IsChecked(command).value_or(false));
    }
    for (const CaptionButton& button : CaptionButtons()) {
        Caption().EnableButton(button.command, commands_.IsEnabled(static_cast<Command>(int{button.command})));
    }
}

void MainScoreWindow::ApplyCommandStates(HMENU menu) const {
    for (int position = GetMenuItemCount(menu); position-- > 0;) {
        if (const HMENU submenu = GetSubMenu(menu, position)) {
            ApplyCommandStates(submenu);
            continue;
        }
        const auto command = static_cast<Command>(GetMenuItemID(menu, position));
        if (!commands_.Has(command)) continue;
        EnableMenuItem(menu, position, MF_BYPOSITION | (commands_.IsEnabled(command) ? MF_ENABLED : MF_GRAYED));
        if (const std::optional<bool> checked = commands_.IsChecked(command)) {
            CheckMenuItem(menu, position, MF_BYPOSITION | (*checked ? MF_CHECKED : MF_UNCHECKED));
        }
    }
}

void MainScoreWindow::ShowMenu(const PopupMenu& menu) const {
    ApplyCommandStates(menu.Handle());
    TrackMenu(menu);
}

void MainScoreWindow::LayoutWorkArea(const ItemRect& area) {
    if (workspace_ && !tearingDown_) workspace_->Layout(area);
}

ItemRect MainScoreWindow::LayoutBelowScore(ItemRect column) const {
    for (const auto& job : jobs_) column = job->LayoutBelowScore(column);
    return column;
}

// Keys

bool MainScoreWindow::AskJobs(const std::function<bool(Job&)>& takes) const {
    return std::ranges::any_of(jobs_, [&](const auto& job) { return takes(*job); });
}

bool MainScoreWindow::OnKeyDown(KeyCode key) {
    ScoreEditorView* view = ActiveView();
    const bool typing = view && view->IsTypingText();
    // While an editing dialog works on the score, its keys are its own.
    if (textEditing_ || IsEditBoxFocused()) return false;
    // It has had the key already, and what it leaves is not for the score behind it.
    if (Service<Transcriber>().IsInFront()) return false;
    for (const auto& job : jobs_) {
        if (job->OnKeyDown(key)) return true;
        if (job->WantsKey(key)) return false;
    }
    if (view && view->OnKeyDown(key)) return true;
    if (typing) return false;

    const std::optional<CommandId> command = FindShortcutCommand(ShortcutTable(), key);
    // For F1 the system sends a help request of its own.
    if (command && key != VK_F1) SendCommand(*command);
    return command.has_value();
}

bool MainScoreWindow::OnKeyUp(KeyCode key) {
    // What no keyboard takes goes on to the window with the focus, the score's own among them.
    return AskJobs([key](Job& job) { return job.OnKeyUp(key); });
}

bool MainScoreWindow::OnCharacter(wchar_t character) {
    if (GetActiveWindow() != Handle() || IsEditBoxFocused()) return false;
    return AskJobs([character](Job& job) { return job.OnCharacter(character); }) ||
           (ActiveView() && ActiveView()->OnCharacter(character));
}

// EditorFrame

void MainScoreWindow::OnScoreEdited() {
    TellJobs(&Job::OnScoreEdited);
    UpdateControls();
}

void MainScoreWindow::AfterScoreChanged() {
    sound_.StopPlayback();
}

void MainScoreWindow::AfterSetupChanged() {
    windows_->RefreshScoreSetup();
}

void MainScoreWindow::SelectTool(Tool tool, const ToolParameter& parameter) {
    tools_->SelectTool(tool, parameter);
    commands_.Run(Command::FocusView);
}

bool MainScoreWindow::IsRadialMenuOn() const {
    return ShowRadialMenu.Read();
}

bool MainScoreWindow::FormatsNewNotes() const {
    return tools_->formatsNewNotes;
}

}  // namespace varnelo
