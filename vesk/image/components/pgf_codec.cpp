/*
 * Reads and writes PGF pictures through a plug-in library whose functions are looked up by name at
 * run time. Decoding and encoding share one loaded plug-in, wrap the request's source or sink in a
 * PgfStream that the plug-in calls back, and turn its status into a TaskResult. Progress comes
 * back through a callback whose answer carries a cancel request to the plug-in.
 */
#include <algorithm>
#include <mutex>

#include "../codecs/codecs.h"
#include "pgf_stream.h"
#include "vesk/core/dynamic_library.h"
#include "vesk/core/memory.h"
#include "vesk/core/scope.h"
#include "vesk/image/image_components.h"
#include "vesk/image/image_conversion.h"

namespace vesk {
namespace {

// The library must stay the first member, because the pointers below are initialised from it in
// order of declaration. The number after @ is the size of the 32-bit stdcall arguments: Save takes
// nine of four bytes, hence _Save@36.
struct Plugin {
    DynamicLibrary library;
    pgf::Load* load = library.Find<pgf::Load>("_Load@4");
    pgf::GetImageSize* getImageSize = library.Find<pgf::GetImageSize>("_GetImageSize@16");
    pgf::GetImage* getImage = library.Find<pgf::GetImage>("_GetImage@20");
    pgf::Save* save = library.Find<pgf::Save>("_Save@36");
    pgf::Close* close = library.Find<pgf::Close>("_Close@4");

    bool IsComplete() const { return load && getImageSize && getImage && save && close; }
};

/// Once loaded, the plug-in stays for the run. Null when it is absent or lacks an entry point.
const Plugin* LoadImagePlugin(TaskContext& task) {
    static std::mutex mutex;
    static std::optional<Plugin> plugin;
    if (const std::scoped_lock lock(mutex); plugin) return &*plugin;

    const std::optional<WideString> path = EnsureImageComponent(ImageType::Pgf, task);
    if (!path) return nullptr;
    Plugin loaded{DynamicLibrary(*path)};
    if (!loaded.IsComplete()) return nullptr;
    // No lock is held while the component is installed and loaded, so two threads may both get
    // here. The first to store wins; replacing its copy would invalidate the pointer that another
    // caller already holds.
    const std::scoped_lock lock(mutex);
    if (!plugin) plugin = std::move(loaded);
    return &*plugin;
}

bool PluginProgress(double fraction, void* context) {
    TaskContext& task = *static_cast<TaskContext*>(context);
    task.SetProgress(fraction);
    return task.IsCancelled();
}

TaskResult ResultOf(pgf::Status status) {
    if (status == pgf::Status::Done) return TaskResult::Done;
    return status == pgf::Status::Cancelled ? TaskResult::Cancelled : TaskResult::Failed;
}

/// The level that the plug-in gets: 0 keeps every pixel. Nothing for a mode that is not known.
std::optional<int32_t> LevelOf(const PgfSaveOptions& options) {
    if (options.mode == 0) return 0;
    if (options.mode == 1) return static_cast<uint8_t>(options.level);
    return std::nullopt;
}

PixelFormat PluginFormat(bool hasAlpha) {
    return hasAlpha ? PixelFormat::Bgra32 : PixelFormat::Bgr24;
}

}  // namespace

TaskResult DecodePgf(TaskContext& task, DecodeRequest& request) {
    ForwardingTaskContext installing(task, 0, 0.2);
    const Plugin* plugin = LoadImagePlugin(installing);
    PgfStream<ByteSource> stream(request.source);
    void* image = plugin ? plugin->load(&stream) : nullptr;
    if (!image) return TaskResult::Failed;
    // Declared after the stream, so on every return below the image is closed while the stream it
    // was loaded from still exists.
    const ScopeExit close([&] { plugin->close(image); });
    if (task.IsCancelled()) return TaskResult::Cancelled;

    int32_t width = 0;
    int32_t height = 0;
    uint8_t hasAlpha = 0;
    plugin->getImageSize(image, &width, &height, &hasAlpha);
    request.target = RasterImage(PluginFormat(hasAlpha), width, height);
    if (!request.target.IsValid()) return TaskResult::Failed;
    request.sourceBits = PixelFormatBitsPerPixel(request.target.Format());
    ForwardingTaskContext decoding(task, 0.2, 0.8);
    // PluginProgress casts its void pointer back to TaskContext, so it must be given exactly that
    // base pointer, not a ForwardingTaskContext.
    return ResultOf(plugin->getImage(image, request.target.WritableBits(), pgf::StandardLayout, PluginProgress,
                                     static_cast<TaskContext*>(&decoding)));
}

TaskResult EncodePgf(TaskContext& task, const EncodeRequest& request) {
    constexpr uint64_t workingCopies = 8;  // What the plug-in needs, in multiples of the pixels.
    const Plugin* plugin = LoadImagePlugin(task);
    const RasterImage& source = request.image;
    // Only these two hand their alpha over; any other format goes without it.
    const bool alpha = source.Format() == PixelFormat::Bgra32 || source.Format() == PixelFormat::Argb1555;
    const PixelFormat format = PluginFormat(alpha);
    // The estimate counts four bytes a pixel only for pixels that already have them.
    const uint64_t pixelBytes = source.Format() == PixelFormat::Bgra32 ? 4 : 3;
    // The 64-bit factor comes first, so the whole product is worked out in 64 bits. A Bgra32
    // picture of 4000 by 3000 must find 8 * 4000 * 3000 * 4 = 384,000,000 bytes available.
    if (!plugin || workingCopies * source.Width() * source.Height() * pixelBytes > AvailableMemory()) {
        return TaskResult::Failed;
    }
    // The plug-in is told the width but not the stride, so pixels with other row padding are
    // converted even when their format matches.
    const bool fits = source.Format() == format && source.Stride() == RowStride(format, source.Width());
    const RasterImage converted = fits ? RasterImage() : ConvertedImage(source, format);
    const uint8_t* pixels = (fits ? source : converted).Bits();
    if (!pixels) return TaskResult::Failed;

    const std::optional<int32_t> level = LevelOf(request.options.pgf);
    if (!level) return TaskResult::Failed;
    PgfStream<ByteSink> stream(request.sink);
    return ResultOf(plugin->save(&stream, pixels, alpha, pgf::StandardLayout, source.Width(), source.Height(), *level,
                                 PluginProgress, &task));
}

}  // namespace vesk
