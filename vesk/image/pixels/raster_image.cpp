/*
 * Keeps a picture as the descriptor info_ beside a buffer holding its planes one after another. A
 * descriptor may be complete before there is a buffer; Lock, reached through the mutable GetPlane,
 * then allocates the pixels, whereas the const GetPlane allocates nothing. Create relies on
 * ReshapeLike to decide whether the old buffer can stay, and Assign builds on Create and
 * CopyPixels. Rows and single pixels pass through ReadPixels and WritePixels, which choose the
 * layout by format.
 */
#include "vesk/image/raster_image.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "pixel_layout.h"
#include "yuv_conversion.h"

namespace vesk {
namespace {

constexpr Color Magenta{255, 0, 255};

template <class Byte>
BasicPlane<Byte> PlaneOf(const ImageInfo& info, Byte* bits, PlaneId id) {
    if (id == PlaneId::Main) return {bits, info.width, info.height, info.stride};
    const bool exists = IsPlanar(info.format) || (info.format == PixelFormat::Nv12 && id == PlaneId::U);
    if (!exists) return {};
    BasicPlane<Byte> plane{bits + info.MainPlaneSize(), info.ChromaWidth(), info.ChromaHeight(), info.strideU};
    // V starts where U's rows end, so it is taken as the row after U's last one, still counted
    // with U's stride. Nv12 does not get this far for V, as its one chroma plane is handed out as
    // U.
    if (id == PlaneId::V) plane = {plane.Row(plane.height), plane.width, plane.height, info.strideV};
    return plane;
}

void ReadPixels(const RasterImage& image, int x, int y, std::span<Color> pixels) {
    const uint8_t* row = image.Row(y);
    const PixelFormat format = image.Format();
    if (IsRgb(format)) {
        // Rounding can differ from the default widening: a five-bit 3 becomes (3 * 255 + 15) / 31
        // = 25 here, while repeated bits give 24.
        UnpackPixels<Widening::Round>(format, row + x * BytesPerPixel(format), pixels);
    } else if (format == PixelFormat::Indexed8) {
        // No palette is consulted: the index travels in blue, where WritePixels picks it up again.
        std::transform(row + x, row + x + pixels.size(), pixels.begin(), [](uint8_t i) { return Color{0, 0, i}; });
    } else {
        std::ranges::fill(pixels, Magenta);
    }
}

void WritePixels(RasterImage& image, int x, int y, std::span<const Color> pixels) {
    const PixelFormat format = image.Format();
    if (IsRgb(format)) {
        PackPixels<SpareBit::FromAlpha>(format, pixels, image.Row(y) + x * BytesPerPixel(format));
    } else if (format == PixelFormat::Indexed8) {
        std::ranges::transform(pixels, image.Row(y) + x, &Color::blue);
    }
}

/// Fills a row, padding included, with a repeating pattern.
void FillRowWith(uint8_t* row, ptrdiff_t bytes, std::initializer_list<uint8_t> pattern) {
    for (ptrdiff_t i = 0; i < bytes; ++i) row[i] = pattern.begin()[i % std::ssize(pattern)];
}

/// The first row of one plane: RGB pixels through their writer, YUV samples as a repeating pattern.
void FillFirstRow(RasterImage& image, const Plane& plane, PlaneId id, Color colour) {
    const PixelFormat format = image.Format();
    if (!IsYuv(format)) {
        // A format without a pixel writer keeps its first row as it was.
        if (format != PixelFormat::Indexed4) FillRowWith(plane.data, plane.stride, {0});
        // WriteRow covers the width alone, so the zeros written above remain in the padding.
        image.WriteRow(0, std::vector<Color>(image.Width(), colour));
        return;
    }
    const auto [y, u, v] = ToYuv(colour, format);
    if (format == PixelFormat::Yuy2) {
        FillRowWith(plane.data, plane.stride, {y, u, y, v});
    } else if (id == PlaneId::Main) {
        FillRowWith(plane.data, plane.stride, {y});
    } else if (id == PlaneId::U) {
        FillRowWith(plane.data, plane.stride, {u, format == PixelFormat::Nv12 ? v : u});
    } else {
        FillRowWith(plane.data, plane.stride, {v});
    }
}

/// Black or blank everywhere: every byte of the image is zero. Without alpha in the format, opaque black is too.
bool FillsWithZeros(PixelFormat format, Color colour) {
    // Zero bytes are not black in YUV, whose neutral chroma is 128.
    if (IsYuv(format)) return false;
    const bool black = colour.red == 0 && colour.green == 0 && colour.blue == 0;
    const bool keepsAlpha =
        format == PixelFormat::Bgra32 || format == PixelFormat::Argb1555 || format == PixelFormat::Rgba32;
    return black && (colour.alpha == 0 || !keepsAlpha);
}

/// No format and no size, but the pixel shape of `info`.
ImageInfo WithoutImage(const ImageInfo& info) {
    ImageInfo empty;
    empty.aspectX = info.aspectX;
    empty.aspectY = info.aspectY;
    return empty;
}

}  // namespace

RasterImage::RasterImage(const RasterImage& other) : info_(other.info_) {
    // The descriptor is already copied, so a source that is described but has no pixels still
    // passes on its description, although Assign returns false.
    Assign(other);
}

RasterImage::RasterImage(RasterImage&& other) noexcept
    : info_(std::exchange(other.info_, {})), buffer_(std::move(other.buffer_)) {}

RasterImage& RasterImage::operator=(RasterImage other) noexcept {
    info_ = other.info_;
    buffer_ = std::move(other.buffer_);
    return *this;
}

bool RasterImage::Create(const ImageInfo& info) {
    ReshapeLike(info);
    // A buffer that ReshapeLike kept is not cleared: its old bytes stay until the caller writes
    // the pixels.
    if (!buffer_) {
        buffer_ = NewHeapPixelBuffer(info_.BufferSize());
        info_.planeMode = 0;
    }
    if (!IsValid()) Clear();
    return IsValid();
}

// Takes just format, width and height from `info`. Strides are computed anew and the aspect is not
// carried over, so a caller that needs it copies it separately.
bool RasterImage::CreateAligned(const ImageInfo& info) {
    ImageInfo aligned(info.format, info.width, info.height);
    aligned.ComputeAlignedStride();
    return Create(aligned);
}

// Takes ownership. A null buffer leaves a described image for Lock to allocate; one without data
// or with too little capacity is destroyed by Clear.
void RasterImage::AttachBuffer(const ImageInfo& info, std::unique_ptr<PixelBuffer> buffer) {
    info_ = info;
    buffer_ = std::move(buffer);
    if (buffer_ && (!buffer_->Data() || buffer_->Capacity() < info_.BufferSize())) Clear();
}

// Lets a buffer serve another size or format if the new main plane needs between half and all of
// the old one, so a large block is not held for a small picture. From 7680 x 1080 = 8294400 bytes,
// 5760 x 1080 = 6220800 passes, while 5120 x 720 = 3686400 is below the half and is refused.
bool RasterImage::CanReuse(const ImageInfo& info) const {
    if (!IsValid() || info_.planeMode != info.planeMode || !info.IsComplete()) return false;
    const uint64_t oldMain = uint64_t{static_cast<uint32_t>(info_.stride)} * static_cast<uint32_t>(info_.height);
    const uint64_t newMain = uint64_t{static_cast<uint32_t>(info.stride)} * static_cast<uint32_t>(info.height);
    if (newMain > oldMain || newMain < oldMain / 2) return false;
    const auto chroma = [](const ImageInfo& described) {
        return uint64_t{static_cast<uint32_t>(described.ChromaHeight())} *
               (uint64_t{static_cast<uint32_t>(described.strideU)} + static_cast<uint32_t>(described.strideV));
    };
    // The old descriptor fitted the buffer; the capacity is asked too, for Nv12's rounded rows.
    return chroma(info_) >= chroma(info) && buffer_->Capacity() >= info.BufferSize();
}

void RasterImage::ReshapeLike(const ImageInfo& info) {
    const bool same = IsValid() && info.IsComplete() && info.planeMode == info_.planeMode &&
                      info.format == info_.format && info.SameSize(info_) && buffer_->Capacity() >= info.BufferSize();
    if (!same && !(info.IsComplete() && CanReuse(info))) buffer_.reset();
    // Replaced last, because the tests above compare `info` with the old descriptor.
    info_ = info;
}

void RasterImage::Clear() {
    info_ = WithoutImage(info_);
    buffer_.reset();
}

void RasterImage::MoveTo(RasterImage& destination) {
    // Without this return, the last line would wipe the descriptor of a picture that is still
    // held.
    if (&destination == this) return;
    // An invalid source is cleared, and the destination keeps what it had.
    if (!IsValid()) {
        Clear();
        return;
    }
    destination.info_ = info_;
    destination.buffer_ = std::move(buffer_);
    info_ = WithoutImage(info_);
}

void RasterImage::Swap(RasterImage& other) noexcept {
    std::swap(info_, other.info_);
    std::swap(buffer_, other.buffer_);
}

bool RasterImage::Lock() {
    if (!buffer_ && info_.IsComplete()) {
        buffer_ = NewHeapPixelBuffer(info_.BufferSize());
        info_.planeMode = 0;
        // The buffer is set before this call because Fill comes back to Lock through GetPlane and
        // must find it. If allocation gave none, Fill stops at its own validity check.
        FillColour(Magenta);
    }
    return IsValid();
}

bool RasterImage::Assign(const RasterImage& source) {
    if (!source.IsValid()) return false;
    // An image that fits keeps its own strides and aspect; otherwise Create takes over the
    // source's descriptor.
    const bool fits = IsValid() && Format() == source.Format() && info_.SameSize(source.info_);
    return (fits || Create(source.info_)) && CopyPixels(source);
}

bool RasterImage::CopyPixels(const RasterImage& source) {
    if (!IsValid() || !source.IsValid() || Format() != source.Format() || !info_.SameSize(source.info_)) return false;
    if (this == &source) return true;
    for (const PlaneId id : {PlaneId::Main, PlaneId::U, PlaneId::V}) {
        const ConstPlane from = source.GetPlane(id);
        const Plane to = GetPlane(id);
        // Strides may differ, so the shorter one bounds the copy, which can include padding.
        for (int y = 0; y < to.height; ++y) std::copy_n(from.Row(y), std::min(from.stride, to.stride), to.Row(y));
    }
    return true;
}

ConstPlane RasterImage::GetPlane(PlaneId id) const {
    return IsValid() ? PlaneOf(info_, Bits(), id) : ConstPlane{};
}

Plane RasterImage::GetPlane(PlaneId id) {
    return Lock() ? PlaneOf(info_, buffer_->Data(), id) : Plane{};
}

void RasterImage::ReadRow(int y, std::span<Color> pixels) const {
    ReadPixels(*this, 0, y, pixels.first(std::min<size_t>(pixels.size(), Width())));
}

void RasterImage::WriteRow(int y, std::span<const Color> pixels) {
    WritePixels(*this, 0, y, pixels.first(std::min<size_t>(pixels.size(), Width())));
}

Color RasterImage::Pixel(int x, int y) const {
    Color colour;
    ReadPixels(*this, x, y, {&colour, 1});
    return colour;
}

void RasterImage::SetPixel(int x, int y, Color colour) {
    WritePixels(*this, x, y, {&colour, 1});
}

TaskResult RasterImage::Fill(TaskContext& task, Color colour) {
    if (!IsValid()) return TaskResult::Failed;
    const PixelFormat format = Format();
    if (FillsWithZeros(format, colour)) {
        std::memset(buffer_->Data(), 0, static_cast<size_t>(info_.BufferSize()));
        return TaskResult::Done;
    }
    // Images of rows ask every few hundred rows; planar ones after each plane but the last, and Nv12 never.
    const bool byRows = !IsPlanar(format) && format != PixelFormat::Nv12;
    // An image of 1080 rows asks at y = 499 and y = 999; one of 80000 rows asks every 800.
    const int rowsPerCheck = std::max(500, Height() / 100);
    for (const PlaneId id : {PlaneId::Main, PlaneId::U, PlaneId::V}) {
        const Plane plane = GetPlane(id);
        if (!plane.data || plane.height == 0) continue;
        FillFirstRow(*this, plane, id, colour);
        // RGB rows ask before the row that completes a stretch is filled, Yuy2 rows after it.
        const bool asksAfterRow = format == PixelFormat::Yuy2;
        for (int y = 1; y < plane.height; ++y) {
            const bool asks = byRows && (y + 1) % rowsPerCheck == 0;
            // Cancelling at y = 499 leaves rows 0 to 498 filled, against 0 to 499 for Yuy2; the
            // other rows keep their old bytes.
            if (asks && !asksAfterRow && task.IsCancelled()) return TaskResult::Cancelled;
            std::copy_n(plane.data, plane.stride, plane.Row(y));
            if (asks && asksAfterRow && task.IsCancelled()) return TaskResult::Cancelled;
        }
        if (IsPlanar(format) && id != PlaneId::V && task.IsCancelled()) return TaskResult::Cancelled;
    }
    return TaskResult::Done;
}

void RasterImage::FillColour(Color colour) {
    PlainTaskContext task;
    // The result is dropped, so an image without pixels is left as it is and the caller is not
    // told.
    std::ignore = Fill(task, colour);
}

}  // namespace vesk
