#pragma once

#include "indexed_image.h"
#include "vesk/core/byte_stream.h"

namespace vesk {

/// Writes one picture of at most 256 colours as a GIF file: the header, a screen descriptor with a global colour
/// table, the image and its LZW-coded pixels, and the trailer. False when the sink fails or the picture does not fit.
bool WriteGifFile(const IndexedImage& image, ByteSink& sink);

}  // namespace vesk
