/*
 * Saves an image to a sink as GIF, JPEG, PNG or TIFF, mostly by wrapping its pixels as a GDI+
 * bitmap and handing that to the installed encoder found by its format description. GIF, JPEG and
 * PNG go through one shared path that streams straight into the sink; under Wine, GIF takes the
 * program's own writer instead. TIFF is collected in a memory stream by a frame writer, which must
 * be given its frames first and then finished, since only finishing copies the file to the sink.
 * The encoders test for cancellation before saving starts, not during it, and report progress only
 * once the save has succeeded.
 */
#include "codecs.h"
#include "gif_file_writer.h"
#include "indexed_image.h"
#include "tiff_file_writer.h"
#include "vesk/core/com_stream.h"
#include "vesk/core/system_info.h"
#include "vesk/image/gdiplus_api.h"
#include "vesk/image/image_conversion.h"
#include "vesk/image/image_operations.h"

namespace vesk {
namespace {

constexpr GUID QualityParameter = {0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};
constexpr GUID SaveFlagParameter = {0x292266fc, 0xac40, 0x47bf, {0x8c, 0xfc, 0xa8, 0x5b, 0x89, 0xa6, 0x55, 0xde}};

/// A parameter block of one number.
class EncoderParameter {
public:
    EncoderParameter(const GUID& id, ULONG value)
        : value_(value), block_{1, {{id, 1, Gdiplus::EncoderParameterValueTypeLong, &value_}}} {}
    // The block holds the address of this object's own number, so a copy would point into the
    // original.
    EncoderParameter(const EncoderParameter&) = delete;
    EncoderParameter& operator=(const EncoderParameter&) = delete;

