/*
 * Finds memory where the pixels of a device context or an image can be drawn, and writes covered
 * colours into it. The NewPixelTarget functions choose between drawing straight into a bitmap's
 * own memory and drawing on a copy. A caller opens an area inside the bounds, draws through the
 * rows it gets and commits the same area; with a copy, nothing shows on the device before that.
 * The rows belong to the target, and opening another area may replace them.
 */
#include "pixel_target.h"

#include "vesk/graphics/bitmaps.h"

namespace vesk {
namespace {

constexpr unsigned Full = 255;

void StorePixel(uint8_t* pixel, Color color, bool hasAlpha) {
    pixel[0] = color.blue;
    pixel[1] = color.green;
    pixel[2] = color.red;
    if (hasAlpha) {
        pixel[3] = color.alpha;
    }
}

// `alpha` must not be 0: over a pixel with alpha 0 the StraightBgra division would be by 0. Blend
// skips such pixels. `color` is straight in each layout; weighting it by `alpha` is what
// premultiplies it for PremultipliedBgra.
void BlendPixel(uint8_t* pixel, Color color, unsigned alpha, PixelLayout layout) {
    unsigned weight = alpha;
    if (layout != PixelLayout::Bgr) {
        pixel[3] = static_cast<uint8_t>(alpha + MultiplyChannels(pixel[3], Full - alpha));
        if (layout == PixelLayout::StraightBgra && pixel[3] != Full) {
            // Straight colour is weighted by its share of the new alpha. Alpha 128 over a pixel
            // with alpha 128 gives 192, so the weight is 128 * 255 / 192 = 170; over a pixel with
            // alpha 0 it is 255, and the old colour vanishes.
            weight = alpha * Full / pixel[3];
        }
    }
    const auto mix = [&](unsigned below, unsigned above) {
        return static_cast<uint8_t>((below * (Full - weight) + above * weight + Full / 2) / Full);
    };
    StorePixel(pixel, {mix(pixel[2], color.red), mix(pixel[1], color.green), mix(pixel[0], color.blue)}, false);
}

/// Memory that can be drawn in as it is.
class DirectTarget final : public PixelTarget {
public:
    DirectTarget(const RECT& bounds, const PixelRows& rows) : PixelTarget(bounds), rows_(rows) {}

    const PixelRows* Open(const RECT&) override {
        // GDI may still hold batched drawing for this bitmap, which has to land before the memory
        // is touched.
        GdiFlush();
        return &rows_;
    }

private:
    PixelRows rows_;
};

/// A window or device-dependent bitmap: each area is fetched, drawn on and put back.
class CopyingTarget final : public PixelTarget {
public:
    CopyingTarget(const RECT& bounds, HDC dc) : PixelTarget(bounds), dc_(dc), memory_(CreateCompatibleDC(nullptr)) {}

    // One bitmap serves all areas, so opening another area overwrites the last. Commit copies from
    // its top left corner and therefore needs the area that was opened last.
    const PixelRows* Open(const RECT& area) override {
        const SIZE size{area.right - area.left, area.bottom - area.top};
        if (!Reserve(size) || !BitBlt(memory_.get(), 0, 0, size.cx, size.cy, dc_, area.left, area.top, SRCCOPY)) {
            return nullptr;
        }
        GdiFlush();
        rows_.origin = {area.left, area.top};
        return &rows_;
    }

    void Commit(const RECT& area) override {
        BitBlt(dc_, area.left, area.top, area.right - area.left, area.bottom - area.top, memory_.get(), 0, 0, SRCCOPY);
    }

private:
    // Grows to the largest width and height asked for so far: 30 by 50 followed by 100 by 20 gives
    // 100 by 50. On failure the old bitmap and capacity stay in use.
    bool Reserve(SIZE size) {
        if (size.cx <= capacity_.cx && size.cy <= capacity_.cy) {
            return true;
        }
        size = {std::max(size.cx, capacity_.cx), std::max(size.cy, capacity_.cy)};
        DibSection larger = CreateDibSection(size.cx, size.cy);
        if (!larger.bitmap) {
            return false;
        }
        // Selected before the old bitmap is released below, since GDI does not delete a bitmap
        // that is still selected in a context.
        SelectObject(memory_.get(), larger.bitmap.get());
        rows_ = {PixelLayout::PremultipliedBgra, reinterpret_cast<uint8_t*>(larger.pixels.data()),
                 ptrdiff_t{size.cx} * 4};
        bitmap_ = std::move(larger.bitmap);
        capacity_ = size;
        return true;
    }

