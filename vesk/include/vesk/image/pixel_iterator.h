#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vesk/core/color.h"
#include "vesk/image/raster_image.h"

namespace vesk {

/// The order in which a PixelIterator visits a rectangle; each order also reads as the turn or flip that the walk
/// makes of it, since the k-th pixel visited is pixel k of the result in rows from top to bottom.
enum class PixelOrder : int32_t {
    TopDown = 0,     ///< Rows from the top, each from the left.
    TurnLeft = 1,    ///< Columns from the right, each from the top: a quarter turn counter-clockwise.
    HalfTurn = 2,    ///< Rows from the bottom, each from the right.
    TurnRight = 3,   ///< Columns from the left, each from the bottom: a quarter turn clockwise.
    Transpose = 4,   ///< Columns from the left, each from the top.
    BottomUp = 5,    ///< Rows from the bottom, each from the left.
    Transverse = 6,  ///< Columns from the right, each from the bottom.
    Mirror = 7,      ///< Rows from the top, each from the right.
};

/// Walks the pixels of an image one by one, reading any format as colours: channels of 5 or 6 bits are rounded to
/// the nearest 8-bit value, Indexed8 gives its index as blue, and formats without a reader read as magenta. A
/// writer stores colours in RGB formats and Indexed8 and leaves other formats alone.
class PixelIterator {
public:
    PixelIterator() { Reset(); }

    /// Over the whole image; a described image is first given pixels. An image that has none walks nowhere.
    void Init(RasterImage& image, PixelOrder order = PixelOrder::TopDown);
    void Init(const RasterImage& image, PixelOrder order = PixelOrder::TopDown);
    /// Over w x h pixels from (x, y); a rectangle that is empty or reaches outside the image walks nowhere.
    void InitRect(RasterImage& image, int x, int y, int w, int h, PixelOrder order = PixelOrder::TopDown);
    void InitRect(const RasterImage& image, int x, int y, int w, int h, PixelOrder order = PixelOrder::TopDown);
    /// A walk would outlive a temporary image.
    void Init(const RasterImage&& image, PixelOrder order = PixelOrder::TopDown) = delete;
    void InitRect(const RasterImage&& image, int x, int y, int w, int h,
                  PixelOrder order = PixelOrder::TopDown) = delete;
    /// As Init and InitRect, and Write stores into the image.
    void InitWriter(RasterImage& image, PixelOrder order = PixelOrder::TopDown);
    void InitWriterRect(RasterImage& image, int x, int y, int w, int h);

    int64_t Count() const { return count_; }
    /// Pixels passed so far.
    int64_t Index() const { return index_; }
    bool AtEnd() const { return index_ >= count_; }

    /// The pixel at the present place, which must not be the end.
    Color Read() const { return read_(current_); }
    void Write(Color colour) const { write_(current_, colour); }
    void Advance();
    /// Reads and passes up to `pixels.size()` pixels; returns how many, fewer at the end of the walk.
    size_t ReadPixels(std::span<Color> pixels);

private:
    using ReadRoutine = Color (*)(const uint8_t*);
    using WriteRoutine = void (*)(uint8_t*, Color);

    void Reset();
    bool Walk(const RasterImage& image, uint8_t* corner, int w, int h, PixelOrder order);
    void WalkRect(const RasterImage& image, uint8_t* data, int x, int y, int w, int h, PixelOrder order);

    int64_t count_ = 0;
    int64_t runLength_ = 0;  ///< Pixels from one turn of the walk to the next.
    ptrdiff_t runEndJump_ = 0;
    ptrdiff_t pixelStep_ = 0;
    ptrdiff_t runStep_ = 0;
    int64_t index_ = 0;
    uint8_t* current_ = nullptr;
    int64_t position_ = 0;  ///< Within the run.
    ReadRoutine read_ = nullptr;
    WriteRoutine write_ = nullptr;
};

}  // namespace vesk
