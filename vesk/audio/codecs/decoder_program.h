#pragma once

#include <string_view>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

struct DecoderProgram {
    /// The heading on the progress window.
    std::wstring_view status;
    std::wstring_view component;
};

/// Runs a decoder program hidden and waits for it. Done only when it ended by itself with exit code 0 and wrote a
/// non-empty output; otherwise the output is deleted. A cancel ends the program.
[[nodiscard]] TaskResult RunDecoderProgram(TaskContext& task, const WideString& commandLine, const WideString& output);

}  // namespace vesk
