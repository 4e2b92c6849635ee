#include "vesk/graphics/deflate.h"

#define ZLIB_CONST
#include <zlib.h>

#include "vesk/core/memory.h"
#include "vesk/core/scope.h"

namespace vesk {

TaskResult DeflateBuffer(ByteBuffer& output, TaskContext& task, ByteSpan input) {
    constexpr size_t stepSize = size_t{1} << 20;
    output.clear();
    // The first megabyte of output must be to be had before anything is compressed.
    if (!MayAllocate(stepSize)) {
        return TaskResult::Failed;
    }
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) {
        return TaskResult::Failed;
    }
    const ScopeExit end([&] { deflateEnd(&stream); });

    std::array<uint8_t, 16384> piece;
    ByteBuffer compressed;
    for (int status = Z_OK; status != Z_STREAM_END;) {
        if (task.IsCancelled()) {
            return TaskResult::Cancelled;
        }
        if (stream.avail_in == 0) {
            const ByteSpan step = input.first(std::min(input.size(), stepSize));
            input = input.subspan(step.size());
            stream.next_in = step.data();
            stream.avail_in = static_cast<uInt>(step.size());
        }
        stream.next_out = piece.data();
        stream.avail_out = static_cast<uInt>(piece.size());
        status = deflate(&stream, input.empty() ? Z_FINISH : Z_NO_FLUSH);
        if ((status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) || !MayAllocate(compressed.size())) {
            return TaskResult::Failed;
        }
        compressed.insert(compressed.end(), piece.begin(), piece.end() - stream.avail_out);
    }
    output = std::move(compressed);
    return TaskResult::Done;
}

}  // namespace vesk