    HDC dc_;
    UniqueBitmap bitmap_;  // Outlives the context that it is selected in.
    UniqueDC memory_;
    SIZE capacity_{};
    PixelRows rows_;
};

/// GDI does not tell which way up a DIB section is, so this changes a pixel in memory and looks for it.
bool IsTopDown(HDC dc, const BITMAP& bitmap, const RECT& visible, POINT origin) {
    // The middle row of an odd height has the same address either way up, so the last visible row
    // is probed instead. If that is the middle row too, it is the sole visible row and either
    // answer leads to the same memory.
    const bool onMiddleRow = 2 * (visible.top - origin.y) == bitmap.bmHeight - 1;
    const POINT probe{visible.left, onMiddleRow ? visible.bottom - 1 : visible.top};
    uint8_t& blue = static_cast<uint8_t*>(bitmap.bmBits)[ptrdiff_t{probe.y - origin.y} * bitmap.bmWidthBytes +
                                                         ptrdiff_t{probe.x - origin.x} * bitmap.bmBitsPixel / 8];
    const COLORREF before = GetPixel(dc, probe.x, probe.y);
    blue ^= Full;
    const bool changed = GetPixel(dc, probe.x, probe.y) != before;
    blue ^= Full;
    return changed;
}

std::unique_ptr<PixelTarget> NewDibSectionTarget(HDC dc, RECT visible) {
    DIBSECTION section{};
    const BITMAP& bitmap = section.dsBm;
    if (GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof section, &section) != sizeof section || !bitmap.bmBits ||
        bitmap.bmBitsPixel < 24) {
        return nullptr;
    }
    POINT origin{};
    // Gives the bitmap's top left pixel in drawing coordinates: a viewport origin of (10, 5) makes
    // it (-10, -5).
    DPtoLP(dc, &origin, 1);
    const RECT whole{origin.x, origin.y, origin.x + bitmap.bmWidth, origin.y + bitmap.bmHeight};
    if (!IntersectRect(&visible, &visible, &whole)) {
        return nullptr;
    }
    PixelRows rows{bitmap.bmBitsPixel == 24 ? PixelLayout::Bgr : PixelLayout::PremultipliedBgra,
                   static_cast<uint8_t*>(bitmap.bmBits), bitmap.bmWidthBytes, origin};
    if (!IsTopDown(dc, bitmap, visible, origin)) {
        // The top row is last in memory: with 3 rows of 400 bytes, `bits` moves on by 800 and the
        // stride becomes -400.
        rows.bits += rows.stride * (bitmap.bmHeight - 1);
        rows.stride = -rows.stride;
    }
    return std::make_unique<DirectTarget>(visible, rows);
}

}  // namespace

void PixelRows::Blend(int x, int y, std::span<const uint8_t> coverage, std::span<const Color> colors) const {
    const int pixelSize = PixelSize();
    const size_t colorStep = colors.size() == 1 ? 0 : 1;
    const Color* color = colors.data();
    uint8_t* pixel = At(x, y);
    for (const uint8_t covered : coverage) {
        if ((covered & color->alpha) == Full) {
            StorePixel(pixel, *color, layout != PixelLayout::Bgr);
        } else if (const uint8_t alpha = MultiplyChannels(covered, color->alpha); alpha != 0) {
            BlendPixel(pixel, *color, alpha, layout);
        }
        pixel += pixelSize;
        color += colorStep;
    }
}

void PixelRows::Store(int x, int y, std::span<const uint8_t> coverage, Color color) const {
    const Color stored = layout == PixelLayout::PremultipliedBgra ? Premultiplied(color) : color;
    const int pixelSize = PixelSize();
    const bool hasAlpha = layout != PixelLayout::Bgr;
    uint8_t* pixel = At(x, y);
    for (const uint8_t covered : coverage) {
        if (covered > Full / 2) {
            StorePixel(pixel, stored, hasAlpha);
        }
        pixel += pixelSize;
    }
}

void PixelRows::Fill(const RECT& area, Color color) const {
    const std::vector<uint8_t> covered(area.right - area.left, Full);
    Store(area.left, area.top, covered, color);
    for (int y = area.top + 1; y < area.bottom; ++y) {
        std::memcpy(At(area.left, y), At(area.left, area.top), covered.size() * PixelSize());
    }
}

std::unique_ptr<PixelTarget> NewPixelTarget(HDC dc) {
    const DWORD type = GetObjectType(dc);
    if ((type != OBJ_DC && type != OBJ_MEMDC) || GetDeviceCaps(dc, TECHNOLOGY) != DT_RASDISPLAY ||
        GetMapMode(dc) != MM_TEXT) {
        return nullptr;
    }
    RECT visible{};
    // Writing to memory passes GDI's clipping by, so the clip must be a single rectangle that the
    // bounds can stand for. With other regions BitBlt does the clipping.
    if (GetClipBox(dc, &visible) == SIMPLEREGION && type == OBJ_MEMDC) {
        if (auto direct = NewDibSectionTarget(dc, visible)) {
            return direct;
        }
    }
    return std::make_unique<CopyingTarget>(visible, dc);
}

// The rows point into the image, which must outlive the target and keep its buffer.
std::unique_ptr<PixelTarget> NewPixelTarget(RasterImage& image) {
    if ((image.Format() != PixelFormat::Bgra32 && image.Format() != PixelFormat::Bgr24) || !image.IsValid()) {
        return nullptr;
    }
    const PixelLayout layout = image.Format() == PixelFormat::Bgr24 ? PixelLayout::Bgr : PixelLayout::StraightBgra;
    return std::make_unique<DirectTarget>(RECT{0, 0, image.Width(), image.Height()},
                                          PixelRows{layout, image.Row(0), image.Stride()});
}

}  // namespace vesk
