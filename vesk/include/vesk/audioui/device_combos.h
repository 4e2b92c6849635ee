#pragma once

#include "vesk/audio/output_device.h"
#include "vesk/window/common_controls.h"

namespace vesk {

// An output device is chosen from the waveOut devices, each with its prefix, followed by the DirectSound devices.
void FillMmeDeviceCombo(const ComboBox& combo);
void FillDirectSoundDeviceCombo(const ComboBox& combo);
/// The default device when that one has gone.
void SelectOutputDeviceInCombo(const ComboBox& combo, const OutputDeviceSetting& current);
/// Read as a stored value is read.
OutputDeviceSetting ReadOutputDeviceFromCombo(const ComboBox& combo);

// In both an entry's index is its device id, and the first entry is selected.
void FillMidiOutputCombo(const ComboBox& combo);
void FillMidiInputCombo(const ComboBox& combo);

}  // namespace vesk
