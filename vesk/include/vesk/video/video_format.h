#pragma once

#include "vesk/image/image_info.h"

namespace vesk {

/// The pictures of a film: their image descriptor and their timing.
struct VideoFormat {
    ImageInfo image;
    double frameRate = 30;  ///< Frames a second.
    double nominalRate = 30;
    double startSeconds = 0;
    uint8_t flag = 0;

    /// Back to no format and no size at 30 frames a second; the pixel shape stays.
    void ClearImage() {
        const int32_t aspectX = image.aspectX, aspectY = image.aspectY;
        image = ImageInfo();
        image.aspectX = aspectX;
        image.aspectY = aspectY;
        frameRate = 30;
    }
};

}  // namespace vesk
