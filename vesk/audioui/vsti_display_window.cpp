#include "vesk/audioui/vsti_display_window.h"

#include <shlobj.h>

#include "vesk/audio/plugin_folders.h"
#include "vesk/audio/vst_scan.h"
#include "vesk/audioui/preset_name_dialog.h"
#include "vesk/controls/file_pickers.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/user_setting.h"
#include "vesk/window/menu.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t Title[] = L"Virtuele Instrument Display";
constexpr int MessageId = 4000;
constexpr COLORREF PanelColor = RGB(221, 221, 221);
constexpr UserSetting<WideString> ExportFolder{L"FXPresetsFolder"};
constexpr UserSetting<WideString> ImportFolder{L"VSTPresetImportFolder"};

/// Program files belong to VST effects; an effect of another kind gets a picker without the filter, and one of no kind
/// none at all.
std::optional<FilePicker> PresetPicker(HWND owner, const wchar_t* title, EffectType type) {
    if (type == EffectType::Vst) return FilePicker{owner, title, {{L"Programmabestand (*.fxp)", L"*.fxp"}}, L"fxp"};
    if (type == EffectType::Foreign) return FilePicker{owner, title, {}, L"fxp"};
    return std::nullopt;
}

WideString FolderOrDocuments(const UserSetting<WideString>& setting) {
    const WideString folder = setting.Read();
    return folder.empty() ? ShellFolder(CSIDL_PERSONAL) : folder;
}

}  // namespace

InstrumentSearch ScanForInstruments(HWND owner, const WideString& folders) {
    PluginScan scan;
    const TaskResult result = RunProgressTask(owner, L"VSTi-plug-ins Zoeken", [&](TaskContext& task) {
        for (const WideString& folder : Split(folders, L';')) {
            if (!folder.empty() && ScanPluginFolder(task, folder, scan) != TaskResult::Done)
                return TaskResult::Cancelled;
        }
        return TaskResult::Done;
    });
    SaveVstiList(scan.found);
    return {std::move(scan.found), result != TaskResult::Done};
}

void VstiDisplayWindow::PluginEditorPanel::OnInit() {
    constexpr int Enlargement = 3;
    LOGFONTW description = FontDescription();
    description.lfHeight *= Enlargement;
    description.lfWeight = FW_BOLD;
    font_.reset(CreateFontIndirectW(&description));
    CreateLabel(MessageId, L"", SS_CENTER | SS_CENTERIMAGE).SetFont(font_.get());

    const auto paintGrey = [](WPARAM wParam, LPARAM) {
        const auto dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, PanelColor);
        SetDCBrushColor(dc, PanelColor);
        return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
    };
    OnMessage(WM_CTLCOLORSTATIC, paintGrey);
    OnMessage(WM_CTLCOLORDLG, paintGrey);
}

void VstiDisplayWindow::PluginEditorPanel::LayoutAt(const ItemRect& area) {
    SetDlgItemPos(MessageId, area);
}

void VstiDisplayWindow::PluginEditorPanel::ShowMessage(const WideString& text) {
    SetDlgItemString(MessageId, text);
    ShowDlgItem(MessageId, !text.empty());
}

VstiDisplayWindow::VstiDisplayWindow() : ToolWindow(Title) {}

VstiDisplayWindow::~VstiDisplayWindow() {
    if (host_) host_->CloseEditor();
    DestroyHwnd();
}

bool VstiDisplayWindow::Open(HWND owner, HWND notificationWindow, LPARAM callerValue, const WideString& folders) {
    constexpr CharSize Size{164, 30};
    notificationWindow_ = notificationWindow;
    callerValue_ = callerValue;
    folders_ = folders;
    return ToolWindow::Open(owner, Size, Size);
}

void VstiDisplayWindow::Notify(UINT message, WPARAM wParam) const {
    if (notificationWindow_) SendMessageW(notificationWindow_, message, wParam, callerValue_);
}

