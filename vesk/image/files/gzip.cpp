#include "gzip.h"

#include <cstring>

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
    // Moves what is left of the input to the front of the buffer and tops it up from the source.
    const auto refill = [&] {
        if (stream.avail_in > 0) std::memmove(packed.data(), stream.next_in, stream.avail_in);
        stream.next_in = packed.data();
        stream.avail_in += static_cast<uInt>(source.Read(packed.data() + stream.avail_in, pieceSize - stream.avail_in));
    };
    uint64_t written = 0;
    for (;;) {
        if (task.IsCancelled()) return TaskResult::Cancelled;
        if (stream.avail_in == 0) refill();
        stream.next_out = unpacked.data();
        stream.avail_out = pieceSize;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const uInt produced = pieceSize - stream.avail_out;
        written += produced;
        const bool sound = (status == Z_OK || status == Z_STREAM_END) && written <= limit;
        if (!sound || !sink.Write(unpacked.data(), produced)) return TaskResult::Failed;
        if (status != Z_STREAM_END) continue;
        // A file may hold several members one after another, which unpack to one stream. Bytes after the last member
        // that do not begin another are not part of the file's contents and are passed over, as unpackers do.
        if (stream.avail_in < 2) refill();
        if (stream.avail_in < 2 || stream.next_in[0] != 0x1F || stream.next_in[1] != 0x8B) return TaskResult::Done;
        if (inflateReset(&stream) != Z_OK) return TaskResult::Failed;
    }
}

}  // namespace vesk
