#pragma once

#include <cstdint>
#include <string_view>

#include "score/model/score.h"
#include "vesk/core/task_context.h"

namespace varnelo {

enum class MusicXmlFailure : int32_t { Unknown = 0, NoMeasures = 1, NotPartwise = 2, Unloadable = 3 };

struct MusicXmlImportResult {
    TaskResult result = TaskResult::Done;
    /// Counts only when the result is Failed.
    MusicXmlFailure failure = MusicXmlFailure::Unknown;
};

/// Fills a new, empty score from a partwise MusicXML file, or from a ".mxl" archive that holds one, and lays it out.
/// What is not understood is skipped. Unless the result is Done, the score is only fit to be thrown away.
[[nodiscard]] MusicXmlImportResult ImportMusicXml(const WideString& path, Score& score, TaskContext& task);

/// The reason for the user, without a full stop.
std::wstring_view MusicXmlFailureText(MusicXmlFailure failure);

}  // namespace varnelo
