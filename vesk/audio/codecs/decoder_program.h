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

}  // namespace vesk
