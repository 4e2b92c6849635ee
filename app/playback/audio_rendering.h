#pragma once

#include "app/playback/instrument_rack.h"

namespace varnelo {

/// Renders the performance of a score into a WAV file, each staff on its own instrument. An existing file is replaced
/// only by a complete one. The reason for a failure goes to the task, whose progress is `share` of the whole export's:
/// without instruments writing the MIDI file takes the first half and rendering it the second; beside instruments the
/// MIDI file takes a tenth of the whole export and its rendering the next tenth, and mixing the rest.
/// The mix is written in the format of WAV exports, or for the MP3 encoder in its own input format.
enum class MixFormat { WavExport, Mp3Input };
[[nodiscard]] TaskResult RenderPerformance(const Score& score, MidiSequence performance, InstrumentRack& rack,
                                           const WideString& path, TaskContext& task, double share,
                                           MixFormat mixFormat = MixFormat::WavExport);

}  // namespace varnelo
