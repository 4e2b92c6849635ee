#pragma once

#include <memory>

#include "editor/undo/score_editor.h"
#include "vesk/window/dialog.h"

namespace varnelo {

/// Commands that the window answers without a control of its own: a menu, at the mouse pointer, of the kinds of
/// staff that a new voice can start with, or that the selected voice can be given.
enum class VoicesAndStavesCommand : int { AddVoiceMenu = 10050, AddStaffMenu = 10060 };

/// The modeless window in which parts and staves are added, ordered, named and set up. Every change is an undo step
/// at once. Open it with ShowModelessDialog and close it with Cancel; Exists tells whether it is open.
class VoicesAndStavesDialog : public Dialog {
public:
    static std::unique_ptr<VoicesAndStavesDialog> Make(ScoreEditor& editor);

    /// Another score has become the active one. Call this, or close the window, before an editor is destroyed.
    virtual void SetEditor(ScoreEditor& editor) = 0;
    /// Call after every edit, undo and redo. Does nothing while the window is closed.
    virtual void RefreshTree() = 0;
    /// The set of known instrument plug-ins has changed.
    virtual void ReloadVstList() = 0;
    /// While it is the active window, such a key is no shortcut of the main window.
    virtual bool WantsKey(UINT virtualKey) const = 0;
};

}  // namespace varnelo
