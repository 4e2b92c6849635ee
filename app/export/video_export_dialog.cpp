/*
 * Asks where and how a score's film is to be written, and turns the answers into export settings
 * and stored preferences. ShowExportVideoDialog runs the dialog over the caller's settings: OnInit
 * fills the controls from the proposed name and the choices stored last time, and OnOK checks the
 * input before it writes anything back. The combo boxes and the stored numbers share list
 * positions, so the order of the arrays is part of what is stored. No film is made here.
 */
#include "app/export/video_export_dialog.h"

#include <shlobj.h>

#include <array>

#include "vesk/controls/file_pickers.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/window/common_controls.h"
#include "vesk/window/dialog.h"

namespace varnelo {
namespace {

// IDOK and IDCANCEL are 1 and 2, so numbers from 101 up cannot clash with them in OnCommand.
enum : int {
    SaveGroupId = 101,
    NameId = 102,
    NameLabelId = 103,
    FolderLabelId = 106,
    FolderId = 107,
    BrowseId = 108,
    FormatId = 109,
    FormatLabelId = 110,
    PropertiesGroupId = 111,
    RateId = 112,
    RateLabelId = 113,
    ResolutionId = 114,
    ResolutionLabelId = 115,
    AspectId = 116,
    AspectLabelId = 117,
    OtherGroupId = 118,
    WatermarkId = 119,
    TimeDisplayId = 120,
};

constexpr wchar_t Section[] = L"ExportVideo";
// New formats belong at the end: one inserted at the front would turn a stored 1 from mkv into
// mp4.
constexpr std::array Formats{L"mp4", L"mkv", L"avi", L"mov", L"wmv"};
constexpr std::array Rates{L"15 fps", L"30 fps", L"60 fps"};
// Paired with Rates by position, so both change together: entry 1 shows "30 fps" and gives 30.0.
constexpr std::array RateValues{15.0, 30.0, 60.0};
constexpr std::array Resolutions{L"Hoog", L"Medium", L"Laag"};
// The position is written straight into the settings' aspect, so it has to follow
// VideoExportSettings::Aspect: "Origineel" is 2, WindowShape.
constexpr std::array Aspects{L"16:9", L"4:3", L"Origineel"};

/// An index outside the list selects the first entry.
template <size_t N>
void Offer(const ComboBox& combo, const std::array<const wchar_t*, N>& entries, int stored) {
    // The sign is tested before the cast, since -1 as a size_t would be huge. With the five
    // formats, a stored 4 selects wmv and a stored 5 falls back to mp4.
    combo.Fill(entries, stored >= 0 && size_t(stored) < N ? stored : 0);
}

class ExportVideoDialog final : public Dialog {
public:
    explicit ExportVideoDialog(VideoExportSettings& settings) : settings_(settings) {}

    void OnInit() override {
        SetText(L"Exporteer naar Video");
        CreateGroupBox(SaveGroupId, L"Bewaar Bestand Als");
        CreateLabel(NameLabelId, L"Bestandsnaam:");
        CreateEdit(NameId, settings_.proposedName);
        CreateLabel(FolderLabelId, L"Exportmap:");
        CreateEdit(FolderId, ReadSettingString(Section, L"OutputFolder", DefaultVideoFolder()));
        CreateButton(BrowseId, L"...");
        CreateLabel(FormatLabelId, L"Videoformaat:");
        Offer(CreateComboBox(FormatId), Formats, ReadSettingInt(Section, L"OutputFormat", 0));
        CreateGroupBox(PropertiesGroupId, L"Bestandseigenschappen");
        CreateLabel(RateLabelId, L"Videoframesnelheid:");
        // Without a stored choice this starts at position 1, 30 fps, while the other lists start
        // at their first entry.
        Offer(CreateComboBox(RateId), Rates, ReadSettingInt(Section, L"FrameRate", 1));
        CreateLabel(ResolutionLabelId, L"Videoresolutie:");
        Offer(CreateComboBox(ResolutionId), Resolutions, ReadSettingInt(Section, L"Resolution", 0));
        CreateLabel(AspectLabelId, L"Breedteverhouding:");
        Offer(CreateComboBox(AspectId), Aspects, ReadSettingInt(Section, L"AspectRatio", 0));
        CreateGroupBox(OtherGroupId, L"Andere");
        CreateCheckBox(WatermarkId, L"Voeg Orvik Software Watermerk toe",
                       ReadSettingBool(Section, L"IncludeWartermark", true));
        CreateCheckBox(TimeDisplayId, L"Voeg tijdstempelvisualisatie toe",
                       ReadSettingBool(Section, L"IncludeTimeVisializer", true));
        CreateButton(IDOK, L"Exporteer Video", BS_DEFPUSHBUTTON);
        CreateButton(IDCANCEL, L"Annuleer");

        WindowLayoutBox& page = Layout();
        LayoutBox& save = page.AddGroup(SaveGroupId);
        // The edit spans three columns because the folder row below fills them with an edit, a gap
        // and the browse button.
        save.AddLabel(NameLabelId).AddColumnGap().AddEdit(NameId, 36).Span(3).AddRowGap();
        save.AddLabel(FolderLabelId)
            .AddColumnGap()
            .AddEdit(FolderId, 30)
            .AddColumnGap()
            .AddButton(BrowseId)
            .AddRowGap();
        save.AddLabel(FormatLabelId).AddColumnGap().AddComboBox(FormatId, 12).Span(3);
        page.AddRowGap();
        LayoutBox& properties = page.AddGroup(PropertiesGroupId);
        properties.AddLabel(RateLabelId).AddColumnGap().AddComboBox(RateId, 12).AddRowGap();
        properties.AddLabel(ResolutionLabelId).AddColumnGap().AddComboBox(ResolutionId, 12).AddRowGap();
        properties.AddLabel(AspectLabelId).AddColumnGap().AddComboBox(AspectId, 12);
        page.AddRowGap();
        page.AddGroup(OtherGroupId).AddCheckBox(WatermarkId).AddRowGap().AddCheckBox(TimeDisplayId);
        FitToLayout();
    }

