/*
 * Fills combo boxes with sound and MIDI devices and converts between a combo's selected text and
 * an output device setting.
 */
#include "vesk/audioui/device_combos.h"

#include "vesk/audio/midi_port.h"

namespace vesk {
namespace {

void FillAndSelectFirst(const ComboBox& combo, const StringList& names) {
    // An empty list has no entry 0 to select.
    combo.Fill(names, names.empty() ? NoSelection : 0);
}

}  // namespace

void FillMmeDeviceCombo(const ComboBox& combo) {
    for (const WideString& name : ListOutputDevices(OutputDeviceKind::Mme)) combo.AddString(name);
}

void FillDirectSoundDeviceCombo(const ComboBox& combo) {
    for (const WideString& name : ListOutputDevices(OutputDeviceKind::DirectSound)) combo.AddString(name);
}

// A device that is no longer listed falls back to the default device's entry.
void SelectOutputDeviceInCombo(const ComboBox& combo, const OutputDeviceSetting& current) {
    const bool present = combo.FindString(current.ListEntry()) != NoSelection;
    combo.SelectString(present ? current.ListEntry() : WideString(MakeDefaultOutputDevice().ListEntry()));
}

// The entry's text is the only link to the device, so ParseOutputDevice has to understand what
// ListEntry writes.
OutputDeviceSetting ReadOutputDeviceFromCombo(const ComboBox& combo) {
    return ParseOutputDevice(combo.SelectedText());
}

void FillMidiOutputCombo(const ComboBox& combo) {
    FillAndSelectFirst(combo, GetMidiOutputNames());
}

void FillMidiInputCombo(const ComboBox& combo) {
    FillAndSelectFirst(combo, GetMidiInputNames());
}

}  // namespace vesk
