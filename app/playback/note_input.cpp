/*
 * Joins a source of played notes, an open MIDI device or the on-screen keyboard, to the active
 * score. Notes from both meet in OnMidiNote, which stops playback and passes them to the view's
 * step input. A change of source ends in AfterConnectionChange, which updates the status bar,
 * tells the listener and takes the input tempo again. The saved device name is shared state:
 * opening a device writes it, and connecting reads it to choose one.
 */
#include "app/playback/note_input.h"

#include "app/frame/main_score_window.h"
#include "app/playback/keyboard_host.h"
#include "editor/dialogs/options/program_settings.h"
#include "editor/view/score_editor_view.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/date_time.h"
#include "vesk/core/format.h"

namespace varnelo {

using namespace std::chrono_literals;

NoteInput::NoteInput(MainScoreWindow& window, ScoreSound& sound, KeyboardHost& keyboard)
    : window_(window),
      sound_(sound),
      keyboard_(keyboard),
      deviceNotification_([&window](AudioDeviceNotification::Change change) {
          const bool arrived = change == AudioDeviceNotification::Change::Arrived;
          // Sent, so that the command still finds an arrived device's name in the settings.
          window.Run(arrived ? Command::RetryMidiInput : Command::MidiDevicesChanged);
      }) {
    input_.SetListener(this);
    keyboard.onNote = [this](int note, bool down) { OnKeyboardNote(note, down); };
    keyboard.onFormChanged = [this] { OnKeyboardFormChanged(); };

    // A driver needs a while before its devices are listed, or no longer are.
    CommandTable& commands = window.Commands();
    commands.Add(Command::RetryMidiInput, [this] { retryTimer_.StartOnce(3s, [this] { RetryMidiInput(); }); });
    commands.Add(Command::MidiDevicesChanged, [this] { checkTimer_.StartOnce(1s, [this] { CheckMidiInput(); }); });
    // Locking needs an active score, but unlocking works without one.
    commands.Add(Command::TempoLock, [this] { follower_.SetLocked(!follower_.IsLocked() && window_.ActiveView()); })
        .CheckedWhen([this] { return follower_.IsLocked(); });
}

bool NoteInput::IsConnected() const {
    return keyboard_.IsShown() || input_.IsOpen();
}

// The saved name and deviceName_ change only once the device has both opened and started. A
// failure at any step closes the input, so nothing stays open half-way. Among devices of the same
// name the first is taken.
bool NoteInput::OpenMidiInput(const WideString& name) {
    const StringList names = GetMidiInputNames();
    const auto device = std::ranges::find(names, name);
    if (device == names.end() || !input_.Open(static_cast<int>(device - names.begin())) || !input_.Start()) {
        input_.Close();
        return false;
    }
    deviceName_ = name;
    setting::MidiInputDevice.Write(name);
    return true;
}

bool NoteInput::OpenFirstMidiInput() {
    // Stops at the first device that opens, whose name then replaces the saved one.
    return std::ranges::any_of(GetMidiInputNames(), [this](const WideString& name) { return OpenMidiInput(name); });
}

void NoteInput::ConnectMidiInput() {
    // A keyboard on the screen takes the place of a MIDI device, so none is opened while it shows.
    if (!keyboard_.IsShown() && !OpenMidiInput(setting::MidiInputDevice.Read())) OpenFirstMidiInput();
    AfterConnectionChange();
}

void NoteInput::RetryMidiInput() {
    // A newly arrived device does not displace a source that already works.
    if (IsConnected()) return;
    ConnectMidiInput();
    // Unless the metronome starts, which gives the tempo itself.
    if (IsConnected() && !(isMetronomeOn() && window_.ActiveView())) follower_.SetTempos(InputTempo());
}

void NoteInput::CheckMidiInput() {
    if (!IsConnected() || keyboard_.IsFloating()) return;
    const StringList names = GetMidiInputNames();
    if (names.empty()) {
        input_.Close();
        if (ScoreEditorView* view = window_.ActiveView()) {
            view->GetStepInput().ResetMidiStepInput();
            view->GetStepInput().DestroyCaret();
        }
        follower_.ResetUnconnected();
    } else if (std::ranges::find(names, setting::MidiInputDevice.Read()) == names.end() && OpenFirstMidiInput()) {
        follower_.SetTempos(InputTempo());
        follower_.SetLocked(false);
    }
    AfterConnectionChange();
}

// Runs for docking and floating as well as for showing and hiding. The name is saved before
// connecting, because ConnectMidiInput reads it back to find the device.
void NoteInput::OnKeyboardFormChanged() {
    input_.Close();
    keyboardStart_ = MillisecondsNow();
    setting::MidiInputDevice.Write(keyboard_.IsShown() ? ComputerKeyboardName : L"");
    ConnectMidiInput();
}

void NoteInput::OnOptionsChanged() {
    const WideString chosen = setting::MidiInputDevice.Read();
    if (chosen == ComputerKeyboardName) return keyboard_.Show();
    // The same device is still open, so only the tempo can need taking over.
    if (input_.IsOpen() && chosen == deviceName_) return TakeInputTempo();

    // Copied before the keyboard is hidden, since hiding it reconnects the input and can change
    // deviceName_.
    const WideString previous = input_.IsOpen() ? deviceName_ : WideString();
    keyboard_.HideKeyboard();
    // Hiding the keyboard overwrites the saved name, so the user's choice is written again.
    setting::MidiInputDevice.Write(chosen);
    if (!OpenMidiInput(chosen) && !chosen.empty()) {
        ShowInfoMessage(window_,
                        L"Kan het geselecteerde MIDI-invoerapparaat niet openen. Controleer of het apparaat door een "
                        L"andere toepassing wordt gebruikt.",
                        L"Kan MIDI-apparaat niet openen");
        // Going back also saves the previous name again, in place of the choice that failed.
        OpenMidiInput(previous);
    }
    AfterConnectionChange();
}

void NoteInput::AfterConnectionChange() {
    const WideString name = keyboard_.IsShown() ? ComputerKeyboardName : deviceName_;
    const WideString status = IsConnected() ? Format(L"%s: Verbonden", name) : L"Geen MIDI-apparaat geselecteerd";
    window_.StatusBar().SetText(status_part::MidiInput, L"\t" + status);  // The tab centres it.
    if (ScoreEditorView* view = window_.ActiveView(); view && !IsConnected()) view->GetStepInput().DestroyCaret();
    // The callback runs before the tempo is taken, so whatever it changes in the metronome already
    // counts in InputTempo.
    onConnectionChanged();
    TakeInputTempo();
}

// The score that comes to the front is measured from its own tempo, unless the metronome gives one.
void NoteInput::OnTabActivated(ScoreTab*) {
    if (!IsConnected()) return;
    if (!isMetronomeOn()) follower_.SetTempos(InputTempo());
    TakeInputTempo();
}

// The order of the cases matters: a running metronome outranks the lock, and the lock outranks the
// score. The result is in quarter notes per minute: 60 beats a minute, with a beat twice as long
// as a quarter, gives 120. The score must have at least one measure.
double NoteInput::InputTempo() const {
    const ScoreEditorView* view = window_.ActiveView();
    if (!view) return Tempo().bpm;
    if (isMetronomeOn()) return std::clamp(setting::MetronomeTempo.Read(), MinTempo, MaxTempo);
    if (follower_.IsLocked()) return Tempo().bpm;  // A locked input counts at the standard tempo.
    const Tempo tempo = view->GetScore().measures.front().tempo;
    return static_cast<double>(tempo.bpm) * tempo.beat / QuarterTicks;
}

void NoteInput::TakeInputTempo() {
    input_.SetTempo(InputTempo());
    if (ScoreEditorView* view = window_.ActiveView()) view->GetStepInput().ResetMidiStepInput();
}

void NoteInput::OnInputMetronomeStarted() {
    // Unlocked first, because InputTempo looks at the lock when no metronome is on.
    follower_.SetLocked(false);
    TakeInputTempo();
}

void NoteInput::FollowInputTempo(double beatsPerMinute) {
    ScoreEditorView* view = window_.ActiveView();
    if (!view) return;
    // Follow gives a tempo only when the input is to change to it; otherwise the keys that are
    // down are left alone.
    if (const auto locked = follower_.Follow(beatsPerMinute, view->GetScore().measures.front().tempo.beat)) {
        input_.SetTempo(*locked);
        view->GetStepInput().ResetMidiStepInput();
    }
}

void NoteInput::OnMidiInEvent(int, const MidiEvent& event, uint32_t milliseconds) {
    // Other messages, such as controllers, are dropped here and do not stop playback.
    if (event.IsNoteMessage()) OnMidiNote(event, milliseconds);
}

// Gives a key on the screen the same form as a MIDI event. Its time counts from the last change of
// the keyboard's form, in ticks at the current input tempo: 500 ms at 120 is one quarter, so
// TicksPerQuarter ticks.
void NoteInput::OnKeyboardNote(int note, bool down) {
    constexpr int Channel = 1;
    constexpr int Velocity = 100;
    constexpr double MillisecondsPerMinute = 60'000;
    const uint32_t elapsed = MillisecondsNow() - keyboardStart_;
    const int time = RoundDouble(elapsed / MillisecondsPerMinute * InputTempo() * MidiInput::TicksPerQuarter);
    OnMidiNote(MidiEvent::Make(time, down ? MidiMessage::NoteOn : MidiMessage::NoteOff, Channel, note, Velocity),
               elapsed);
}

// Under a dialog or a long task the score is someone else's to change.
void NoteInput::OnMidiNote(const MidiEvent& event, uint32_t milliseconds) {
    ScoreEditorView* view = window_.ActiveView();
    if (!view || !window_.IsEnabled()) return;
    // Releases stop playback too, not just presses, and it has ended before the step input gets
    // the note.
    sound_.StopPlayback();
    view->GetStepInput().OnMidiNote(event, milliseconds);
}

}  // namespace varnelo