    void OnCommand(int id, int) override {
        if (id != BrowseId) return;
        // The picker starts from the typed folder, and the field changes only when it reports a
        // choice.
        WideString folder = GetDlgItemString(FolderId);
        if (BrowseForFolder(Handle(), folder, L"Zoek Uitvoermap")) SetDlgItemString(FolderId, folder);
    }

    // Each refusal returns false before settings_ or the stored preferences are touched, so both
    // change only once all checks have passed.
    bool OnOK() override {
        const WideString name = GetDlgItemString(NameId);
        if (name.empty()) {
            FocusDlgItem(NameId);
            ShowBalloonTip(NameId, L"Voer de naam van het videobestand in.");
            return false;
        }
        const WideString folder = GetDlgItemString(FolderId);
        if (folder.empty() || !IsFolderWritable(folder)) {
            ShowInfoMessage(Handle(), L"Ongeldige uitvoermap. Selecteer een map om op te slaan.",
                            L"Varnelo Dovevirorazedozerivid");
            // The rejected folder gives way to the default one, which the next attempt checks
            // again.
            SetDlgItemString(FolderId, DefaultVideoFolder());
            return false;
        }
        // A combo box without a selection reports a negative index; it counts as the first entry,
        // which keeps the array access below in range.
        const int format = std::max(Combo(FormatId).GetSel(), 0);
        // The format reaches the export only through this extension: "Lied" with position 1
        // becomes "Lied.mkv", and the writer is picked from that.
        const WideString path = JoinPath(folder, name + L"." + Formats[size_t(format)]);
        if (FileExists(path) &&
            !AskYesNoWarning(Handle(), Format(L"Bestand \"%s\" bestaat al. Wilt u het overschrijven?", path),
                             L"Bestand bestaat al", L"Overschrijven", L"Annuleer"))
            return false;
        const int rate = std::max(Combo(RateId).GetSel(), 0);
        settings_.outputPath = path;
        settings_.frameRate = RateValues[size_t(rate)];
        settings_.resolution = std::max(Combo(ResolutionId).GetSel(), 0);
        settings_.aspect = std::max(Combo(AspectId).GetSel(), 0);
        settings_.watermark = IsDlgItemChecked(WatermarkId);
        settings_.timeDisplay = IsDlgItemChecked(TimeDisplayId);
        // Section and key names must match those OnInit reads, or the choice is lost the next
        // time. The file name is not stored, as the caller proposes one for each score.
        WriteSettingString(Section, L"OutputFolder", folder);
        WriteSettingInt(Section, L"OutputFormat", format);
        WriteSettingInt(Section, L"FrameRate", rate);
        WriteSettingInt(Section, L"Resolution", settings_.resolution);
        WriteSettingInt(Section, L"AspectRatio", settings_.aspect);
        WriteSettingBool(Section, L"IncludeWartermark", settings_.watermark);
        WriteSettingBool(Section, L"IncludeTimeVisializer", settings_.timeDisplay);
        return true;
    }

private:
    // The caller's own object, not a copy; it has to outlive the dialog.
    VideoExportSettings& settings_;
};

}  // namespace

std::span<const wchar_t* const> VideoExportFormats() {
    // The span points into an array with static lifetime, so callers may keep it.
    return Formats;
}

WideString DefaultVideoFolder() {
    WideString folder = ShellFolder(CSIDL_MYVIDEO);
    return folder.empty() ? ShellFolder(CSIDL_PERSONAL) : folder;
}

bool ShowExportVideoDialog(HWND owner, VideoExportSettings& settings) {
    ExportVideoDialog dialog(settings);
    return dialog.DoModal(owner);
}

}  // namespace varnelo
