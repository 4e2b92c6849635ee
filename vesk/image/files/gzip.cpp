#include "gzip.h"

#include <zlib.h>

#include "vesk/core/scope.h"

namespace vesk {

bool IsGzip(ByteSource& source) {
    const uint64_t start = source.Tell();
    const bool matches = source.ReadBytes(3) == ByteBuffer{0x1F, 0x8B, Z_DEFLATED};
    return source.SeekTo(start) && matches;
}

TaskResult Gunzip(TaskContext& task, ByteSource& source, ByteSink& sink, uint64_t limit) {
    constexpr int gzipWrapper = 16;
    constexpr uInt pieceSize = 65536;
    z_stream stream{};
    if (inflateInit2(&stream, MAX_WBITS + gzipWrapper) != Z_OK) return TaskResult::Failed;
    const ScopeExit end([&] { inflateEnd(&stream); });

    ByteBuffer packed(pieceSize);
    ByteBuffer unpacked(pieceSize);
    for (int status = Z_OK; status != Z_STREAM_END;) {
        if (task.IsCancelled()) return TaskResult::Cancelled;
        if (stream.avail_in == 0) {
            stream.next_in = packed.data();
            stream.avail_in = static_cast<uInt>(source.Read(packed.data(), pieceSize));
        }
        stream.next_out = unpacked.data();
        stream.avail_out = pieceSize;
        status = inflate(&stream, Z_NO_FLUSH);
        const bool sound = (status == Z_OK || status == Z_STREAM_END) && stream.total_out <= limit;
        if (!sound || !sink.Write(unpacked.data(), pieceSize - stream.avail_out)) return TaskResult::Failed;
    }
    return stream.avail_in == 0 && source.Remaining() == 0 ? TaskResult::Done : TaskResult::Failed;
}

}  // namespace vesk
