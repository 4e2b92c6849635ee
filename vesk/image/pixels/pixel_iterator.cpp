/*
 * Walks the pixels of an image, or of a rectangle in it, in one of eight orders and passes them on
 * as Color values. The Init functions reset the state and check the input, then Walk reduces the
 * order to a start address and fixed byte steps, so that Advance only has to add. Reader and
 * writer are picked once per walk from the format. Refused input leaves the state of Reset, an
 * empty walk with a count of 0. Only a raw address is held, so the image's memory must not move or
 * go away during the walk.
 */
#include "vesk/image/pixel_iterator.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "pixel_layout.h"

namespace vesk {
namespace {

constexpr Color Magenta{255, 0, 255};

/// Bytes from one pixel to the next along a row, as the walk counts them: formats without a reader step by bytes.
int WalkBytesPerPixel(PixelFormat format) {
    return IsRgb(format) ? BytesPerPixel(format) : 1;
}

Color ReadMagenta(const uint8_t*) {
    return Magenta;
}

// The palette index travels in blue, where WriteIndexed8 picks it up again; no palette is looked
// up.
Color ReadIndexed8(const uint8_t* pixel) {
    return {0, 0, *pixel};
}

// Serves formats that have no writer, and also walks set up by Init or InitRect, which are for
// reading only.
void WriteNothing(uint8_t*, Color) {}

void WriteIndexed8(uint8_t* pixel, Color colour) {
    *pixel = colour.blue;
}

template <class Layout>
Color ReadLayout(const uint8_t* pixel) {
    return Layout::template Read<Widening::Round>(pixel);
}

template <class Layout>
void WriteLayout(uint8_t* pixel, Color colour) {
    Layout::template Write<SpareBit::FromAlpha>(pixel, colour);
}

auto ReaderOf(PixelFormat format) {
    Color (*read)(const uint8_t*) = format == PixelFormat::Indexed8 ? ReadIndexed8 : ReadMagenta;
    // Replaces the fallback chosen above only when the format has an RGB layout.
    VisitRgbLayout(format, [&]<class Layout>(Layout) { read = ReadLayout<Layout>; });
    return read;
}

auto WriterOf(PixelFormat format) {
    void (*write)(uint8_t*, Color) = format == PixelFormat::Indexed8 ? WriteIndexed8 : WriteNothing;
    VisitRgbLayout(format, [&]<class Layout>(Layout) { write = WriteLayout<Layout>; });
    return write;
}

/// Where a walk starts and how it moves, in pixels (b) and rows (s) of the rectangle's own corner.
struct OrderSteps {
    int startColumn;  ///< 0 for the first column, 1 for the last.
    int startRow;
    int pixelInColumns;  ///< The pixel step: +1 or -1 columns, or 0 when it moves along rows.
    int pixelInRows;
    bool runsAlongRows;  ///< Each run is a row of w pixels rather than a column of h.
};

OrderSteps StepsOf(PixelOrder order) {
    switch (order) {
        // clang-format off
        case PixelOrder::TopDown:    return {0, 0, +1,  0, true};
        // Starts at the top of the last column and runs down, then takes the column to its left.
        // Rows abc and def come out as cf, be, ad.
        case PixelOrder::TurnLeft:   return {1, 0,  0, +1, false};
        case PixelOrder::HalfTurn:   return {1, 1, -1,  0, true};
        case PixelOrder::TurnRight:  return {0, 1,  0, -1, false};
        case PixelOrder::Transpose:  return {0, 0,  0, +1, false};
        case PixelOrder::BottomUp:   return {0, 1, +1,  0, true};
        case PixelOrder::Transverse: return {1, 1,  0, -1, false};
        case PixelOrder::Mirror:     return {1, 0, -1,  0, true};
            // clang-format on
    }
    // A value outside the enum walks like TopDown.
    return {0, 0, +1, 0, true};
}

}  // namespace

void PixelIterator::Reset() {
    count_ = runLength_ = index_ = position_ = 0;
    runEndJump_ = pixelStep_ = runStep_ = 0;
    current_ = nullptr;
    read_ = ReadMagenta;
    write_ = WriteNothing;
}

bool PixelIterator::Walk(const RasterImage& image, uint8_t* corner, int w, int h, PixelOrder order) {
    const ptrdiff_t bytes = WalkBytesPerPixel(image.Format());
    const ptrdiff_t stride = std::abs(ptrdiff_t{image.Stride()});
    const int64_t width = std::abs(int64_t{w});
    const int64_t height = std::abs(int64_t{h});
    if (!corner || stride == 0 || width == 0 || height == 0) return false;
    const OrderSteps steps = StepsOf(order);
    pixelStep_ = steps.pixelInColumns * bytes + steps.pixelInRows * stride;
    // The run step moves the other way round: to the next row when pixels go along rows, to the next column else.
    if (steps.runsAlongRows) {
        runStep_ = steps.startRow ? -stride : stride;
        runLength_ = width;
    } else {
        runStep_ = steps.startColumn ? -bytes : bytes;
        runLength_ = height;
    }
    // Leads from one step past a run's end to the start of the next run. With 3 x 2 Bgr24 pixels
    // and a stride of 12, TopDown gets 12 - 3 * 3 = 3, the row padding. TurnLeft gets -3 - 12 * 2
    // = -27, so the offsets go 6, 18, then 30 - 27 = 3.
    runEndJump_ = runStep_ - pixelStep_ * static_cast<ptrdiff_t>(runLength_);
    // Moves from the top-left corner to the last column, the last row or both, as the order
    // demands.
    current_ = corner + steps.startColumn * bytes * (width - 1) + steps.startRow * stride * (height - 1);
    count_ = width * height;
    read_ = ReaderOf(image.Format());
    return true;
}

void PixelIterator::WalkRect(const RasterImage& image, uint8_t* data, int x, int y, int w, int h, PixelOrder order) {
    Reset();
    // The sums are made in 64 bits, so a huge x or w cannot overflow and pass as inside.
    const bool inside =
        w >= 1 && h >= 1 && x >= 0 && y >= 0 && int64_t{x} + w <= image.Width() && int64_t{y} + h <= image.Height();
    if (!data || !inside || image.Stride() >= INT_MAX || image.Info().BufferSize() >= INT_MAX) return;
    uint8_t* corner = data + ptrdiff_t{x} * WalkBytesPerPixel(image.Format()) + ptrdiff_t{y} * image.Stride();
    if (!Walk(image, corner, w, h, order)) Reset();
}

void PixelIterator::Init(RasterImage& image, PixelOrder order) {
    // Lock has to come before the pixel address is taken, since the walk keeps that address. The
    // as_const below selects the const overload; without it this function would call itself
    // forever.
    image.Lock();
    Init(std::as_const(image), order);
}

void PixelIterator::Init(const RasterImage& image, PixelOrder order) {
    Reset();
    if (!image.IsValid() || image.Stride() >= INT_MAX) return;
    if (!Walk(image, const_cast<uint8_t*>(image.Bits()), image.Width(), image.Height(), order)) Reset();
}

void PixelIterator::InitRect(RasterImage& image, int x, int y, int w, int h, PixelOrder order) {
    image.Lock();
    InitRect(std::as_const(image), x, y, w, h, order);
}

void PixelIterator::InitRect(const RasterImage& image, int x, int y, int w, int h, PixelOrder order) {
    WalkRect(image, image.IsValid() ? const_cast<uint8_t*>(image.Bits()) : nullptr, x, y, w, h, order);
}

void PixelIterator::InitWriter(RasterImage& image, PixelOrder order) {
    Init(image, order);
    // Must follow Init, whose Reset puts WriteNothing back. A refused walk keeps that harmless
    // writer.
    if (count_ > 0) write_ = WriterOf(image.Format());
}

void PixelIterator::InitWriterRect(RasterImage& image, int x, int y, int w, int h) {
    InitRect(image, x, y, w, h);
    if (count_ > 0) write_ = WriterOf(image.Format());
}

void PixelIterator::Advance() {
    // Further calls after the last pixel change nothing.
    if (index_ >= count_) return;
    current_ += pixelStep_;
    ++index_;
    if (++position_ == runLength_) {
        position_ = 0;
        current_ += runEndJump_;
    }
}

// Returns fewer pixels than asked when the walk ends first; a later call carries on where this one
// stopped.
size_t PixelIterator::ReadPixels(std::span<Color> pixels) {
    size_t done = 0;
    for (; done < pixels.size() && !AtEnd(); ++done) {
        pixels[done] = Read();
        Advance();
    }
    return done;
}

}  // namespace vesk
