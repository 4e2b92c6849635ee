/*
 * Shows whether the selection sounds through a MIDI program or a VST instrument, and turns the
 * user's choices into changes of the score. Show fills the controls from the first staff of the
 * selection; handlers that change the score have the owner refresh afterwards. The plug-in list in
 * memory and the combo box share their indexes, and lastVstIndex_ remembers which plug-in the VST
 * radio button returns to. When no plug-ins are known, the combo box holds one entry that asks for
 * a scan instead. A scan may change both the list and the score, so scanning_ marks the time it
 * takes.
 */
#include "editor/dialogs/staves/part_commands.h"
#include "editor/dialogs/staves/staff_panel.h"
#include "editor/undo/actions/staff_actions.h"
#include "pictures/setup.h"
#include "score/model/instruments/general_midi.h"
#include "vesk/audio/plugin_folders.h"
#include "vesk/controls/buttons.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/scope.h"
#include "vesk/window/menu.h"
#include "vesk/window/subclass.h"

namespace varnelo {
namespace {

enum Control {
    GroupId = 10010,
    PlayedId = 10082,
    MidiId = 10011,
    VstId = 10014,
    ProgramId = 10006,
    ProgramMenuCommand = 10083,
    PluginId = 10015,
    SetUpPluginId = 10012,
    FoldersId = 10016,
    // One command for each program of the instrument menu: the first plus the program's number.
    FirstProgramCommand = 13000
};

}  // namespace

void PlaybackGroup::Create(FormRows& form) {
    FormRows group = form.Group(GroupId, L"Afspeelinstellingen");
    group.CheckBox(PlayedId, L"Schakel Afspelen in");

    // The radio buttons are made one after the other, so that they form a group.
    window_.CreateRadioButton(MidiId, L"MIDI-instrument:", WS_GROUP | WS_TABSTOP);
    window_.CreateRadioButton(VstId, L"VST-instrument:");
    window_.CreateButton(ProgramId, WideString(ProgramName(0)), BS_PUSHBUTTON | DropArrowStyle);
    MakeDropButton(window_, ProgramId, ProgramMenuCommand);
    window_.CreateComboBox(PluginId);

    LayoutBox& grid = group.WideRow().AddGrid();
    grid.AddCheckBox(MidiId).AddColumnGap().AddEdit(ProgramId, 28).AddRowGap();
    grid.AddCheckBox(VstId).AddColumnGap().AddComboBox(PluginId, 28);

    LayoutBox& buttons = group.WideRow().AddStretch();
    AddPictureButton(window_, buttons, SetUpPluginId, picture::SetUpPlugin, L"Stel een VSTi in (F5)");
    AddPictureButton(window_, buttons.AddColumnGap(), FoldersId, picture::PluginFolders, L"VSTi-plugin-instellingen");
    group.WideRow().AddSpacer({.horizontalWeight = Stretch, .verticalWeight = Stretch});

    // After all controls are made, since the plug-in button must exist to be subclassed.
    ConnectControls();
    ReloadVstList();
}

void PlaybackGroup::ConnectControls() {
    window_.OnClick(PlayedId, [this] {
        // Playing is set for a single staff; Show disables the box when a whole part is selected.
        const Staff* staff = owner_.Selection().staff;
        if (!staff) return;
        owner_.ApplyAction(NewSetStaffPlaybackAction(GetScore(), staff->index, window_.IsDlgItemChecked(PlayedId)));
    });
    // A radio button also reports a click when it merely gets the focus.
    window_.OnClick(MidiId, [this] {
        // The button already shows the new choice while UsesPlugin still reads the old one from
        // the score. Only when the two differ has the user switched.
        if (window_.IsDlgItemChecked(MidiId) && UsesPlugin()) SetSoundPlugin({});
    });
    window_.OnClick(VstId, [this] {
        if (window_.IsDlgItemChecked(VstId) && !UsesPlugin()) UseVstInstrument();
    });
    // The button and its drop arrow open the same menu.
    for (const Control id : {ProgramId, ProgramMenuCommand}) window_.OnClick(id, [this] { ShowInstrumentMenu(); });
    for (int program = 0; program < ProgramCount; ++program) {
        // Program 40 gets command 13040. No other command of this window may fall in the range
        // from 13000 up to the last program.
        window_.OnClick(FirstProgramCommand + program, [this, program] { ChooseProgram(program); });
    }
    window_.OnComboSelect(PluginId, [this] { ChooseVstInstrument(); });
    window_.OnClick(SetUpPluginId, [this] { OpenPluginWindow(); });
    window_.OnClick(FoldersId, [this] { OpenVstFolderSettings(); });
    SubclassControl(window_.Item(SetUpPluginId), [this](const SubclassMessage& message) {
        // Posted as a command, so that the key takes the same way as a click on the button, once
        // the key message has been dealt with.
        if (message.id == WM_KEYDOWN && message.wParam == VK_F5) window_.PostCommand(SetUpPluginId);
        return message.Forward();
    });
}

bool PlaybackGroup::IsPluginButtonFocused() const {
    return window_.Item(SetUpPluginId).HasFocus();
}

// The first staff speaks for the whole part, even when its other staves sound differently.
bool PlaybackGroup::UsesPlugin() const {
    const Staff* staff = owner_.Selection().FirstStaff();
    return staff && staff->playback.UsesPlugin();
}

void PlaybackGroup::Show(const PartsTreeEntry& selection) {
    const Staff* staff = selection.FirstStaff();
    // Asks the owner's selection and not the parameter. The caller must pass that same selection,
    // because staff is used below without a test when this is true.
    const bool plugin = UsesPlugin();
    window_.CheckDlgItem(PlayedId, staff && staff->played);
    window_.SetDlgItemString(ProgramId, WideString(ProgramName(staff ? staff->program : 0)));
    window_.CheckDlgItem(MidiId, !plugin);
    window_.CheckDlgItem(VstId, plugin);
    if (plugin) {
        const auto listed = std::ranges::find_if(plugins_, [&](const AudioEffect& effect) {
            // Paths are compared without case, as Windows file names are.
            return EqualsNoCase(effect.pluginPath, staff->playback.pluginPath);
        });
        const bool known = listed != plugins_.end();
        if (known) lastVstIndex_ = static_cast<int>(listed - plugins_.begin());
        // A plug-in missing from the list leaves the combo box without a choice, and lastVstIndex_
        // at the one before.
        window_.Combo(PluginId).SetSel(known ? lastVstIndex_ : NoSelection);
    }

    // A drum staff cannot change between the two kinds of instrument, but the one it plays through can be chosen.
    const bool melodic = staff && !selection.IsStaffOfType(StaffType::Percussion);
    window_.EnableDlgItem(PlayedId, selection.staff != nullptr);
    window_.EnableDlgItems({MidiId, VstId}, melodic);
    window_.EnableDlgItem(ProgramId, !plugin);
    window_.EnableDlgItems({PluginId, SetUpPluginId, FoldersId}, plugin);
}

void PlaybackGroup::ReloadVstList() {
    plugins_ = LoadVstiList();
    // A list that has shrunk from 5 to 3 entries turns index 4 into 0. For an empty list, 0 is the
    // entry that asks for a scan, so the index fits either way.
    if (lastVstIndex_ >= std::ssize(plugins_)) lastVstIndex_ = 0;
    const ComboBox list = window_.Combo(PluginId);
    list.Clear();
    // The data tells a plug-in from the entry that asks for a scan.
    for (const AudioEffect& plugin : plugins_) list.AddString(plugin.name, 1);
    if (plugins_.empty()) list.AddString(L"Scannen naar VSTi", 0);
    list.SetSel(lastVstIndex_);
}

void PlaybackGroup::ShowInstrumentMenu() {
    const Staff* staff = owner_.Selection().FirstStaff();
    PopupMenu menu;
    for (int family = 0; family < ProgramFamilyCount; ++family) {
        PopupMenu programs;
        // With eight programs to a family, family 2 runs from 16 up to and including 23.
        for (int program = family * ProgramsPerFamily; program < (family + 1) * ProgramsPerFamily; ++program) {
            programs.AppendItem(FirstProgramCommand + program, WideString(ProgramName(program)),
                                {.checked = staff && staff->program == program});
        }
        menu.AppendSubmenu(WideString(ProgramFamilyName(family)), std::move(programs));
    }
    menu.TrackAtCursor(window_.Handle());
}

void PlaybackGroup::ChooseProgram(int program) {
    const PartsTreeEntry selection = owner_.Selection();
    if (!selection.part) return;
    // The notes sound in the new program only from the next start.
    Sound().StopPlayback();
    const auto setProgram = [&](Staff* staff) { return NewSetInstrumentAction(GetScore(), *staff, program); };
    // For a part, the compound action sets every staff in one undo step.
    owner_.ApplyAction(selection.staff ? setProgram(selection.staff)
                                       : NewCompoundAction(L"Stel Steminstrument in", selection.Staves(), setProgram));
}

void PlaybackGroup::SetSoundPlugin(const StaffPlayback& playback) {
    owner_.Editor().ResetForDialog();
    // The namespace is needed: the bare name would find this member function instead of the
    // command that stops playback and executes the action.
    varnelo::SetSoundPlugin(owner_.Editor(), owner_.Selection().Staves(), playback);
    owner_.Refresh();
}

void PlaybackGroup::UseVstInstrument() {
    if (plugins_.empty() && Sound().EnsureInstrumentPlugins()) ScanAndSelect();
    // The radio button asked for an instrument: one that the scan found is taken, also when its window was closed
    // before the user chose.
    if (!plugins_.empty()) return UseListedPlugin(lastVstIndex_);
    // The score has not changed, so refreshing sets the radio buttons back to MIDI.
    owner_.Refresh();
    ShowInfoMessage(owner_.Editor().Frame().OwnerWindow(),
                    L"Er zijn geen VSTi-plug-ins gevonden. Gebruik standaard-MIDI.", L"Geen VSTi-plug-ins");
    // Takes the window out of the topmost ones without moving, sizing or activating it.
    SetWindowPos(window_.Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void PlaybackGroup::ChooseVstInstrument() {
    if (plugins_.empty()) {
        // A second choice of the scan entry must not start another scan while one is running.
        if (!scanning_) ScanAndSelect();
        return;
    }
    const int index = window_.Combo(PluginId).GetSel();
    if (index != NoSelection) {
        UseListedPlugin(index);
    } else if (UsesPlugin()) {
        SetSoundPlugin({});
    }
}

void PlaybackGroup::UseListedPlugin(int index) {
    lastVstIndex_ = index;
    const AudioEffect& plugin = plugins_[index];
    // Choosing the present plug-in again must not drop its settings.
    const auto hasIt = [&](const Staff* staff) { return EqualsNoCase(staff->playback.pluginPath, plugin.pluginPath); };
    // One staff that differs is enough to set all staves of the selection. Without any staves the
    // test holds, and nothing is done.
    if (!std::ranges::all_of(owner_.Selection().Staves(), hasIt)) SetSoundPlugin({plugin.pluginPath, plugin.name});
}

bool PlaybackGroup::OpenPluginWindow() {
    const std::vector<Staff*> staves = owner_.Selection().Staves();
    const bool completed = !staves.empty() && Sound().OpenVstInstrumentWindow(owner_.Editor(), staves);
    // Done even when the window was cancelled or did not open, and before the refresh, so that
    // Show looks the plug-in up in the new list.
    ReloadVstList();
    owner_.Refresh();
    return completed;
}

void PlaybackGroup::ScanAndSelect() {
    {
        // The inner block ends the scan before the last refresh; with scanning_ still set, the
        // panel would be left as it is.
        const ScopedValue scanning(scanning_, true);
        if (OpenPluginWindow()) {
            if (!plugins_.empty()) UseListedPlugin(lastVstIndex_);
            Sound().CloseVstInstrumentWindows(GetScore());
        }
    }
    // The panel stood still meanwhile, whatever the scan and the choice changed.
    owner_.Refresh();
}

void PlaybackGroup::OpenVstFolderSettings() {
    const WideString before = ReadStoredPluginFolders();
    // The folders are compared with those from before the options were opened, so that closing
    // that window without changing them starts no scan.
    if (Windows().OpenOptions(OptionsPage::Audio) && ReadStoredPluginFolders() != before) ScanAndSelect();
}

}  // namespace varnelo
