#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "vesk/image/pixel_format.h"

namespace vesk {

/// FFmpeg's pixel format for one of ours; none for the indexed formats.
AVPixelFormat FfmpegPixelFormatOf(PixelFormat format);

}  // namespace vesk
