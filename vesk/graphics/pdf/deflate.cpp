#include "vesk/graphics/deflate.h"

#define ZLIB_CONST
#include <zlib.h>

#include <limits>
#include <memory>
#include <mutex>

#include "vesk/core/components.h"
#include "vesk/core/dynamic_library.h"
#include "vesk/core/memory.h"
#include "vesk/core/scope.h"

namespace vesk {
namespace {

/// A later step is refused only when it cannot be had.
bool GrowTo(ByteBuffer& output, size_t size) {
    try {
        output.reserve(size);
        output.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        ReportAllocationFailure();
        return false;
    }
}

}  // namespace

const DeflateEntryPoints& BuiltInDeflate() {
    static constexpr DeflateEntryPoints entries{.init = deflateInit_, .deflate = deflate, .end = deflateEnd};
    return entries;
}

const DeflateEntryPoints* ComponentDeflate() {
    struct Component {
        DynamicLibrary library;
        DeflateEntryPoints entries;
    };
    static std::mutex lock;
    // Once loaded it stays for the run: the entry points handed out must stay valid.
    static std::unique_ptr<Component> loaded;
    const std::lock_guard held(lock);
    if (loaded) return &loaded->entries;
    const std::optional<WideString> path = GetComponentPath(ZlibComponentId);
    if (!path) return nullptr;
    auto component = std::make_unique<Component>(Component{DynamicLibrary(*path), {}});
    const DynamicLibrary& library = component->library;
    DeflateEntryPoints& entries = component->entries;
    if (!library.ResolveExport("deflateInit_", entries.init) || !library.ResolveExport("deflate", entries.deflate) ||
        !library.ResolveExport("deflateEnd", entries.end)) {
        return nullptr;
    }
    loaded = std::move(component);
    return &loaded->entries;
}

TaskResult DeflateBuffer(ByteBuffer& output, const DeflateEntryPoints* zlib, TaskContext& task, ByteSpan input) {
    constexpr size_t StepSize = size_t{1} << 20;
    if (!zlib || !zlib->init || !zlib->deflate || !zlib->end) return TaskResult::Failed;
    output = {};
    // Twice the first megabyte of output must be free in physical memory before anything is compressed.
    constexpr size_t LeastFreePhysicalMemory = 2 * StepSize;
    if ((AvailablePhysicalMemory() & ~size_t{1}) < LeastFreePhysicalMemory) return TaskResult::Failed;
    if (!GrowTo(output, StepSize)) return TaskResult::Failed;
    const auto fail = [&output](TaskResult result) {
        output = {};
        return result;
    };
    // The whole input is offered at once, so a block larger than zlib counts cannot be compressed in one call.
    if (input.size() > std::numeric_limits<uInt>::max()) return fail(TaskResult::Failed);

    // The oldest library version whose stream layout this code expects; the record is 56 bytes in a 32-bit build.
    constexpr char ExpectedVersion[] = "1.2.8";
    static_assert(sizeof(void*) != 4 || sizeof(z_stream) == 56);
    z_stream stream{};
    if (zlib->init(&stream, Z_BEST_COMPRESSION, ExpectedVersion, sizeof(z_stream)) != Z_OK) {
        return fail(TaskResult::Failed);
    }
    const ScopeExit end([&] { zlib->end(&stream); });

    stream.next_in = input.data();
    stream.avail_in = static_cast<uInt>(input.size());
    for (int status = Z_OK; status != Z_STREAM_END;) {
        if (task.IsCancelled()) return fail(TaskResult::Cancelled);
        // The output grows by a megabyte each time what is written so far fills it.
        const size_t written = stream.total_out;
        if (written >= output.size() && !GrowTo(output, output.size() + StepSize)) {
            return fail(TaskResult::Failed);
        }
        stream.next_out = output.data() + written;
        stream.avail_out = static_cast<uInt>(std::min(output.size() - written, StepSize));
        status = zlib->deflate(&stream, Z_FINISH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return fail(TaskResult::Failed);
    }
    output.resize(stream.total_out);
    return TaskResult::Done;
}

}  // namespace vesk
