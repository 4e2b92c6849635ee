/*
 * Builds the options page for the sound output, the MIDI output and the folders searched for VST
 * instruments. The controls are filled from the stored settings, and while the page is open the
 * list view itself holds the folder list: adding and removing work on its rows, and Folders
 * rebuilds the list from them when it is needed. OnOK writes everything back, but refuses to close
 * while a ticked folder does not exist.
 */
#include "editor/dialogs/form_rows.h"
#include "editor/dialogs/options/options_pages.h"
#include "editor/dialogs/options/plugin_folder_list.h"
#include "editor/dialogs/options/program_settings.h"
#include "vesk/audioui/device_combos.h"
#include "vesk/controls/file_pickers.h"
#include "vesk/controls/labels.h"
#include "vesk/controls/list_columns.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/shell.h"

namespace varnelo {
namespace {

enum Control {
    DeviceGroupId = 101,
    DeviceId,
    DeviceLabelId,
    MidiDeviceId,
    MidiDeviceLabelId,
    FolderGroupId = 106,
    FoldersId,
    AddId = 109,
    RemoveId,
    LinkId
};

// The check box's column is narrow: with the padding each column gets, the two share the list's width as 6 to 63.
constexpr ListColumn FolderColumns[] = {{L"Toevoegen", 2, LVCFMT_CENTER, true}, {L"Pad", 40, LVCFMT_LEFT, true}};
// Column 0 carries the check box with an empty text, so AppendFolder has to put the path second.
constexpr int PathColumn = 1;

class AudioOptionsPage final : public OptionsSheetPage {
public:
    AudioOptionsPage() : OptionsSheetPage(L"Audio", L"audio") {}

private:
    void CreateControls() override {
        FormRows form(*this);
        FormRows devices = form.Group(DeviceGroupId, L"Geluidsafspeelapparaat");
        const ComboBox deviceCombo = devices.Choice(DeviceId, L"Apparaat:", {}, DeviceLabelId);
        // Both kinds of device go into the same combo box, and have to be there before the stored
        // one can be selected.
        FillMmeDeviceCombo(deviceCombo);
        FillDirectSoundDeviceCombo(deviceCombo);
        SelectOutputDeviceInCombo(deviceCombo, ReadOutputDeviceSetting());
        const ComboBox midiCombo = devices.Choice(MidiDeviceId, L"MIDI-afspeelapparaat:", {}, MidiDeviceLabelId);
        FillMidiOutputCombo(midiCombo);
        SelectStoredMidiDevice(midiCombo);
        CreateFolderGroup(form.Group(FolderGroupId, L"VSTi-pluginmappen:"));
        // Comes after CreateFolderGroup, which makes the list and its columns.
        for (const PluginFolder& folder : LoadPluginFolderList()) AppendFolder(folder);
    }

    /// The name is matched as it is stored, case and all; the first device stays chosen when none has it.
    static void SelectStoredMidiDevice(const ComboBox& combo) {
        // An empty setting skips the search altogether. When two devices share a name, the first
        // one is chosen.
        const WideString stored = setting::MidiOutputDevice.Read();
        for (int device = 0, count = combo.Count(); !stored.empty() && device < count; ++device) {
            if (combo.GetItemText(device) == stored) return combo.SetSel(device);
        }
    }

    void CreateFolderGroup(FormRows group) {
        const ListView list = CreateListView(FoldersId, LVS_REPORT | LVS_SHOWSELALWAYS);
        // The check state that AppendFolder sets and Folders reads depends on LVS_EX_CHECKBOXES.
        list.AddListStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
        SetExplorerTheme(list);
        ListViewAddColumns(list, FolderColumns);
        group.WideRow().AddArea(FoldersId, {30, 5});
        OnListSelect(FoldersId, [] {});

        LayoutBox& buttons = group.WideRow();
        AddPushButton(*this, buttons, AddId, L"Voeg map toe...");
        AddPushButton(*this, buttons.AddColumnGap(), RemoveId, L"Verwijder map");
        buttons.AddStretch();
        OnClick(AddId, [this] { AddFolder(); });
        OnClick(RemoveId, [this] { RemoveSelectedFolders(); });

        CreateLabel(LinkId, L"Klik hier voor een lijst met aanbevolen gratis VST-plug-ins.");
        HyperlinkControl(*this, LinkId);
        group.WideRow().AddLabel(LinkId).AddStretch();
        OnClick(LinkId, [this] { OpenPluginAdvice(); });
    }

