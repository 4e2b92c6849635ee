#pragma once

#include "vesk/core/byte_stream.h"
#include "vesk/core/task_context.h"

namespace vesk {

/// Whether the source goes on with the gzip signature. Its position is kept.
bool IsGzip(ByteSource& source);

/// Unpacks the rest of the source, one or more whole gzip members, joined, of at most `limit` unpacked bytes.
[[nodiscard]] TaskResult Gunzip(TaskContext& task, ByteSource& source, ByteSink& sink, uint64_t limit);

}  // namespace vesk
