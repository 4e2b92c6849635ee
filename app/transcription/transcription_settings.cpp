/*
 * Shows the transcriber's options as a property sheet with two pages and writes them back to the
 * settings. On each page OnInit creates the controls from the stored values and then arranges the
 * same ids in layout boxes, while OnOK reads the controls again and stores what they show. Between
 * the two the controls themselves hold the edited values, except for the two colours, which the
 * display page keeps in members. No setting is written before OnOK, so a sheet left any other way
 * changes nothing.
 */
#include "app/transcription/transcription_settings.h"

#include <commctrl.h>

#include "score/model/namespace.h"
#include "vesk/audio/output_device.h"
#include "vesk/audioui/device_combos.h"
#include "vesk/audioui/transcriber_settings.h"
#include "vesk/core/help_pages.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/common_controls.h"
#include "vesk/window/property_sheet.h"

namespace varnelo {
namespace {

// An id ties together the creation of a control, its place in the layout and its reading in OnOK.
// Both pages draw on this one list, so a new control on either page needs a number not yet used
// here.
enum : int {
    DeviceLabelId = 101,
    DeviceId = 102,
    SeekGroupId = 104,
    FastForwardId = 105,
    FastForwardLabelId = 106,
    RewindId = 107,
    RewindLabelId = 108,
    UseCddbId = 109,
    FormatWarningId = 110,
    OrientationGroupId = 111,
    HorizontalId = 112,
    VerticalId = 113,
    ShowNotesId = 114,
    ShowWaveId = 115,
    ShowTimeAxisId = 116,
    ShowNoteLinesId = 117,
    HighlightId = 118,
    BackgroundId = 119,
    ForegroundId = 120,
};

constexpr wchar_t HelpPage[] = L"vazidudazodozevo";
/// Stored in milliseconds; the sliders move in tenths of a second.
constexpr int SeekUnit = 100;

// Ties a check box to the setting it edits. OnInit creates and lays out the boxes from the table
// below and OnOK stores them from it, so a new option needs one id and one row and no further
// code.
struct ViewCheckBox {
    ItemId id;
    const wchar_t* text;
    UserSetting<bool> setting;
};

// The order of the rows is the order of the boxes from top to bottom.
constexpr ViewCheckBox ViewCheckBoxes[] = {
    {ShowNotesId, L"Noten tonen op het toetsenbord", transcriber::ShowNoteNames},
    {ShowWaveId, L"Toon golfvenster", transcriber::ShowWave},
    {ShowTimeAxisId, L"Toon tijdas", transcriber::ShowTimeAxis},
    {ShowNoteLinesId, L"Toon nootlijnen", transcriber::ShowNoteLines},
    {HighlightId, L"Markeer noot", transcriber::HighlightNote},
};

class GeneralPage final : public PropertyPage {
public:
    void OnInit() override {
        CreateLabel(DeviceLabelId, L"Geluidsuitvoerapparaat:");
        const ComboBox devices = CreateComboBox(DeviceId, CBS_DROPDOWNLIST | WS_VSCROLL);
        FillDirectSoundDeviceCombo(devices);
        FillMmeDeviceCombo(devices);
        // The selection comes after both fills, since the stored device may be an entry of either
        // list.
        SelectOutputDeviceInCombo(devices, ReadOutputDeviceSetting(sections::Settings, transcriber::OutputDeviceValue));
        CreateGroupBox(SeekGroupId, L"Zoek Snelheid");
        CreateLabel(FastForwardLabelId, L"Doorspoelsnelheid:");
        CreateSeekSlider(FastForwardId, transcriber::FastForwardStep.Read());
        CreateLabel(RewindLabelId, L"Terugspoelsnelheid:");
        CreateSeekSlider(RewindId, transcriber::RewindStep.Read());
        CreateCheckBox(UseCddbId, L"Gebruik de CD-database voor het opzoeken van CD-nummers",
                       transcriber::UseCdDatabase.Read());
        CreateCheckBox(FormatWarningId, L"Toon formaat waarschuwing", transcriber::ShowFormatWarning.Read());

        WindowLayoutBox& page = Layout();
        page.AddLabel(DeviceLabelId).AddColumnGap().AddComboBox(DeviceId, 40).AddRowGap();
        LayoutBox& seek = page.AddGroup(SeekGroupId);
        // The device row above has three columns: label, gap and combo box. The group and the
        // check boxes span all three; without that they would be held to the label's column.
        page.Span(3);
        seek.AddLabel(FastForwardLabelId)
            .AddColumnGap()
            .AddControlWith(FastForwardId, DluToPixelsX(120), DluToPixelsY(16), 1, 0)
            .AddRowGap();
        seek.AddLabel(RewindLabelId).AddColumnGap().AddControlWith(RewindId, DluToPixelsX(120), DluToPixelsY(16), 1, 0);
        page.AddRowGap();
        page.AddCheckBox(UseCddbId).Span(3).AddRowGap();
        page.AddCheckBox(FormatWarningId).Span(3);
        // A page gets its size before its controls exist.
        UpdateLayout();
        PlaceSheet();
    }

