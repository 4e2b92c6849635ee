// The PGF component: the program's image plug-in over the PGF library. The program hands over its own stream objects
// and pixels in rows of Bgr24 or Bgra32 padded to 4 bytes, top row first, which is the library's own layout.
#include <PGFimage.h>

#include <new>

#include "vesk/image/components/pgf_plugin.h"

namespace {

using namespace vesk::pgf;

constexpr Status Failure{1};

/// The library's stream over one of the program's, whose operations it calls through their table.
class ProgramStream final : public CPGFStream {
public:
    explicit ProgramStream(Stream* stream) : stream_(stream) {}

    void Write(int* count, void* buffer) override { Check(Call(stream_->operations->write, count, buffer)); }
    void Read(int* count, void* buffer) override { Call(stream_->operations->read, count, buffer); }
    void SetPos(short mode, INT64 offset) override {
        stream_->operations->setPosition(stream_, static_cast<SeekMode>(mode), offset);
    }
    UINT64 GetPos() const override { return stream_->operations->getPosition(stream_); }
    bool IsValid() const override { return stream_->operations->isValid(stream_); }

private:
    bool Call(decltype(StreamOperations::read) operation, int* count, void* buffer) {
        const int32_t asked = *count;
        int32_t moved = asked;
        operation(stream_, &moved, buffer);
        *count = moved;
        return moved == asked;
    }

    /// A short write is an error; a short read is what the library expects at the end.
    static void Check(bool whole) {
        if (!whole) throw IOException(ERROR_DISK_FULL);
    }

    Stream* stream_;
};

struct Progress {
    ProgressCallback callback;
    void* context;
};

/// The program answers true to stop, which the library turns into its own error.
bool __cdecl OnProgress(double fraction, bool, void* data) {
    const Progress& progress = *static_cast<Progress*>(data);
    return progress.callback && progress.callback(fraction, progress.context);
}

Status StatusOf(const IOException& error) {
    return error.error == EscapePressed ? Status::Cancelled : Failure;
}

struct OpenImage {
    explicit OpenImage(Stream* source) : stream(source) {}

    ProgramStream stream;
    CPGFImage image;
};

}  // namespace

// The declarations check the definitions against the program's interface.
extern "C" {
vesk::pgf::Load PluginLoad;
vesk::pgf::GetImageSize PluginGetImageSize;
vesk::pgf::GetImage PluginGetImage;
vesk::pgf::Save PluginSave;
vesk::pgf::Close PluginClose;
}

void* __stdcall PluginLoad(Stream* source) {
    OpenImage* open = new (std::nothrow) OpenImage(source);
    if (!open) return nullptr;
    try {
        if (!open->stream.IsValid()) throw IOException(MissingData);
        open->image.Open(&open->stream);
        const BYTE mode = open->image.Mode();
        if ((mode != ImageModeRGBColor && mode != ImageModeRGBA) ||
            open->image.BPP() != (mode == ImageModeRGBA ? 32 : 24))
            throw IOException(FormatCannotRead);
        return open;
    } catch (const IOException&) {
        delete open;
        return nullptr;
    }
}

void __stdcall PluginGetImageSize(void* handle, int32_t* width, int32_t* height, uint8_t* hasAlpha) {
    const CPGFImage& image = static_cast<OpenImage*>(handle)->image;
    *width = static_cast<int32_t>(image.Width());
    *height = static_cast<int32_t>(image.Height());
    *hasAlpha = image.Mode() == ImageModeRGBA;
}

Status __stdcall PluginGetImage(void* handle, uint8_t* pixels, int32_t, ProgressCallback callback, void* context) {
    CPGFImage& image = static_cast<OpenImage*>(handle)->image;
    Progress progress{callback, context};
    const BYTE bpp = image.Mode() == ImageModeRGBA ? 32 : 24;
    const int stride = static_cast<int>((image.Width() * (bpp / 8) + 3) / 4 * 4);
    try {
        image.Read(0, OnProgress, &progress);
        image.GetBitmap(stride, pixels, bpp);
        return Status::Done;
    } catch (const IOException& error) {
        return StatusOf(error);
    } catch (const std::bad_alloc&) {
        return Failure;
    }
}

Status __stdcall PluginSave(Stream* sink, const uint8_t* pixels, int32_t hasAlpha, int32_t, int32_t width,
                            int32_t height, int32_t level, ProgressCallback callback, void* context) {
    if (width <= 0 || height <= 0 || !pixels) return Failure;
    ProgramStream stream(sink);
    Progress progress{callback, context};
    const BYTE bpp = hasAlpha ? 32 : 24;
    try {
        CPGFImage image;
        PGFHeader header;
        header.width = static_cast<UINT32>(width);
        header.height = static_cast<UINT32>(height);
        header.quality = static_cast<UINT8>(level);  // 0 keeps every pixel.
        header.bpp = bpp;
        header.channels = hasAlpha ? 4 : 3;
        header.mode = hasAlpha ? ImageModeRGBA : ImageModeRGBColor;
        image.SetHeader(header);
        image.ImportBitmap((width * (bpp / 8) + 3) / 4 * 4, const_cast<UINT8*>(pixels), bpp);
        image.Write(&stream, nullptr, OnProgress, &progress);
        return Status::Done;
    } catch (const IOException& error) {
        return StatusOf(error);
    } catch (const std::bad_alloc&) {
        return Failure;
    }
}

void __stdcall PluginClose(void* handle) {
    delete static_cast<OpenImage*>(handle);
}
