#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <tuple>

#include "vesk/core/color.h"
#include "vesk/core/task_context.h"
#include "vesk/image/image_info.h"
#include "vesk/image/pixel_buffer.h"

namespace vesk {

/// A view of one plane of an image. `width` counts pixels or samples, `stride` bytes.
template <typename Byte>
struct BasicPlane {
    Byte* data = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;

    Byte* Row(int y) const { return data + y * stride; }
};
using Plane = BasicPlane<uint8_t>;
using ConstPlane = BasicPlane<const uint8_t>;

enum class PlaneId { Main, U, V };

/// The program's bitmap: empty, described (a descriptor without pixels) or valid. Rows run from top to bottom.
/// An image whose pixels cannot be allocated is left empty; new pixels are zero.
class RasterImage {
public:
    RasterImage() = default;
    explicit RasterImage(const ImageInfo& info) { std::ignore = Create(info); }
    RasterImage(PixelFormat format, int width, int height) : RasterImage(ImageInfo(format, width, height)) {}
    RasterImage(const RasterImage& other);
    RasterImage(RasterImage&& other) noexcept;
    RasterImage& operator=(RasterImage other) noexcept;

    bool IsValid() const { return buffer_ && info_.IsComplete(); }
    const ImageInfo& Info() const { return info_; }
    PixelFormat Format() const { return info_.format; }
    int Width() const { return info_.width; }
    int Height() const { return info_.height; }
    int Stride() const { return info_.stride; }

    /// In pixels per metre; the pixel shape follows from the two.
    void SetResolution(int x, int y) { info_.SetResolution(x, y); }
    void SetAspectRatio(int x, int y) { info_.SetAspectRatio(x, y); }

    /// Takes the descriptor and provides pixels for it. A buffer that fits is kept with its contents, so that video
    /// frames never reallocate. Returns IsValid().
    [[nodiscard]] bool Create(const ImageInfo& info);
    /// As Create, with every row a multiple of 16 bytes.
    [[nodiscard]] bool CreateAligned(const ImageInfo& info);
    /// Adopts memory laid out as `info` says; the image is cleared when the memory is too small.
    void AttachBuffer(const ImageInfo& info, std::unique_ptr<PixelBuffer> buffer);
    /// Takes the descriptor without providing pixels; a buffer that fits is kept.
    void ReshapeLike(const ImageInfo& info);
    /// Gives a described image pixels, filled with magenta to show that nothing was drawn. Returns IsValid().
    bool Lock();
    /// Releases the pixels and keeps the descriptor.
    void FreeBuffer() { buffer_.reset(); }
    /// Releases the pixels and forgets format and size; the pixel shape stays.
    void Clear();
    /// Hands descriptor and pixels of a valid image to `destination`, which loses its own, and becomes empty. An image
    /// that is not valid is cleared and leaves `destination` as it was.
    void MoveTo(RasterImage& destination);
    void Swap(RasterImage& other) noexcept;

    /// Becomes a copy of a valid `source`, keeping its own strides when format and size already agree.
    bool Assign(const RasterImage& source);
    /// Copies between valid images of one format and size.
    [[nodiscard]] bool CopyPixels(const RasterImage& source);

    /// The first byte of the main plane; null without pixels. Reached through an image that may change, a described
    /// image is first given its magenta pixels.
    const uint8_t* Bits() const { return buffer_ ? buffer_->Data() : nullptr; }
    uint8_t* Bits() { return WritableBits(); }
    uint8_t* WritableBits() { return Lock() ? buffer_->Data() : nullptr; }
    /// Row `y` of the main plane of a valid image.
    const uint8_t* Row(int y) const { return buffer_->Data() + ptrdiff_t{y} * info_.stride; }
    uint8_t* Row(int y) { return buffer_->Data() + ptrdiff_t{y} * info_.stride; }
    /// An empty view when the image is not valid or has no such plane. The changeable view first gives a described
    /// image its pixels, as Lock does.
    ConstPlane GetPlane(PlaneId id = PlaneId::Main) const;
    Plane GetPlane(PlaneId id = PlaneId::Main);

    /// Reads the first pixels of row `y` of a valid image, whatever its format. Channels of 5 or 6 bits are rounded
    /// to the nearest 8-bit value, Indexed8 gives the index as blue, and the other formats read as magenta.
    void ReadRow(int y, std::span<Color> pixels) const;
    /// Writes the first pixels of row `y` of a valid RGB or Indexed8 image; other formats are left alone.
    void WriteRow(int y, std::span<const Color> pixels);
    /// One pixel inside a valid image, by the rules of ReadRow and WriteRow.
    Color Pixel(int x, int y) const;
    void SetPixel(int x, int y, Color colour);

    [[nodiscard]] TaskResult Fill(TaskContext& task, Color colour);
    void FillColour(Color colour);
    void FillOpaqueBlack() { FillColour(colors::Black); }
    /// Transparent black, or the black of a YUV format's range.
    void Erase() { FillColour(colors::Transparent); }

private:
    /// Whether the present buffer serves `info` too: its main plane needs between half and all of the present one, and
    /// its chroma planes no more than the present ones.
    bool CanReuse(const ImageInfo& info) const;

    ImageInfo info_;
    std::unique_ptr<PixelBuffer> buffer_;
};

}  // namespace vesk
