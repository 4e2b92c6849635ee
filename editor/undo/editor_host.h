#pragma once

#include <windows.h>

#include "editor/undo/editor_notices.h"
#include "editor/undo/editor_windows.h"
#include "editor/undo/score_output.h"
#include "editor/undo/score_sound.h"
#include "editor/vocabulary/command.h"
#include "editor/vocabulary/tool.h"

namespace varnelo {

/// The window that holds the editor: it owns the editor's dialogs, hears what the editor did, and runs its commands.
class EditorFrame {
public:
    virtual ~EditorFrame() = default;

    /// The owner for dialogs and message boxes.
    virtual HWND OwnerWindow() const = 0;

    // Reports

    /// After every edit, undo and redo: the commands and the open dialogs must follow.
    virtual void OnScoreEdited() = 0;
    /// The selection, the voice or the zoom changed.
    virtual void UpdateEditCommands() = 0;
    /// Parts, staves, kits or instruments changed.
    virtual void AfterScoreChanged() = 0;
    /// A page setting changed.
    virtual void AfterSetupChanged() = 0;
    /// While text is typed, single keys are no shortcuts.
    virtual void SetTextEditing(bool editing) = 0;

    // Commands

    virtual void RunCommand(Command) = 0;
    virtual void SelectTool(Tool, const ToolParameter& = {}) = 0;

    // Options

    virtual bool IsRadialMenuOn() const = 0;
    /// Whether a bar is spaced anew whenever its rhythm changes.
    virtual bool FormatsNewNotes() const = 0;
};

/// Everything that the editor, its dialogs and its commands ask of the program around them, each from the part that
/// serves it. All of them must outlive every editor that is given them.
struct EditorHost {
    EditorFrame& frame;
    ScoreSound& sound;
    EditorNotices& notices;
    EditorWindows& windows;
    ScoreOutput& output;
};

}  // namespace varnelo
