/*
 * Builds the options page for MIDI input: an input device, a quantization and, when the
 * split-point feature is on, the pitch at which played notes are divided over the grand staff. The
 * controls are filled from the stored settings, greyed as the choices require, and written back on
 * OK. The page has no fields for the choices; until OK they live in the controls alone. Several
 * lists give meaning to an entry's position, so the order in which they are filled must agree with
 * the code that reads them back.
 */
#include "editor/dialogs/form_rows.h"
#include "editor/dialogs/options/options_pages.h"
#include "editor/dialogs/options/program_settings.h"
#include "score/model/theory/pitch.h"
#include "vesk/audioui/device_combos.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

// CheckRadioButton clears the buttons from the first id it gets to the last, so OneStaffId to
// SplitId and StandardPointId to CustomPointId must stay ascending, with no other button's id
// between them.
enum Control {
    DeviceGroupId = 112,
    DeviceId,
    DeviceLabelId,
    SettingsGroupId = 115,
    QuantizationId,
    QuantizationLabelId,
    OneStaffId = 119,
    SplitId,
    StandardPointId = 123,
    CustomPointId = 126,
    NoteId,
    OctaveId
};

// The setting's fallback, 60, doubles as the standard point. By the sum in SplitPitch that is note
// 0 of octave 4: (4 + 1) * 12 + 0.
constexpr int StandardSplitPitch = setting::MidiInputSplitPitch.fallback;
// Octaves 0 to 9. Pitches 0 to 11 would belong to octave -1, which has no entry.
constexpr int OctaveCount = 10;

class MidiInputOptionsPage final : public OptionsSheetPage {
public:
    MidiInputOptionsPage() : OptionsSheetPage(L"MIDI-invoer", L"midiinputoptions") {}

private:
    void CreateControls() override {
        FormRows form(*this, 48);
        FillDevices(form.Group(DeviceGroupId, L"MIDI-apparaten").Choice(DeviceId, L"Apparaat:", {}, DeviceLabelId));
        FormRows settings = form.Group(SettingsGroupId, L"Instellingen");
        // The DurationCode itself is the index to select, and OnOK stores the index as the code,
        // so these entries must keep the order of the codes.
        settings
            .Choice(QuantizationId, L"Kwantisatie:",
                    {L"Hele Noot", L"Halve Noot", L"Kwartnoot", L"Achtste Noot", L"Zestiende Noot",
                     L"Tweeendertigste Noot", L"Vierenzestigste Noot"},
                    QuantizationLabelId)
            .SetSel(static_cast<int>(ReadMidiInputQuantization()));
        // ShowSplit works on the split controls, so it may run only after they have been created.
        if (IsFeatureOn(Feature::MidiSplitPoint)) {
            CreateSplitControls(settings);
            ShowSplit();
        }
    }

    /// The last entry stands for no device. A stored name is matched as it is written, case and all.
    static void FillDevices(const ComboBox& list) {
        // Counted before the two extra entries are added, so that the search below compares device
        // names only. With two devices they are entries 0 and 1, the computer keyboard is 2 and no
        // device is 3.
        FillMidiInputCombo(list);
        const int devices = list.Count();
        const int keyboard = list.AddString(ComputerKeyboardName);
        const int none = list.AddString(L"Geen");
        const WideString stored = setting::MidiInputDevice.Read();
        // An empty name, or that of a device no longer present, ends at the entry for none. The
        // loop stops at the first match, because `chosen` then differs from `none`.
        int chosen = stored == ComputerKeyboardName ? keyboard : none;
        for (int device = 0; chosen == none && !stored.empty() && device < devices; ++device) {
            if (list.GetItemText(device) == stored) chosen = device;
        }
        list.SetSel(chosen);
    }