    // Removing needs a selection, so the button is grey while no row is selected.
    void UpdateControls() override { EnableDlgItem(RemoveId, List(FoldersId).FirstSelected() != NoSelection); }

    bool OnOK() override {
        // Written before the folders are checked, so the chosen output device is kept even when
        // the page is then refused.
        WriteOutputDeviceSetting(ReadOutputDeviceFromCombo(Combo(DeviceId)));
        if (SelectMissingFolders()) {
            ShowPageBalloon(FoldersId,
                            L"Sommige VSTi-plug-in-mappen die u hebt opgegeven, bestaan niet. Ze worden automatisch "
                            L"voor u geselecteerd om ze gemakkelijk te verwijderen of uit te schakelen.",
                            {});
            return false;
        }
        SavePluginFolderList(Folders());
        // With nothing selected the stored name stays. Otherwise the text shown in the combo box
        // is stored, which is what SelectStoredMidiDevice compares with the next time.
        if (const ComboBox midi = Combo(MidiDeviceId); midi.GetSel() != NoSelection) {
            setting::MidiOutputDevice.WriteIfChanged(midi.SelectedText());
        }
        return true;
    }

    // Element i comes from row i. SelectMissingFolders relies on this when it uses an index into
    // the result as a row number.
    std::vector<PluginFolder> Folders() const {
        const ListView list = List(FoldersId);
        std::vector<PluginFolder> folders;
        for (int row = 0; row < list.GetCount(); ++row) {
            folders.push_back({list.GetItemText(row, PathColumn), ListView_GetCheckState(list, row) != 0});
        }
        return folders;
    }

    void AppendFolder(const PluginFolder& folder) const {
        const ListView list = List(FoldersId);
        const int row = list.AppendRow({WideString(), folder.path});
        // The check state belongs to an existing row, so it is set after the row has been
        // appended.
        ListView_SetCheckState(list, row, folder.enabled);
    }

    void AddFolder() {
        WideString path;
        if (!BrowseForFolder(Sheet(), path, L"Ga naar de Map:")) return;
        // Case is ignored: with "C:\VST" in the list, "c:\vst" is refused with a balloon. Unticked
        // folders count as well, since Folders returns them too.
        if (std::ranges::any_of(Folders(),
                                [&](const PluginFolder& folder) { return EqualsNoCase(folder.path, path); })) {
            return ShowBalloonTip(FoldersId, Format(L"De map: \"%s\" staat al in de lijst.", path), {}, TTI_ERROR);
        }
        // Just the path is given; `enabled` takes the default of PluginFolder.
        AppendFolder({path});
    }

    // Deleting a row moves up those below it, so the loop asks for the first selected row afresh
    // each time. With rows 1 and 3 selected, row 1 goes first and the old row 3 is then found as
    // row 2. Without a selection nothing happens.
    void RemoveSelectedFolders() const {
        const ListView list = List(FoldersId);
        while (list.FirstSelected() != NoSelection) list.DeleteItem(list.FirstSelected());
    }

    /// Answers whether there are any. The user's own selection stays while there are none.
    bool SelectMissingFolders() const {
        const ListView list = List(FoldersId);
        const std::vector<PluginFolder> folders = Folders();
        bool any = false;
        for (int row = 0; row < std::ssize(folders); ++row) {
            // An unticked folder may be missing, so unticking it is as good as removing it for
            // getting past OnOK.
            if (!folders[row].enabled || FolderExists(folders[row].path)) continue;
            // Clears the user's selection at the first missing folder; later ones are added to the
            // new selection. If ticked folders 0 and 2 are missing, exactly those two rows end up
            // selected.
            if (!any) list.SelectOnly(NoSelection);
            any = true;
            ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
        }
        return any;
    }

    void OpenPluginAdvice() const {
        // The message below appears both when no web host is set and when the shell fails to open
        // the page.
        if (!Hosts().web.empty() && OpenWithShell(Format(L"https://%s/free-vst-plugins.html", Hosts().web))) return;
        ShowInfoMessage(Sheet(), L"De webpagina met aanbevolen plug-ins is niet beschikbaar.", ProductName);
    }
};

}  // namespace

std::unique_ptr<OptionsSheetPage> NewAudioOptionsPage() {
    return std::make_unique<AudioOptionsPage>();
}

}  // namespace varnelo
