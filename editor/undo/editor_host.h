#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "editor/undo/score_sound.h"
#include "editor/vocabulary/tool.h"

namespace varnelo {

class ScoreEditor;
class ScorePages;
struct PdfPaper;

/// Advice that the editor has occasion to give. The host decides whether the user has seen it often enough.
enum class Hint { ChordDisplay, FretNumber, RadialMenu, StemShortcut, UpDownKeys, NoteNames };

enum class OptionsPage { General = 0, Audio = 1, MidiInput = 2, Metronome = 3 };

/// What the editor, its dialogs and its commands ask of the main window. As it stands it does nothing, which is the
/// host of an editor without a window.
class EditorHost : public ScoreSound {
public:
    virtual ~EditorHost() = default;

    static EditorHost& None();

    /// The owner for dialogs and message boxes.
    virtual HWND OwnerWindow() const { return nullptr; }

    // Reports

    /// After every edit, undo and redo: the commands and the open dialogs must follow.
    virtual void OnScoreEdited() {}
    /// The selection, the voice or the zoom changed.
    virtual void UpdateEditCommands() {}
    /// Parts, staves, kits or instruments changed.
    virtual void AfterScoreChanged() {}
    /// A page setting changed.
    virtual void AfterSetupChanged() {}
    /// While text is typed, single keys are no shortcuts.
    virtual void SetTextEditing(bool) {}

    // Commands

    virtual void RunCommand(int /*command*/) {}
    virtual void SelectTool(Tool, const ToolParameter& = {}) {}
    virtual void SelectInputVoice(int /*voice*/) {}
    virtual void ShowHint(Hint) {}
    virtual void ShowTipBanner(const WideString& /*text*/) {}
    virtual void HideTipBanner() {}

    // Options

    virtual bool IsRadialMenuOn() const { return false; }
    /// Whether a bar is spaced anew whenever its rhythm changes.
    virtual bool FormatsNewNotes() const { return false; }

    // Other windows

    /// Answers whether the user confirmed them.
    virtual bool OpenOptions(OptionsPage) { return false; }
    /// Opens the sheet or brings it forward.
    virtual void ShowScoreSetup() {}
    /// Runs the sheet modally over another window, with its corner at a screen point.
    virtual void OpenScoreSetupAt(HWND /*owner*/, POINT /*corner*/) {}

    // Output. Each answers whether it was done, and tells the user itself why not.

    virtual bool CheckDiskSpaceForSave(const WideString& /*path*/, uint64_t /*bytes*/) { return true; }
    /// The same for a score file, which may go elsewhere instead. Answers where to write; empty when the user gave up.
    virtual WideString ChooseSaveTarget(const WideString& path, uint64_t bytes) {
        return CheckDiskSpaceForSave(path, bytes) ? path : WideString();
    }
    // The pages are those of the print preview, which may show less than the view does. The paper and its orientation
    // become the view's choice for printing.
    virtual bool PrintScore(HWND /*owner*/, const ScorePages&, const PdfPaper&) { return false; }
    virtual bool ExportPdf(HWND /*owner*/, const ScorePages&, const PdfPaper&, const WideString& /*path*/) {
        return false;
    }
};

inline EditorHost& EditorHost::None() {
    static EditorHost host;
    return host;
}

}  // namespace varnelo
