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

/// The same, but Done whenever the program ended by itself: the opener judges the output and goes on to its other
/// decoders when there is none. An output of a program that failed or crashed is deleted all the same, so that
/// nothing half written is opened.
[[nodiscard]] TaskResult RunOpenerDecoderProgram(TaskContext& task, const WideString& commandLine,
                                                 const WideString& output);

}  // namespace vesk
