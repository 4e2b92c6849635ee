#pragma once

#include "app/playback/instrument_rack.h"

namespace varnelo {

/// Renders the performance of a score into a WAV file, each staff on its own instrument. An existing file is replaced
/// only by a complete one. The reason for a failure goes to the task.
[[nodiscard]] TaskResult RenderPerformance(const Score& score, MidiSequence performance, InstrumentRack& rack,
                                           const WideString& path, TaskContext& task);

}  // namespace varnelo
