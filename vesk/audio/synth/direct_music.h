#pragma once

#include <optional>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

/// Records the system's software synthesiser playing a MIDI file, which takes as long as the music does. Nothing when
/// the system has no such synthesiser to record. Whatever the result, the WAV file may exist afterwards.
[[nodiscard]] std::optional<TaskResult> RenderWithDirectMusic(const WideString& midiPath, const WideString& wavPath,
                                                              TaskContext& task);

}  // namespace vesk
