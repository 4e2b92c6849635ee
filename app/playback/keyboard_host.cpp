/*
 * Shows the on-screen piano docked under the score, floating, or not at all; the form decides
 * which keyboard gets the computer keys. Commands change the form through SwitchTo, which closes
 * the old form, opens the new one, lays out the window and then reports the change through
 * onFormChanged. Notes from either keyboard leave through the one onNote.
 */
#include "app/playback/keyboard_host.h"

#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "editor/view/score_editor_view.h"

namespace varnelo {
namespace {

using namespace std::chrono_literals;

constexpr auto FocusWatchPeriod = 3s;

/// Posted, because the command may destroy the keyboard that asks for it.
std::function<void()> Posting(MainScoreWindow& window, Command command) {
    return [&window, command] { window.PostCommand(command); };
}

}  // namespace

KeyboardHost::KeyboardHost(MainScoreWindow& window, Notices& notices)
    : window_(window),
      notices_(notices),
      docked_({.onNote = [this](int note, bool down, uint32_t) { onNote(note, down); },
               .onUndock = Posting(window, Command::FloatKeyboard),
               .onClose = Posting(window, Command::CloseKeyboard),
               .onLayoutChanged = [&window](vesk::KeyboardPart, bool) { window.UpdateLayout(); }},
              PianoRange),
      floating_([this](int note, bool down, uint32_t) { onNote(note, down); },
                IsFeatureOn(Feature::Dockedkeyboard) ? Posting(window, Command::DockKeyboard) : nullptr,
                [this] {
                    // SwitchTo sets the form to hidden before it closes the floating window, so
                    // this returns early then. Past this line the window was closed by other
                    // means, and the change has to be reported here.
                    if (form_ != Form::Floating) return;
                    form_ = Form::Hidden;
                    onFormChanged();
                },
                PianoRange) {
    CommandTable& commands = window.Commands();
    commands.Add(Command::ToggleKeyboard, [this] { ToggleKeyboard(); }).EnabledWhen(window.HasScore());
    commands.Add(Command::KeyboardMenu, [this] { ShowKeyboardMenu(); }).EnabledWhen(window.HasScore());
    commands.Add(Command::DockKeyboard, [this] { SwitchTo(Form::Docked); });
    commands.Add(Command::FloatKeyboard, [this] { SwitchTo(Form::Floating); });
    commands.Add(Command::CloseKeyboard, [this] { HideKeyboard(); });

    // The releases of keys that are down go to whatever the user turns to.
    const auto releaseKeys = [this](WPARAM state, LPARAM) {
        // IsShown comes first because Keyboard is null while hidden. The message is passed on, so
        // other handlers see it too.
        if (LOWORD(state) == WA_INACTIVE && IsShown()) Keyboard()->Keys().ReleaseComputerKeys();
        return NotHandled;
    };
    window.OnMessage(WM_ACTIVATEAPP, releaseKeys);

    // The docked form waits, hidden, under the score; should it fail now, docking tries again.
    if (docked_.Create(window)) docked_.Show(false);
}

void KeyboardHost::Show() {
    if (!IsShown()) SwitchTo(IsFeatureOn(Feature::Dockedkeyboard) ? Form::Docked : Form::Floating);
}

void KeyboardHost::ToggleKeyboard() {
    if (!window_.ActiveView()) return notices_.ShowNoScoreNotice(L"Piano");
    IsShown() ? HideKeyboard() : Show();
}

void KeyboardHost::ShowKeyboardMenu() {
    if (!window_.ActiveView()) return;
    PopupMenu()
        .AppendItem(Command::DockKeyboard, L"Koppelen", {.checked = form_ == Form::Docked})
        .AppendItem(Command::FloatKeyboard, L"Float", {.checked = form_ == Form::Floating})
        .AppendSeparator()
        .AppendItem(Command::CloseKeyboard, L"Sluit", {.enabled = IsShown()})
        .TrackAtCursor(window_);
}

void KeyboardHost::SwitchTo(Form form) {
    // Hiding needs no score, so the keyboard can still go after the last one has closed.
    if (form != Form::Hidden && !window_.ActiveView()) return;
    // Docking the docked keyboard again starts its input anew; a floating one stays as it is.
    if (form == form_) {
        if (form == Form::Docked) onFormChanged();
        return;
    }
    // Must come before the form changes, since Keyboard picks the window by it.
    if (IsShown()) Keyboard()->Keys().ReleaseComputerKeys();
    // Hidden until the new window exists: if opening fails, the keyboard stays hidden, and that
    // counts as a change when one was shown before.
    const Form previous = std::exchange(form_, Form::Hidden);
    if (previous == Form::Floating) floating_.Close();

    // The docked window is reused and created only when missing. For the hidden form this is
    // false, and nothing is opened.
    const bool exists = form == Form::Docked ? docked_.Exists() || docked_.Create(window_)
                                             : form == Form::Floating && floating_.Open(window_);
    if (exists) form_ = form;
    docked_.Show(form_ == Form::Docked);
    window_.UpdateLayout();
    if (form_ == Form::Floating) {
        focusWatch_.StartRepeating(FocusWatchPeriod, [this] { WatchFocus(); });
    } else {
        focusWatch_.Stop();
    }
    // Last, so that whoever listens finds the form, the layout and the focus watch settled.
    if (form_ != previous) onFormChanged();
}

void KeyboardHost::WatchFocus() {
    // The floating window's own closing leaves the timer running, so it is stopped here at the
    // next tick.
    if (form_ != Form::Floating) return focusWatch_.Stop();
    ScoreEditorView* view = window_.ActiveView();
    if (!view) return HideKeyboard();
    // Repeated at every tick for as long as a window other than the floating keyboard is active.
    if (GetActiveWindow() != floating_.Handle()) view->GetStepInput().ResetMidiStepInput();
}

PianoKeyboard* KeyboardHost::Keyboard() {
    if (!IsShown()) return nullptr;
    return form_ == Form::Docked ? &docked_.Keyboard() : &floating_.Keyboard();
}

// Takes the keyboard's strip off the bottom and returns what is left for the score. With y 100,
// height 500 and a keyboard of 120, the keyboard lands at 480 and the score keeps 380. In a column
// lower than the keyboard, the keyboard gets all of it and the score a height of 0.
ItemRect KeyboardHost::LayoutBelowScore(const ItemRect& column) {
    const bool shown = form_ == Form::Docked && window_.ActiveView();
    docked_.Show(shown);
    if (!shown) return column;
    const int height = std::min(docked_.HeightFor(column.width), column.height);
    docked_.Move({column.x, column.Bottom() - height, column.width, height});
    return {column.x, column.y, column.width, column.height - height};
}

// True means that the key is used up; false leaves it to the rest of the program.
bool KeyboardHost::OnKeyDown(KeyCode key) {
    if (!IsShown()) return false;
    if (form_ == Form::Docked) {
        // Whatever window is in front; only text being typed into the score keeps the keys from it.
        const ScoreEditorView* view = window_.ActiveView();
        return docked_.IsVisible() && !(view && view->IsTypingText()) && Keyboard()->HandleKeyDown(key);
    }
    // The floating keyboard is in front whether or not a score is open.
    if (GetActiveWindow() != floating_) return false;
    if (key != VK_ESCAPE) return Keyboard()->HandleKeyDown(key);
    // Escape does not close the keyboard while an instrument window is open.
    if (window_.Sound().IsInstrumentWindowOpen()) return false;
    HideKeyboard();
    return true;
}

// Typing text does not hold back a release as it does a press, so a docked key that went down
// before the typing began can still come up.
bool KeyboardHost::OnKeyUp(KeyCode key) {
    if (form_ == Form::Floating && GetActiveWindow() != floating_) return false;
    return IsShown() && Keyboard()->HandleKeyUp(key);
}

}  // namespace varnelo
