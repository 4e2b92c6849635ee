/*
 * Keeps two editing windows and the options in step with the main window. The voices window is
 * modeless and owned through voices_, while the setup sheet lives on the stack of OpenScoreSetup
 * and setup_ points at it only during its run. Commands open or close them. After that the job
 * notifications do the work: a tab change hands both windows the new view, or closes them when no
 * tab is left, an edit refreshes the voices tree, and destruction of the main window closes both.
 */
#include "app/frame/secondary_windows.h"

#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "app/frame/score_tabs.h"
#include "editor/dialogs/options/program_options.h"
#include "editor/dialogs/setup/score_setup_dialog.h"
#include "editor/dialogs/staves/voices_and_staves_dialog.h"
#include "editor/view/score_area.h"
#include "vesk/core/scope.h"

namespace varnelo {

SecondaryWindows::SecondaryWindows(MainScoreWindow& window, Notices& notices, SoundService& sound)
    : window_(window), notices_(notices), sound_(sound) {
    CommandTable& commands = window.Commands();
    const auto toggleVoices = [this] { IsVoicesWindowOpen() ? CloseVoicesWindow() : ShowVoicesWindow(); };
    commands.Add({Command::VoicesAndStaves, Command::PlaybackInstrumentMenuItem}, toggleVoices)
        .EnabledWhen(window.HasScore());
    // Unlike the commands above, this one only shows the window and never closes it. It does not
    // ask for a score either, so without one ShowVoicesWindow answers with its callout.
    commands.Add(Command::PlaybackInstrument, [this] { ShowVoicesWindow(); }).EnabledWhen([this] {
        return !sound_.IsPlaying();
    });
    // The same command opens the sheet and closes it again.
    commands
        .Add({Command::ScoreSetup, Command::ScoreSetupMenuItem},
             [this] { setup_ ? setup_->Cancel() : OpenScoreSetup(window_); })
        .EnabledWhen(window.HasScore());
    commands.Add(Command::Options, [this] { OpenOptions(OptionsPage::General); });
    commands.Add(Command::MidiInputOptions, [this] { OpenOptions(OptionsPage::MidiInput); });
    commands.Add(Command::MetronomeOptions, [this] { OpenOptions(OptionsPage::Metronome); });
}

SecondaryWindows::~SecondaryWindows() = default;

// voices_ can still hold a dialog whose window is already gone, so both conditions count.
bool SecondaryWindows::IsVoicesWindowOpen() const {
    return voices_ && voices_->Exists();
}

bool SecondaryWindows::IsVoicesWindowActive() const {
    return IsVoicesWindowOpen() && GetActiveWindow() == voices_->Handle();
}

void SecondaryWindows::ShowVoicesWindow() {
    ScoreEditorView* view = window_.ActiveView();
    // Whatever the page, the hint points at the score page's new-score button.
    if (!view) return notices_.ShowNoScoreCallout<ToolbarPage::Score>(L"Stel Stemmen in");
    // A leftover dialog without a window is disposed of before a new one is made; a window that
    // still exists is simply shown again.
    if (!IsVoicesWindowOpen()) {
        CloseVoicesWindow();
        voices_ = VoicesAndStavesDialog::Make(*view);
    }
    voices_->ShowModelessDialog(window_);
}

void SecondaryWindows::OnDestroy() {
    CloseVoicesWindow();
    // A sheet still running would outlive the score it edits.
    if (setup_) setup_->Cancel();
}

void SecondaryWindows::CloseVoicesWindow() {
    if (!voices_) return;
    voices_->Cancel();
    // The request may come from inside one of the window's own handlers.
    window_.DeferDelete(std::move(voices_));
}

void SecondaryWindows::ReloadInstrumentList() {
    if (IsVoicesWindowOpen()) voices_->ReloadVstList();
}

void SecondaryWindows::OpenScoreSetup(HWND owner, std::optional<POINT> corner) {
    ScoreEditorView* view = window_.ActiveView();
    if (!view) return notices_.ShowNoScoreNotice(L"Instellingen");
    // The main window goes on handling commands while a sheet runs, so a second request can arrive
    // here; it must not start a nested sheet.
    if (setup_) return;
    ScoreSetupDialog sheet(*view);
    // Declared after the sheet and so destroyed before it: setup_ never points at a sheet that has
    // been destroyed.
    const ScopedValue running(setup_, &sheet);
    sheet.Run(owner, corner);
}

void SecondaryWindows::RefreshScoreSetup() {
    if (setup_) setup_->RefreshActivePage();
}

// With no sheet this opens one and returns only when it has run. Otherwise it brings back the
// running sheet, which may be hidden.
void SecondaryWindows::ShowScoreSetup() {
    if (!setup_) return OpenScoreSetup(window_.Handle());
    if (!setup_->IsVisible()) setup_->Show(true);
    SetActiveWindow(setup_->Handle());
}

bool SecondaryWindows::OpenOptions(OptionsPage page) {
    // That closes the instrument plug-in window too.
    if (!sound_.PrepareForOptions() || !ShowProgramOptions(window_, page)) return false;
    // Reached only when the sound job agreed and the options dialog answered true, so a refusal or
    // a cancelled dialog leaves the view and the jobs untouched.
    if (ScoreEditorView* view = window_.ActiveView()) view->ReadSettings();
    window_.TellJobs(&Job::OnOptionsChanged);
    return true;
}

void SecondaryWindows::OnTabActivated(ScoreTab* tab) {
    if (!tab) {
        CloseVoicesWindow();
        if (setup_) setup_->Cancel();
        return;
    }
    if (voices_) voices_->SetEditor(tab->View());
    if (setup_) setup_->SetDocument(tab->View());
}

void SecondaryWindows::OnScoreEdited() {
    if (voices_) voices_->RefreshTree();
}

// True means the key is used up. The sheet is tried first; the voices window closes on Escape only
// when it is active and does not want that key for itself.
bool SecondaryWindows::OnKeyDown(KeyCode key) {
    if (key != VK_ESCAPE) return false;
    // The sheet runs from the main window's loop, so its Escape would otherwise reach the score behind it.
    if (setup_ && setup_->IsVisible() && GetActiveWindow() == setup_->Handle()) {
        setup_->Cancel();
        return true;
    }
    if (!IsVoicesWindowActive() || WantsKey(key)) return false;
    CloseVoicesWindow();
    return true;
}

bool SecondaryWindows::WantsKey(KeyCode key) const {
    return IsVoicesWindowActive() && voices_->WantsKey(VirtualKey(key));
}

}  // namespace varnelo