    const Gdiplus::EncoderParameters* Get() const { return &block_; }

private:
    // Declared before the block, whose initializer takes its address. GDI+ reads the number
    // through that pointer, so the object must outlive the call that receives the block.
    ULONG value_;
    Gdiplus::EncoderParameters block_;
};

/// The installed encoder whose format has this description.
std::optional<CLSID> FindEncoder(std::wstring_view description) {
    UINT count = 0;
    UINT bytes = 0;
    flat::GdipGetImageEncodersSize(&count, &bytes);
    // The byte count covers the records and the texts they point to, so it is rarely a whole
    // number of records; the extra one rounds up. With records of 104 bytes, 1000 bytes give 9 + 1
    // = 10 records, or 1040 bytes. It also keeps the buffer non-empty when the size query leaves
    // both counts at 0.
    std::vector<Gdiplus::ImageCodecInfo> encoders(bytes / sizeof(Gdiplus::ImageCodecInfo) + 1);  // Texts follow them.
    if (flat::GdipGetImageEncoders(count, bytes, encoders.data()) != Gdiplus::Ok) return std::nullopt;
    for (const Gdiplus::ImageCodecInfo& encoder : std::span(encoders).first(count)) {
        // Compares the text, not the pointers, because the right side is a string view. The class
        // id is returned by value, as the buffer with the texts goes away on return.
        if (encoder.FormatDescription == description) return encoder.Clsid;
    }
    return std::nullopt;
}

bool Save(const GdiPlusBitmap& bitmap, const ComPtr<IStream>& stream, std::wstring_view format,
          const Gdiplus::EncoderParameters* parameters) {
    const std::optional<CLSID> encoder = FindEncoder(format);
    // A bitmap that could not be wrapped, a missing stream and an unknown format all end here as a
    // plain failure, before GDI+ is called.
    return bitmap && stream && encoder &&
           flat::GdipSaveImageToStream(bitmap.get(), stream.get(), &*encoder, parameters) == Gdiplus::Ok;
}

TaskResult EncodeWithGdiPlus(TaskContext& task, const GdiPlusBitmap& bitmap, ByteSink& sink, std::wstring_view format,
                             const Gdiplus::EncoderParameters* parameters = nullptr) {
    if (task.IsCancelled()) return TaskResult::Cancelled;
    if (!Save(bitmap, MakeComStream(sink), format, parameters)) return TaskResult::Failed;
    task.SetProgress(1);
    return TaskResult::Done;
}

}  // namespace

TaskResult EncodeGif(TaskContext& task, const EncodeRequest& request) {
    // Wine's encoder cannot reduce colours (it writes a file without pixels and reports success), and coding the
    // pixels takes it about half a second for a frame of film: there the program writes the file itself.
    if (IsRunningUnderWine()) {
        if (task.IsCancelled()) return TaskResult::Cancelled;
        // It takes the formats that GDI+ saves, and no other: callers convert the rest first.
        if (request.image.Format() < PixelFormat::Bgra32 || request.image.Format() > PixelFormat::Argb1555) {
            return TaskResult::Failed;
        }
        const IndexedImage indexed = ReduceToPalette(request.image, colors::White);
        if (!WriteGifFile(indexed, request.sink)) return TaskResult::Failed;
        task.SetProgress(1);
        return TaskResult::Done;
    }
    return EncodeWithGdiPlus(task, WrapAsGdiPlusBitmap(request.image), request.sink, L"GIF");
}

TaskResult EncodeJpeg(TaskContext& task, const EncodeRequest& request) {
    // A named local, so the number is still there while GDI+ encodes.
    const EncoderParameter quality(QualityParameter, request.options.jpegQuality);
    return EncodeWithGdiPlus(task, WrapAsGdiPlusBitmap(request.image), request.sink, L"JPEG", quality.Get());
}

TaskResult EncodePng(TaskContext& task, const EncodeRequest& request) {
    const PngSaveOptions& options = request.options.png;
    if (AsksForPalette(options.paletteSize)) return TaskResult::Failed;
    if (!options.keepAlpha && request.image.Format() == PixelFormat::Bgra32) {
        // Without room for the flattened copy the picture is saved as it is, alpha and all.
        const RasterImage flattened = FlattenToBgr24(request.image, BackgroundOrNone(options.background));
        // Both choices are existing objects, so this binds to one of them without copying pixels.
        const RasterImage& saved = flattened.IsValid() ? flattened : request.image;
        return EncodeWithGdiPlus(task, WrapAsGdiPlusBitmap(saved), request.sink, L"PNG");
    }
    return EncodeWithGdiPlus(task, WrapAsGdiPlusBitmap(request.image), request.sink, L"PNG");
}

TaskResult EncodeTiff(TaskContext& task, const EncodeRequest& request) {
    if (task.IsCancelled()) return TaskResult::Cancelled;
    GdiPlusFrameWriter writer;
    if (!writer.WriteFrame(request.image) || !writer.Finish(request.sink)) return TaskResult::Failed;
    task.SetProgress(1);
    return TaskResult::Done;
}

bool GdiPlusFrameWriter::WriteFrame(const RasterImage& image) {
    // A set first page means the file has been started: later images are added to it as further
    // pages.
    if (firstPage_) {
        const GdiPlusBitmap page = WrapAsGdiPlusBitmap(image);
        const EncoderParameter nextPage(SaveFlagParameter, Gdiplus::EncoderValueFrameDimensionPage);
        return page && flat::GdipSaveAddImage(firstPage_.get(), page.get(), nextPage.Get()) == Gdiplus::Ok;
    }
    CreateStreamOnHGlobal(nullptr, TRUE, stream_.put());
    // The member is wrapped rather than the caller's image, because the first page stays in use
    // across later calls until the file is finished.
    firstImage_ = image;
    firstPage_ = WrapAsGdiPlusBitmap(firstImage_);
    return Save(firstPage_, stream_, L"TIFF",
                EncoderParameter(SaveFlagParameter, Gdiplus::EncoderValueMultiFrame).Get());
}

bool GdiPlusFrameWriter::Finish(ByteSink& sink) {
    if (!firstPage_) return true;  // Nothing to write: the sink is left as it was.
    const EncoderParameter flush(SaveFlagParameter, Gdiplus::EncoderValueFlush);
    // Closes the multi-frame file; until then GDI+ still expects pages.
    if (flat::GdipSaveAdd(firstPage_.get(), flush.Get()) != Gdiplus::Ok) return false;
    // With no first page left, a second finish writes nothing and succeeds, and another frame
    // would start a new file.
    firstPage_.reset();
    STATSTG status{};
    ULARGE_INTEGER written{};
    // Saving has moved the stream's position, so it is rewound before copying. The byte count is
    // compared as well, so a copy that stops short counts as a failure.
    return SUCCEEDED(stream_->Stat(&status, STATFLAG_NONAME)) &&
           SUCCEEDED(stream_->Seek({}, STREAM_SEEK_SET, nullptr)) &&
           SUCCEEDED(stream_->CopyTo(MakeComStream(sink).get(), status.cbSize, nullptr, &written)) &&
           written.QuadPart == status.cbSize.QuadPart;
}

}  // namespace vesk
