#pragma once

#include <windows.h>

#include "editor/undo/editor_host.h"
#include "editor/vocabulary/command.h"
#include "vesk/audio/midi_sequence.h"
#include "vesk/core/task_context.h"
#include "vesk/window/item_rect.h"
#include "vesk/window/keys.h"

namespace varnelo {

class MainScoreWindow;
class ScoreTab;

/// One responsibility of the main window. A job is made once the window exists: its constructor adds its commands to
/// the window's table and its message handlers to the window. It is destroyed with the window, after OnDestroy and
/// before the tabs. For delayed work it keeps a `vesk::Timer`. All jobs hear of everything below, in the order in
/// which they were added.
class Job {
public:
    virtual ~Job() = default;

    // The program

    /// The first command line has been opened and the previous session restored; the message loop is next.
    virtual void OnStarted() {}
    /// The user wants to leave. False keeps the program running.
    virtual bool QueryClose() { return true; }
    /// Windows or an installer is ending the program. No question may be asked.
    virtual void OnEndSession() {}
    virtual void OnDestroy() {}
    virtual void OnOptionsChanged() {}

    // Tabs

    virtual void OnTabDeactivating(ScoreTab&) {}
    /// Null when the last tab has gone.
    virtual void OnTabActivated(ScoreTab*) {}
    /// The tab is about to be destroyed.
    virtual void OnTabClosing(ScoreTab&) {}
    /// A tab was first activated, closed or retitled.
    virtual void OnTabsChanged() {}
    /// After every edit, undo and redo.
    virtual void OnScoreEdited() {}

    // The window

    /// The user has given a command.
    virtual void OnCommandStarting(Command) {}
    /// After every command, edit and change of selection, for what the command table cannot express.
    virtual void UpdateControls() {}
    /// Takes room from the bottom of the column that holds the score, and answers the rest.
    virtual ItemRect LayoutBelowScore(const ItemRect& column) { return column; }
    /// Asked before the score view and the shortcuts. True consumes the key.
    virtual bool OnKeyDown(KeyCode) { return false; }
    virtual bool OnKeyUp(KeyCode) { return false; }
    virtual bool OnCharacter(wchar_t) { return false; }
    /// Keeps a key that OnKeyDown declined away from the score view and the shortcuts.
    virtual bool WantsKey(KeyCode) const { return false; }
};

/// What the rest of the window asks of the job that opens, saves and prints scores, besides the output of a score.
class DocumentService : public ScoreOutput {
public:
    /// Reports its own failure.
    virtual void OpenFileByType(const WideString& path) = 0;
    /// Imports a MIDI file that the mixer program handed over, to be saved back to it.
    virtual void OpenFromMixer(const WideString& path) = 0;
    /// Offers the unsaved scores of the previous run. Called once, after the first command line has been opened.
    virtual void RestoreSession() = 0;
    virtual void SaveSession() = 0;
    /// Saves the score as a score file if it is not one or has changed. False when that did not happen.
    [[nodiscard]] virtual bool EnsureSaved(ScoreTab& tab) = 0;
};

/// What the rest of the window asks of the job that plays, besides what editing asks.
class SoundService : public ScoreSound {
public:
    /// Writes a performance of the whole score as a WAV or MP3 file, which replaces an existing one only when it is
    /// complete. The reason for a failure goes to the task, whose progress is `share` of the whole export's.
    [[nodiscard]] virtual TaskResult RenderAudio(const Score&, const MidiSequence&, const WideString& path,
                                                 TaskContext& task, double share) = 0;
    /// The options sheet is about to open. False keeps it closed.
    virtual bool PrepareForOptions() = 0;
    /// A window of a score's plug-in instrument is open; Escape closes it before anything else that it could close.
    virtual bool IsInstrumentWindowOpen() const = 0;
};

}  // namespace varnelo
