#pragma once

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

/// Compresses a block into the zlib format. The output is empty unless the result is Done.
[[nodiscard]] TaskResult DeflateBuffer(ByteBuffer& output, TaskContext& task, ByteSpan input);

}  // namespace vesk