    bool OnOK() override {
        // Slider positions go back to milliseconds: position 5 is stored as 5 * 100 = 500. The
        // results of the writes are dropped, so the page returns true even when a setting could
        // not be stored.
        static_cast<void>(transcriber::RewindStep.Write(Slider(RewindId).GetPos() * SeekUnit));
        static_cast<void>(transcriber::FastForwardStep.Write(Slider(FastForwardId).GetPos() * SeekUnit));
        static_cast<void>(transcriber::UseCdDatabase.Write(IsDlgItemChecked(UseCddbId)));
        static_cast<void>(WriteOutputDeviceSetting(ReadOutputDeviceFromCombo(Combo(DeviceId)), sections::Settings,
                                                   transcriber::OutputDeviceValue));
        static_cast<void>(transcriber::ShowFormatWarning.Write(IsDlgItemChecked(FormatWarningId)));
        return true;
    }

    void OnHelp() override { static_cast<void>(OpenHelpTopic(HelpPage)); }

private:
    /// The sheet stands just inside the top-left corner of the window that opened it.
    void PlaceSheet() const {
        constexpr int InsetDlu = 2;
        const NativeWindow sheet = Parent();
        // A property sheet is a top-level window, so the window that opened it is its owner, not
        // its parent. Without an owner the sheet stays where it is.
        const NativeWindow owner = GetWindow(sheet, GW_OWNER);
        if (!owner) return;
        const ItemRect corner = owner.ScreenRect();
        // The inset is converted with the owner's dialog units, because it is measured from the
        // owner's corner. The zero width and height are ignored under SWP_NOSIZE.
        SetWindowPos(sheet, nullptr, corner.x + owner.DluToPixelsX(InsetDlu), corner.y + owner.DluToPixelsY(InsetDlu),
                     0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Positions 1 to 10 stand for 100 to 1000 ms. The division drops the rest: a stored 250 gives
    // position 2, and OK then stores 200.
    void CreateSeekSlider(ItemId id, int milliseconds) const {
        const Trackbar bar = CreateTrackbar(id, TBS_AUTOTICKS | TBS_HORZ);
        bar.SetRange(1, 10);
        bar.Send(TBM_SETTICFREQ, 50);
        bar.SetPos(milliseconds / SeekUnit);
    }
};

class DisplayPage final : public PropertyPage {
public:
    void OnInit() override {
        CreateGroupBox(OrientationGroupId, L"Oriëntatie");
        // WS_GROUP opens a group that the second button joins by not having the style, so the
        // arrow keys move between the two.
        CreateRadioButton(HorizontalId, L"Horizontaal", WS_GROUP | WS_TABSTOP);
        CreateRadioButton(VerticalId, L"Verticaal");
        // A stored value that is neither checks neither.
        const int orientation = transcriber::Orientation.Read();
        CheckDlgItem(HorizontalId, orientation == 0);
        CheckDlgItem(VerticalId, orientation == 1);
        for (const ViewCheckBox& box : ViewCheckBoxes) CreateCheckBox(box.id, box.text, box.setting.Read());
        background_ = static_cast<COLORREF>(transcriber::Background.Read());
        foreground_ = static_cast<COLORREF>(transcriber::Foreground.Read());
        CreateButton(BackgroundId, L"Stel Achtergrondkleur in...");
        CreateButton(ForegroundId, L"Stel Voorgrondkleur in...");
        // The chooser works on the member alone. The colour reaches the settings in OnOK, so
        // choosing one and then cancelling the sheet leaves the stored colour as it was.
        OnClick(BackgroundId, [this] { static_cast<void>(ChooseColour(background_, Handle())); });
        OnClick(ForegroundId, [this] { static_cast<void>(ChooseColour(foreground_, Handle())); });

        WindowLayoutBox& page = Layout();
        page.AddGroup(OrientationGroupId).AddCheckBox(HorizontalId).AddColumnGap().AddCheckBox(VerticalId).AddStretch();
        page.AddRowGap();
        // The check boxes, and beside them the colours, so that all fits the page's height.
        LayoutBox& rest = page.AddBox();
        LayoutBox& checks = rest.AddColumnBox();
        for (const ViewCheckBox& box : ViewCheckBoxes) checks.AddCheckBox(box.id).AddRowGap();
        rest.AddColumnGap().AddColumnGap();
        rest.AddColumnBox().AddButton(BackgroundId).AddRowGap().AddButton(ForegroundId);
        rest.AddStretch();
        UpdateLayout();
    }

    bool OnOK() override {
        // Only the horizontal button is asked: checked stores 0, anything else stores 1.
        static_cast<void>(transcriber::Orientation.Write(IsDlgItemChecked(HorizontalId) ? 0 : 1));
        for (const ViewCheckBox& box : ViewCheckBoxes) static_cast<void>(box.setting.Write(IsDlgItemChecked(box.id)));
        static_cast<void>(transcriber::Background.Write(static_cast<int>(background_)));
        static_cast<void>(transcriber::Foreground.Write(static_cast<int>(foreground_)));
        return true;
    }

    void OnHelp() override { static_cast<void>(OpenHelpTopic(HelpPage)); }

private:
    COLORREF background_ = RGB(0, 0, 0);
    COLORREF foreground_ = RGB(255, 255, 255);
};

}  // namespace

// The pages are declared before the sheet and are therefore destroyed after it, so they exist for
// as long as the sheet does.
bool ShowTranscriptionSettings(HWND owner) {
    GeneralPage general;
    DisplayPage display;
    TabbedSheet sheet;
    sheet.Add(general, L"Algemeen", {344, 106});
    sheet.Add(display, L"Weergave", {344, 121});
    return sheet.Run(owner, L"Opties");
}

}  // namespace varnelo