void VstiDisplayWindow::CreateControls() {
    panel_.Create(Handle());
    panel_.Show(true);
    CreateComboBox(PluginsId);
    CreateButton(RefreshId, L"Vernieuw");
    CreateButton(ClearId, L"Wis");
    CreateComboBox(PresetsId);
    CreateButton(SavePresetId, L"Bewaar als Nieuwe Preset...");
    CreateButton(DeletePresetId, L"Verwijder Preset");
    CreateButton(AdvancedId, L"Geavanceerde Opties...");
    CreateButton(HelpId, L"Help");

    Layout().Add<WindowLayoutItem>(panel_, LayoutSizing{.horizontalWeight = Stretch, .verticalWeight = Stretch});
    Layout().AddRowGap();
    LayoutBox& rows = Layout().AddGrid();
    const auto addRow = [&](ItemId list, std::initializer_list<ItemId> buttons) {
        rows.AddComboBox(list, 30);
        for (const ItemId id : buttons) rows.AddColumnGap().AddButton(id).Align(CellAlignment::Fill);
    };
    addRow(PluginsId, {RefreshId, ClearId, HelpId});
    rows.AddRowGap();
    addRow(PresetsId, {SavePresetId, DeletePresetId, AdvancedId});
}

void VstiDisplayWindow::OnInit() {
    // The window is known by its name; its caption bar shows the product's name and version.
    SetText(Format(L"%s v %s", ProductName, ProductVersion));
    CreateControls();
    OnComboSelect(PluginsId, [this] {
        const int selected = Combo(PluginsId).GetSel();
        Choose(selected > 0 ? plugins_[selected - 1] : AudioEffect());
    });
    OnComboSelect(PresetsId, [this] { ApplySelectedPreset(); });
    OnClick(ClearId, [this] { Choose({}); });
    OnClick(RefreshId, [this] { Refresh(); });
    OnClick(SavePresetId, [this] { SavePreset(); });
    OnClick(DeletePresetId, [this] { DeletePreset(); });
    OnClick(AdvancedId, [this] { ShowAdvancedMenu(); });
    OnClick(HelpId, [this] { OnHelp(); });
    OnClick(ExportPresetCommand, [this] { ExportPreset(); });
    OnClick(ImportPresetCommand, [this] { ImportPreset(); });
    OnMessage(WM_ACTIVATE, [this](WPARAM state, LPARAM) {
        if (LOWORD(state) == WA_INACTIVE) Notify(LeftMessage);
        return NotHandled;
    });
    // Each change selects the preset that the plug-in now holds; once a run of changes has settled, once more.
    panel_.OnMessage(PluginParameterChangedMessage, [this](WPARAM, LPARAM) {
        changeTimer_.StartOnce(200ms, [this] { SelectCurrentPreset(); });
        SelectCurrentPreset();
        return Handled;
    });
    idleTimer_.StartRepeating(50ms, [this] {
        if (host_ && host_->IsEditorOpen()) host_->EditorIdle();
    });

    plugins_ = LoadVstiList();
    if (plugins_.empty()) refreshTimer_.StartOnce(0ms, [this] { Refresh(); });
    ShowHost(nullptr);
}

void VstiDisplayWindow::OnDestroy() {
    Notify(LeftMessage);
    for (Timer* timer : {&refreshTimer_, &idleTimer_, &changeTimer_}) timer->Stop();
    if (host_) std::exchange(host_, nullptr)->CloseEditor();
    ToolWindow::OnDestroy();
}

void VstiDisplayWindow::OnHelp() {
    Notify(HelpRequestedMessage);
}

void VstiDisplayWindow::LayoutAt(const ItemRect& area) {
    ToolWindow::LayoutAt(area.Inset(DluToPixelsX(dlu::Margin), DluToPixelsY(dlu::Margin)));
}

void VstiDisplayWindow::UpdateControls() {
    EnableDlgItems({PresetsId, AdvancedId}, host_ && (host_->GetProgramCount() > 0 || !userPresets_.empty()));
    EnableDlgItem(SavePresetId, host_ != nullptr);
    EnableDlgItem(DeletePresetId, SelectedUserPreset() != nullptr);
    const bool canClear = Combo(PluginsId).GetSel() > 0;
    const bool clearHadFocus = GetFocus() == Item(ClearId).Handle();
    EnableDlgItem(ClearId, canClear);
    // A disabled button would keep the keys from the window.
    if (!canClear && clearHadFocus) Send(WM_NEXTDLGCTL, 0, FALSE);
}

