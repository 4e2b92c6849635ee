#pragma once

#include "vesk/core/byte_stream.h"
#include "vesk/core/com.h"
#include "vesk/image/gdiplus_bitmap.h"

namespace vesk {

/// Whether a palette size asks for indexed colours, which the GDI+ encoders here do not make.
constexpr bool AsksForPalette(int paletteSize) {
    return paletteSize >= 1 && paletteSize <= 256;
}

/// Collects the pages of a TIFF file. The encoder reads back what it wrote, so the file is built in memory.
class TiffFileWriter {
public:
    /// The image is not needed after the call.
    [[nodiscard]] bool WriteFrame(const RasterImage& image);
    /// Writes the file into the sink; without pages there is nothing to write, and the answer is true.
    [[nodiscard]] bool Finish(ByteSink& sink);

private:
    ComPtr<IStream> stream_;
    RasterImage firstImage_;
    GdiPlusBitmap firstPage_;  // Over `firstImage_`; GDI+ keeps its encoder in it.
};

}  // namespace vesk
