#pragma once

#include "vesk/audio/output_device.h"
#include "vesk/window/common_controls.h"

namespace vesk {

/// Lists the waveOut and the DirectSound devices and selects one; the default device when that one has gone.
void FillOutputDeviceCombo(const ComboBox& combo, const OutputDeviceSetting& current);
OutputDeviceSetting ReadOutputDeviceFromCombo(const ComboBox& combo);

// In both an entry's index is its device id. The first is selected when none has that name.
void FillMidiOutputCombo(const ComboBox& combo, const WideString& currentName = {});
void FillMidiInputCombo(const ComboBox& combo, const WideString& currentName = {});

}  // namespace vesk
