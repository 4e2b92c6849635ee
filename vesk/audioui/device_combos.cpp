#include "vesk/audioui/device_combos.h"

#include "vesk/audio/midi_port.h"

namespace vesk {
namespace {

void FillAndSelect(const ComboBox& combo, const StringList& names, const WideString& current) {
    combo.Fill(names);
    combo.SelectString(current);
}

}  // namespace

void FillOutputDeviceCombo(const ComboBox& combo, const OutputDeviceSetting& current) {
    combo.Fill(ListOutputDevices(OutputDeviceKind::Mme));
    for (const WideString& name : ListOutputDevices(OutputDeviceKind::DirectSound)) combo.AddString(name);
    const bool present = combo.FindString(current.ListEntry()) != NoSelection;
    combo.SelectString(present ? current.ListEntry() : WideString(MakeDefaultOutputDevice().ListEntry()));
}

OutputDeviceSetting ReadOutputDeviceFromCombo(const ComboBox& combo) {
    return ParseOutputDevice(combo.SelectedText());
}

void FillMidiOutputCombo(const ComboBox& combo, const WideString& currentName) {
    FillAndSelect(combo, GetMidiOutputNames(), currentName);
}

void FillMidiInputCombo(const ComboBox& combo, const WideString& currentName) {
    FillAndSelect(combo, GetMidiInputNames(), currentName);
}

}  // namespace vesk