void VstiDisplayWindow::ShowHost(VstPluginHost* host) {
    if (!Exists()) return;
    if (host && !host->IsUsable()) host = nullptr;
    if (host && host == host_ && shownEffect_ && shownEffect_->Equals(host->GetHolder().Get())) return;
    if (host_ && host_ != host) host_->CloseEditor();
    host_ = host;
    shownEffect_ = host_ ? std::optional(host_->GetHolder().Get()) : std::nullopt;

    // The editor is sized with the panel scrolled home; the user's place in a large editor is kept.
    const POINT previous = panel_.ScrollOffset();
    panel_.ScrollTo({});
    if (host_) {
        if (host_->IsEditorOpen()) {
            host_->EditorIdle();
        } else {
            host_->OpenEditor(panel_.Handle());
        }
        host_->EditorIdle();
    }
    const SIZE size = host_ ? host_->GetEditorSize() : SIZE{};
    panel_.SetContentSize(size);
    if (host_) panel_.ScrollTo(previous);
    panel_.ShowMessage(!host_ ? L"Geen VSTi Geselecteerd" : size.cx == 0 ? L"Deze plug-in heeft geen bewerker" : L"");
    FillPlugins();
    FillPresets();
    SelectCurrentPreset();
}

void VstiDisplayWindow::Refresh() {
    refreshTimer_.Stop();
    if (Exists()) {
        plugins_.clear();
        Combo(PluginsId).Clear();
    }
    InstrumentSearch search = ScanForInstruments(Handle(), folders_);
    if (Exists()) {
        plugins_ = std::move(search.found);
        FillPlugins();
        const bool showsVst = host_ && ShownEffectType() == EffectType::Vst;
        if (showsVst && !FolderListContains(folders_, host_->GetPluginPath())) Choose({});
    }
    // Another list has been stored, whether or not the window is still there to show it.
    if (pendingNotification_ >= 0) Notify(FirstNotificationMessage + pendingNotification_);
}

void VstiDisplayWindow::FillPlugins() {
    const ComboBox list = Combo(PluginsId);
    list.Clear();
    list.SetSel(list.AddString(L"--- Selecteer een VST ---"));
    for (const AudioEffect& plugin : plugins_) {
        const int entry = list.AddString(plugin.name, plugin.displayOrder);
        if (host_ && plugin.Equals(host_->GetHolder().Get())) list.SetSel(entry);
    }
}

void VstiDisplayWindow::Choose(const AudioEffect& effect) {
    if (host_ && effect.Equals(host_->GetHolder().Get())) return;
    const AudioEffect chosen = effect;  // The owner may have the list refilled.
    ShowHost(nullptr);
    if (chosen.type == EffectType::Undefined) {
        Notify(NoInstrumentMessage);
    } else {
        Notify(UseEffectMessage, reinterpret_cast<WPARAM>(&chosen));
    }
}

// The list of presets: a heading and the user's own if there are any, then a heading and the plug-in's programs.
void VstiDisplayWindow::FillPresets() {
    const ComboBox list = Combo(PresetsId);
    list.Clear();
    userPresets_ = host_ ? host_->ListUserPresets() : std::vector<PresetRef>();
    if (!userPresets_.empty()) list.AddString(L"--- Gebruikerspresets ---");
    for (const PresetRef& preset : userPresets_) list.AddString(preset->image.name);
    const int programCount = host_ ? host_->GetProgramCount() : 0;
    if (programCount > 0) list.AddString(L"--- Fabriekspresets ---");
    for (int program = 0; program < programCount; ++program) list.AddString(host_->GetProgramName(program));
    if (list.Count() == 0) list.AddString(host_ ? L"Geen Presets Beschikbaar" : L"--- Geen Presets ---");
    list.SetSel(0);
}

void VstiDisplayWindow::SelectCurrentPreset() {
    if (const std::optional<ProgramImage> current = host_ ? host_->CreatePresetFromCurrent() : std::nullopt) {
        // The entry of exactly that name, case and all.
        const ComboBox list = Combo(PresetsId);
        for (int entry = 0, count = list.Count(); entry < count; ++entry) {
            if (list.GetItemText(entry) == current->name) {
                list.SetSel(entry);
                break;
            }
        }
    }
    UpdateControls();
}

