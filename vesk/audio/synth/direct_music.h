#pragma once

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

/// Records the system's software synthesiser playing a MIDI file, which takes as long as the music does. A recording
/// that holds nothing but silence has failed. Whatever the result, the WAV file may exist afterwards.
[[nodiscard]] TaskResult RenderWithDirectMusic(const WideString& midiPath, const WideString& wavPath,
                                               TaskContext& task);

}  // namespace vesk
