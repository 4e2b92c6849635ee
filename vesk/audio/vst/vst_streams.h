#pragma once

#include <memory>

#include "vesk/audio/midi_sequence.h"
#include "vesk/audio/sound_stream.h"
#include "vst_plugin.h"

namespace vesk {

/// Both restart the plug-in, and get the status PluginFailed when it crashes.
SoundStreamRef MakeVstEffectStream(std::shared_ptr<VstPlugin> plugin, const SoundStreamRef& input);
SoundStreamRef MakeVstInstrumentStream(std::shared_ptr<VstPlugin> plugin, const MidiSequence& sequence, int trackIndex);

}  // namespace vesk
