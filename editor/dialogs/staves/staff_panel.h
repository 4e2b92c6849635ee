#pragma once

#include "editor/dialogs/form_rows.h"
#include "editor/dialogs/staves/parts_tree.h"
#include "editor/undo/score_editor.h"
#include "vesk/audio/audio_effect.h"

// The groups of controls beside the tree of the voices and staves window.

namespace varnelo {

/// What such a group needs of its window.
class StaffPanelOwner {
public:
    virtual ScoreEditor& Editor() const = 0;
    virtual PartsTreeEntry Selection() const = 0;
    /// Shows the score as it is now.
    virtual void Refresh() = 0;

    /// Executes an action as the result of a dialog, and refreshes.
    void ApplyAction(Action action) {
        Editor().ResetForDialog();
        Editor().ExecuteAction(std::move(action));
        Refresh();
    }

protected:
    ~StaffPanelOwner() = default;
};

/// The row that offers tunings to a tablature staff and drum kits to a percussion staff.
class StaffPresetRow {
public:
    StaffPresetRow(Window& window, StaffPanelOwner& owner) : window_(window), owner_(owner) {}

    void Create(FormRows& form);
    void Show(const PartsTreeEntry& selection);

private:
    bool ShowsTunings() const { return owner_.Selection().IsStaffOfType(StaffType::Tablature); }
    void ShowKits(const Staff* staff) const;
    void ShowTunings(const Staff& staff) const;
    void ChooseKit();
    void ChooseTuning();
    void Edit();
    void ShowMenu();

    Window& window_;
    StaffPanelOwner& owner_;
};

/// Whether the selection is played, and by which General MIDI program or instrument plug-in.
class PlaybackGroup {
public:
    PlaybackGroup(Window& window, StaffPanelOwner& owner) : window_(window), owner_(owner) {}

    void Create(FormRows& form);
    void Show(const PartsTreeEntry& selection);
    void ReloadVstList();
    /// The button that sets up a plug-in has a key of its own.
    bool IsPluginButtonFocused() const;
    /// While a scan picks an instrument for the selection, the panel is left as it is; it is shown afresh once the
    /// scan ends.
    bool IsScanning() const { return scanning_; }

private:
    Score& GetScore() const { return owner_.Editor().GetScore(); }
    ScoreSound& Sound() const { return owner_.Editor().Sound(); }
    EditorWindows& Windows() const { return owner_.Editor().Windows(); }
    bool UsesPlugin() const;
    void ConnectControls();
    void ShowInstrumentMenu();
    void ChooseProgram(int program);
    void SetSoundPlugin(const StaffPlayback& playback);
    void UseVstInstrument();
    void ChooseVstInstrument();
    void UseListedPlugin(int index);
    bool OpenPluginWindow();
    void ScanAndSelect();
    void OpenVstFolderSettings();

    Window& window_;
    StaffPanelOwner& owner_;
    VstiList plugins_;
    int lastVstIndex_ = 0;
    /// While the plug-in window that picks an instrument for the selection is open.
    bool scanning_ = false;
};

}  // namespace varnelo
