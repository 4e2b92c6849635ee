#pragma once

#include <memory>

#include "vesk/audio/midi_port.h"

namespace vesk {

/// Plays the program's own synthesiser on the default sound card. It does not open without a card or a sound bank.
std::unique_ptr<MidiPort> CreateSoftwareMidiPort(MidiPort::Callbacks callbacks);

}  // namespace vesk