    void CreateSplitControls(FormRows& form) {
        const int indent = DluToPixelsX(12);
        AddRadioButton(*this, form.WideRow(), OneStaffId, L"Voeg alle noten toe aan dezelfde notenbalk", true);
        AddRadioButton(*this, form.WideRow(), SplitId, L"Splits noten in de Grote Notenbalk");
        AddRadioButton(*this, form.WideRow().AddHorizontalSpace(indent), StandardPointId, L"Standaard splitspunt (C4)",
                       true);

        LayoutBox& custom = form.WideRow().AddHorizontalSpace(indent);
        AddRadioButton(*this, custom, CustomPointId, L"Aangepast splitspunt");
        // WS_GROUP begins a new group here, so that the arrow keys for the split point buttons do
        // not run on into this list.
        const ComboBox notes = CreateComboBox(NoteId, CBS_DROPDOWNLIST | WS_GROUP);
        // The index of an entry is its pitch class, from which SplitPitch computes.
        for (int note = 0; note < SemitonesPerOctave; ++note) notes.AddString(WideString(PitchClassName(note)));
        const ComboBox octaves = CreateComboBox(OctaveId);
        for (int octave = 0; octave < OctaveCount; ++octave) octaves.AddString(Format(L"%d", octave));
        custom.AddColumnGap().AddComboBox(NoteId, 9, 0).AddColumnGap().AddComboBox(OctaveId, 9, 0);
    }

    void ShowSplit() const {
        CheckRadioButton(Handle(), OneStaffId, SplitId, setting::MidiInputSplit.Read() ? SplitId : OneStaffId);
        const int pitch = setting::MidiInputSplitPitch.Read();
        CheckRadioButton(Handle(), StandardPointId, CustomPointId,
                         pitch == StandardSplitPitch ? StandardPointId : CustomPointId);
        // The lists start at their first entries; a custom point shows its note, and its octave when there is one.
        Combo(NoteId).SetSel(0);
        Combo(OctaveId).SetSel(0);
        if (pitch == StandardSplitPitch) return;
        // The reverse of SplitPitch: 61 gives note 61 % 12 = 1 and octave 61 / 12 - 1 = 4. A pitch
        // below 12 gives octave -1, and the octave list then stays at its first entry.
        Combo(NoteId).SetSel(pitch % SemitonesPerOctave);
        if (const int octave = pitch / SemitonesPerOctave - 1; octave >= 0 && octave < OctaveCount) {
            Combo(OctaveId).SetSel(octave);
        }
    }

    // The split point matters only while notes are split, and the two lists only while the custom
    // point is chosen as well.
    void UpdateControls() override {
        const bool split = IsDlgItemChecked(SplitId);
        EnableDlgItems({StandardPointId, CustomPointId}, split);
        EnableDlgItems({NoteId, OctaveId}, split && IsDlgItemChecked(CustomPointId));
    }

    // Octave 3 with note 2 gives (3 + 1) * 12 + 2 = 50. Empty when the custom point is chosen but
    // one of its lists has no selection.
    std::optional<int> SplitPitch() const {
        if (IsDlgItemChecked(StandardPointId)) return StandardSplitPitch;
        const int note = Combo(NoteId).GetSel();
        const int octave = Combo(OctaveId).GetSel();
        if (note == NoSelection || octave == NoSelection) return std::nullopt;
        return (octave + 1) * SemitonesPerOctave + note;
    }

    bool OnOK() override {
        // Without a selection the stored quantization is left as it was.
        if (const int quantization = Combo(QuantizationId).GetSel(); quantization != NoSelection) {
            setting::MidiInputQuantization.Write(quantization);
        }
        const ComboBox devices = Combo(DeviceId);
        // No device is recognised by its place at the end of the list, not by its text, and is
        // stored as an empty name.
        setting::MidiInputDevice.Write(devices.GetSel() == devices.Count() - 1 ? WideString() : devices.SelectedText());
        const bool split = IsDlgItemChecked(SplitId);
        setting::MidiInputSplit.Write(split);
        // Written only while splitting is on, so turning it off keeps the earlier point for the
        // next time.
        if (split && SplitPitch()) setting::MidiInputSplitPitch.Write(*SplitPitch());
        return true;
    }
};

}  // namespace

std::unique_ptr<OptionsSheetPage> NewMidiInputOptionsPage() {
    return std::make_unique<MidiInputOptionsPage>();
}

}  // namespace varnelo
