// Stands in for the PGF plug-in. Its files are not PGF: they hold a marker, the rows, and a trailer with the size, laid
// out so that reading and writing them takes every operation of the stream.
#include "vesk/image/components/pgf_plugin.h"

#include <cstddef>

using namespace vesk::pgf;

namespace {

constexpr Status Failure{1};

struct Trailer {
    int32_t width;
    int32_t height;
    int32_t hasAlpha;
    int32_t level;

    int32_t Stride() const { return (width * (hasAlpha ? 4 : 3) + 3) / 4 * 4; }
};

struct Image {
    Stream* stream;
    Trailer trailer;
};

/// The position of the trailer, patched in at the end.
using Marker = uint64_t;

bool Transfer(Stream* stream, decltype(StreamOperations::read) operation, const void* bytes, int32_t count) {
    int32_t moved = count;
    operation(stream, &moved, const_cast<void*>(bytes));
    return moved == count;
}

Status TransferRows(Stream* stream, decltype(StreamOperations::read) operation, const uint8_t* pixels,
                    const Trailer& trailer, ProgressCallback progress, void* context) {
    for (ptrdiff_t y = 0; y < trailer.height; ++y) {
        if (!Transfer(stream, operation, pixels + y * trailer.Stride(), trailer.Stride())) return Failure;
        if (progress(static_cast<double>(y + 1) / trailer.height, context)) return Status::Cancelled;
    }
    return Status::Done;
}

}  // namespace

// The declarations check the definitions against the interface.
extern "C" {
vesk::pgf::Load PluginLoad;
vesk::pgf::GetImageSize PluginGetImageSize;
vesk::pgf::GetImage PluginGetImage;
vesk::pgf::Save PluginSave;
vesk::pgf::Close PluginClose;
}

void* __stdcall PluginLoad(Stream* source) {
    const StreamOperations& operations = *source->operations;
    Marker marker = 0;
    Trailer trailer{};
    if (!operations.isValid(source) || !Transfer(source, operations.read, &marker, sizeof marker)) return nullptr;
    operations.setPosition(source, SeekMode::FromEnd, sizeof trailer);
    if (operations.getPosition(source) != marker || !Transfer(source, operations.read, &trailer, sizeof trailer)) {
        return nullptr;
    }
    operations.setPosition(source, SeekMode::FromCurrent,
                           static_cast<int64_t>(sizeof marker - marker - sizeof trailer));
    return new Image{source, trailer};
}

void __stdcall PluginGetImageSize(void* handle, int32_t* width, int32_t* height, uint8_t* hasAlpha) {
    const Trailer& trailer = static_cast<Image*>(handle)->trailer;
    *width = trailer.width;
    *height = trailer.height;
    *hasAlpha = trailer.hasAlpha != 0;
}

Status __stdcall PluginGetImage(void* handle, uint8_t* pixels, int32_t, ProgressCallback progress, void* context) {
    const Image& image = *static_cast<Image*>(handle);
    return TransferRows(image.stream, image.stream->operations->read, pixels, image.trailer, progress, context);
}

Status __stdcall PluginSave(Stream* sink, const uint8_t* pixels, int32_t hasAlpha, int32_t, int32_t width,
                            int32_t height, int32_t level, ProgressCallback progress, void* context) {
    const StreamOperations& operations = *sink->operations;
    const Trailer trailer{width, height, hasAlpha, level};
    Marker marker = 0;
    Transfer(sink, operations.write, &marker, sizeof marker);
    const Status status = TransferRows(sink, operations.write, pixels, trailer, progress, context);
    marker = operations.getPosition(sink);
    Transfer(sink, operations.write, &trailer, sizeof trailer);
    operations.setPosition(sink, SeekMode::FromStart, 0);
    return Transfer(sink, operations.write, &marker, sizeof marker) ? status : Failure;
}

void __stdcall PluginClose(void* handle) {
    delete static_cast<Image*>(handle);
}
