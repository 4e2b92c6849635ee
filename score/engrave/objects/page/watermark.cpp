/*
 * Draws a score's watermark across a sheet: an image fitted to it, then a text, either of which
 * may be absent. The image comes from a cache that lasts from one paint to the next and holds a
 * single, already translucent copy. The text is drawn directly, with its opacity put into the
 * colour.
 */
#include "score/engrave/objects/page/watermark.h"

#include <mutex>
#include "score/engrave/symbols/score_text.h"
#include "vesk/core/file.h"
#include "vesk/image/image_loading.h"
#include "vesk/image/image_operations.h"

namespace varnelo {
namespace {

// Multiplying first matters, since in whole numbers 50 / 100 would already be 0.
int OpacityToAlpha(int percent) {
    return std::clamp(percent, 0, 100) * Color::Opaque / 100;
}

/// Keeps the last image that was asked for, since every page asks for the same one at every paint.
class WatermarkImageCache {
public:
    /// Null when the file cannot be read.
    std::shared_ptr<const RasterImage> Get(const Watermark& watermark) {
        // The time of modification is part of the key, so a file saved again under the same path
        // is loaded anew.
        const Key key{watermark.imagePath, FileModifiedTime(watermark.imagePath),
                      OpacityToAlpha(watermark.imageOpacity)};
        // The lock is held while loading, so a second paint waits for the image instead of loading
        // it too. The shared pointer keeps an image alive for its caller even when another one
        // takes its place here.
        const std::lock_guard lock(mutex_);
        // A failed load leaves no image, so an unreadable file is tried again at the next call.
        if (!image_ || key != key_) {
            const RasterImage loaded = LoadImageFileQuiet(key.path);
            image_ = loaded.IsValid() ? std::make_shared<RasterImage>(MakeTranslucentCopy(loaded, key.alpha)) : nullptr;
            key_ = key;
        }
        return image_ && image_->IsValid() ? image_ : nullptr;
    }

private:
    struct Key {
        WideString path;
        TimeValue modified{};
        int alpha = 0;

        bool operator==(const Key&) const = default;
    };

    std::mutex mutex_;
    Key key_;
    std::shared_ptr<const RasterImage> image_;
};

TextAlign ToTextAlign(WatermarkAlignment alignment) {
    // The cast relies on both enumerations giving the same values to the same alignments.
    return static_cast<TextAlign>(alignment);
}

// Spare room is negative for an image larger than the sheet; centred, it then sticks out equally
// on both sides.
float AlignedStart(WatermarkAlignment alignment, float spareRoom) {
    switch (alignment) {
        case WatermarkAlignment::Centre:
            return spareRoom / 2;
        case WatermarkAlignment::Far:
            return spareRoom;
        default:
            return 0;
    }
}

void DrawImageWatermark(const Painter& painter, SizeF sheet, const Watermark& watermark) {
    static WatermarkImageCache cache;
    const std::shared_ptr<const RasterImage> image = cache.Get(watermark);
    if (!image) {
        return;
    }
    const SizeF pixels{static_cast<float>(image->Width()), static_cast<float>(image->Height())};
    const float share = static_cast<float>(watermark.imageScale) / 100;
    // At 100 percent the image just fits within the sheet with its proportions kept. An image of
    // 1000 by 1000 pixels at 50 percent on a sheet of 200 by 300 gets a scale of 0.5 * 0.2 = 0.1,
    // so it measures 100 by 100.
    const float scale = share * std::min(sheet.width / pixels.width, sheet.height / pixels.height);
    const SizeF size{pixels.width * scale, pixels.height * scale};
    painter.Target().DrawImage(*image, AlignedStart(watermark.imageHAlign, sheet.width - size.width),
                               AlignedStart(watermark.imageVAlign, sheet.height - size.height), size.width,
                               size.height);
}

void DrawTextWatermark(Painter painter, SizeF sheet, const Watermark& watermark) {
    RectF box{0, 0, sheet.width, sheet.height};
    TextFormat format{
        .hAlign = ToTextAlign(watermark.textHAlign), .vAlign = ToTextAlign(watermark.textVAlign), .clip = false};
    if (watermark.diagonal) {
        const float height = MeasureText(watermark.text, watermark.textFont).height;
        // The origin moves to the bottom left corner and the x axis turns to run to the top right
        // one. The box is then as long as the diagonal and lies half above and half below it,
        // which centres the text on the sheet.
        painter = painter.At({0, sheet.height}).Rotated(std::atan2(-sheet.height, sheet.width));
        box = {0, -height / 2, std::hypot(sheet.width, sheet.height), height / 2};
        format.hAlign = TextAlign::Centre;
    }
    Canvas& canvas = painter.Target();
    canvas.SetFont(watermark.textFont);
    const auto alpha = static_cast<uint8_t>(OpacityToAlpha(watermark.textOpacity));
    canvas.DrawText(watermark.textColor.WithAlpha(alpha), watermark.text, format, box);
}

}  // namespace

void DrawWatermark(const Painter& painter, SizeF sheet, const Watermark& watermark) {
    // An image with no opacity is skipped here, before its file is looked at.
    if (watermark.imageEnabled && !watermark.imagePath.empty() && watermark.imageOpacity > 0) {
        DrawImageWatermark(painter, sheet, watermark);
    }
    if (watermark.textEnabled && !watermark.text.empty()) {
        DrawTextWatermark(painter, sheet, watermark);
    }
}

}  // namespace varnelo
