#pragma once

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

/// The compression library's stream record.
struct z_stream_s;

namespace vesk {

/// The compressor's entry points. A table that lacks any of them cannot compress.
struct DeflateEntryPoints {
    int (*init)(z_stream_s* stream, int level, const char* version, int streamSize) = nullptr;
    int (*deflate)(z_stream_s* stream, int flush) = nullptr;
    int (*end)(z_stream_s* stream) = nullptr;
};

/// Those of the compression library the program is built with.
const DeflateEntryPoints& BuiltInDeflate();

/// The optional component that PDF files are compressed with.
inline constexpr wchar_t ZlibComponentId[] = L"zlib1v3";
/// Those of the compression component, loaded when first asked for and kept for the run; null while it cannot be
/// loaded, which is asked again the next time.
const DeflateEntryPoints* ComponentDeflate();

/// Compresses a block into the zlib format. The output is empty unless the result is Done.
[[nodiscard]] TaskResult DeflateBuffer(ByteBuffer& output, const DeflateEntryPoints* zlib, TaskContext& task,
                                       ByteSpan input);

}  // namespace vesk
