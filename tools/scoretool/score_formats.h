#pragma once

#include "score/model/score.h"
#include "tools/scoretool/verbs.h"

// Both choose the format by the file's extension.

namespace varnelo {

[[nodiscard]] VerbError OpenScore(Score& score, const WideString& path);
[[nodiscard]] VerbError ExportScore(Score& score, const WideString& path);

}  // namespace varnelo