PresetRef VstiDisplayWindow::SelectedUserPreset() const {
    const int selected = Combo(PresetsId).GetSel();
    return selected >= 1 && selected <= std::ssize(userPresets_) ? userPresets_[selected - 1] : nullptr;
}

void VstiDisplayWindow::ApplySelectedPreset() {
    if (!host_) return;
    const int firstProgram = userPresets_.empty() ? 1 : static_cast<int>(userPresets_.size()) + 2;
    const int selected = Combo(PresetsId).GetSel();
    if (const PresetRef preset = SelectedUserPreset()) ApplyPreset(preset->image);
    if (selected >= firstProgram) host_->SetProgram(selected - firstProgram);
    UpdateControls();
}

void VstiDisplayWindow::ApplyPreset(const ProgramImage& image) {
    host_->SetProgram(0);
    host_->ApplyProgramImage(image);
}

void VstiDisplayWindow::SavePreset() {
    const std::optional<WideString> name = AskPresetName(Handle());
    if (!name || !host_) return;
    if (!host_->SaveUserPreset(*name)) ShowErrorMessage(Handle(), L"De preset kon niet worden bewaard.", Title);
    // The new preset is what the plug-in now holds: a change that came in before it must not select another.
    changeTimer_.Stop();
    FillPresets();
    Combo(PresetsId).SelectString(*name);
    UpdateControls();
}

void VstiDisplayWindow::DeletePreset() {
    const bool sure = AskYesNoWarning(
        Handle(), L"Weet u zeker dat u deze preset wilt verwijderen? Deze bewerking kan niet worden herstelt.",
        L"Preset Verwijderen?", L"Ja, verwijder de preset", L"Nee, houd de preset");
    if (!sure || !SelectedUserPreset()) return;
    if (!VstPluginHost::DeleteUserPreset(*SelectedUserPreset())) {
        ShowErrorMessage(Handle(), L"De preset kon niet worden verwijderd. Er is een onbekende fout opgetreden.",
                         L"Preset kon niet worden verwijderd");
    }
    FillPresets();
    UpdateControls();
}

void VstiDisplayWindow::ShowAdvancedMenu() {
    PopupMenu()
        .AppendItem(ExportPresetCommand, L"Exporteer Preset als .fxp-bestand")
        .AppendItem(ImportPresetCommand, L"Importeer .fxp-bestandspreset")
        .TrackAtCursor(Handle());
}

EffectType VstiDisplayWindow::ShownEffectType() const {
    return shownEffect_ ? shownEffect_->type : EffectType::Undefined;
}

void VstiDisplayWindow::ExportPreset() {
    const std::optional<FilePicker> picker = PresetPicker(Handle(), L"Bewaar Preset(s)", ShownEffectType());
    if (!picker) return;
    WideString file;
    WideString folder = FolderOrDocuments(ExportFolder);
    if (!ChooseSaveFile(*picker, file, folder) || !host_) return;
    ExportFolder.Write(folder);
    if (!host_->SaveProgramFile(file)) ShowErrorMessage(Handle(), L"De preset kon niet worden bewaard.", Title);
}

void VstiDisplayWindow::ImportPreset() {
    const std::optional<FilePicker> picker = PresetPicker(Handle(), L"Importeer een Preset", ShownEffectType());
    if (!picker) return;
    WideString file;
    WideString folder = FolderOrDocuments(ImportFolder);
    // Only a VST effect reads program files.
    if (!ChooseOpenFile(*picker, file, folder) || !host_ || ShownEffectType() != EffectType::Vst) return;
    const std::optional<ProgramImage> image = ReadProgramFile(file);
    if (!image || !host_->PresetMatches(*image)) {
        ShowErrorMessage(Handle(),
                         Format(L"Dit presetbestand is geen geldige match voor de plug-in %s", host_->GetName()),
                         L"Bestand Niet Geldig");
        return;
    }
    ApplyPreset(*image);
    ImportFolder.Write(folder);
}

}  // namespace vesk
