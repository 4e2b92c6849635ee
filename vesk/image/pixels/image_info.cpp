/*
 * Describes an image's layout: size, row lengths of up to three planes, resolution and pixel
 * shape. The strides follow from format and size, and the buffer sizes follow from the strides
 * once IsComplete accepts them. A value that would not fit becomes 0, which IsComplete then
 * refuses, so overflow surfaces as an incomplete descriptor. The size fields can be changed
 * without the strides, which then need computing again.
 */
#include "vesk/image/image_info.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace vesk {
namespace {

constexpr int AlignedRowMultiple = 16;

/// 0, which no complete descriptor has, for a value that does not fit.
int32_t FieldOrZero(int64_t value) {
    return value > 0 && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
}

}  // namespace

// Truncates rather than rounds: 96 dpi is 3779.5 and gives 3779. Negative, NaN and too large
// inputs give 0.
int PixelsPerMetre(double dotsPerInch) {
    constexpr double inchesPerMetre = 39.37007874015748;
    const double pixels = dotsPerInch * inchesPerMetre;
    return pixels > 0 && pixels < INT_MAX ? static_cast<int>(pixels) : 0;
}

// The box side that limits the shape is kept and the other is rounded, but never below 1. A 16 x 9
// shape in a 100 x 100 box has ratio 1.78 against 1, so the width stays 100 and the height is
// 56.25, rounded to 56.
PixelSize FitSize(PixelSize aspect, PixelSize box) {
    if (aspect.width == 0 || aspect.height == 0 || box.width == 0 || box.height == 0) return {};
    const auto side = [](double length) { return std::max(1, static_cast<int>(length + 0.5)); };
    const double ratio = static_cast<double>(aspect.width) / aspect.height;
    if (static_cast<double>(box.width) / box.height <= ratio) return {box.width, side(box.width / ratio)};
    return {side(ratio * box.height), box.height};
}

ImageInfo::ImageInfo(PixelFormat pixelFormat, int pixelWidth, int pixelHeight)
    : format(pixelFormat), width(pixelWidth), height(pixelHeight) {
    ComputeStride();
}

void ImageInfo::ComputeStride() {
    stride = FieldOrZero(RowStride(format, width));
    const bool planes = IsPlanar(format) && width > 0 && height > 0;
    if (IsPlanar(format) && !planes) stride = 0;
    widthU = widthV = strideU = strideV = planes ? ChromaCount(width) : 0;
    heightU = heightV = planes ? ChromaCount(height) : 0;
}

void ImageInfo::ComputeAlignedStride() {
    ComputeStride();
    // Rounds up to a multiple of 16, so 100 becomes 112, while a length of 0 stays 0 and remains
    // incomplete.
    for (int32_t* length : {&stride, &strideU, &strideV}) {
        *length = FieldOrZero((int64_t{*length} + AlignedRowMultiple - 1) / AlignedRowMultiple * AlignedRowMultiple);
    }
}

bool ImageInfo::IsComplete() const {
    if (!IsDefined(format) || width <= 0 || height <= 0 || strideU < 0 || strideV < 0) return false;
    if (IsPlanar(format)) return stride >= width && strideU >= ChromaWidthU() && strideV >= ChromaWidthV();
    // A chroma row of Nv12 interleaves U and V, so only half its length is there for either.
    if (format == PixelFormat::Nv12) return stride >= width && strideU / 2 >= std::max(ChromaWidthU(), ChromaWidthV());
    if (format == PixelFormat::Yuy2) return stride >= RowStride(format, width);
    // Packed rows need only hold their bits, without DWORD padding: five Bgr24 pixels take 120
    // bits, so a stride of 15 passes although the default is 16.
    const int64_t rowBits = int64_t{PixelFormatBitsPerPixel(format)} * width;
    return rowBits > 0 && int64_t{stride} * CHAR_BIT >= rowBits;
}

// Multiplies unchecked in unsigned arithmetic, where a negative height or stride would wrap to a
// huge number; BufferSize therefore asks IsComplete first.
uint64_t ImageInfo::MainPlaneSize() const {
    const uint64_t rows = format == PixelFormat::Nv12 ? uint64_t{2} * ChromaCount(height) : height;
    return rows * stride;
}

uint64_t ImageInfo::BufferSize() const {
    if (!IsComplete()) return 0;
    return MainPlaneSize() + (static_cast<uint64_t>(strideU) + strideV) * ChromaHeight();
}

uint64_t ImageInfo::AlignedBufferSize() const {
    ImageInfo aligned = *this;
    aligned.ComputeAlignedStride();
    return aligned.BufferSize();
}

void ImageInfo::SetAspectRatio(int x, int y) {
    if (x <= 0 || y <= 0) return;
    const int divisor = std::gcd(x, y);
    aspectX = x / divisor;
    aspectY = y / divisor;
}

void ImageInfo::SetResolution(int x, int y) {
    resolutionX = std::max(x, 0);
    resolutionY = std::max(y, 0);
    // The arguments are swapped because denser pixels are narrower: 200 by 100 per metre gives a
    // pixel shape of 1:2. If either is not positive, the earlier shape is kept.
    SetAspectRatio(y, x);
}

void ImageInfo::CopyResolutionAndAspect(const ImageInfo& source) {
    resolutionX = source.resolutionX;
    resolutionY = source.resolutionY;
    SetAspectRatio(source.aspectX, source.aspectY);
}

double ImageInfo::ShapedResolutionX() const {
    if (aspectX <= 0 || aspectY <= 0) return resolutionX;
    // Reverses that relation: 100 vertically with shape 1:2 gives 100 / 0.5 = 200.
    return std::min<double>(resolutionY / (static_cast<double>(aspectX) / aspectY), INT32_MAX);
}

// Enlarges one side and never shrinks the other: 720 x 576 with 16:15 pixels becomes 768 x 576.
// Row lengths are left as they were, so ComputeStride has to follow before the descriptor is used
// for a buffer.
void ImageInfo::SquarePixels() {
    if (aspectX == aspectY) return;
    if (aspectX > aspectY && aspectY > 0) width = FieldOrZero(int64_t{aspectX} * width / aspectY);
    if (aspectY > aspectX && aspectX > 0) height = FieldOrZero(int64_t{aspectY} * height / aspectX);
    aspectX = aspectY = 1;
}

}  // namespace vesk
