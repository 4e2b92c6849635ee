#pragma once

#include <variant>

#include "indexed_tiff_writer.h"
#include "vesk/core/byte_stream.h"
#include "vesk/core/com.h"
#include "vesk/image/gdiplus_bitmap.h"

namespace vesk {

/// Whether a palette size asks for indexed colours, which the GDI+ encoders here do not make.
constexpr bool AsksForPalette(int paletteSize) {
    return paletteSize >= 1 && paletteSize <= 256;
}

/// The bits per pixel of the colour-mapped pages that a palette size asks for; 0 keeps the image's own format.
constexpr int PaletteBitsPerPixel(int paletteSize) {
    if (!AsksForPalette(paletteSize)) return 0;
    return paletteSize <= 2 ? 1 : paletteSize <= 16 ? 4 : 8;
}

/// Collects the pages of a TIFF file through GDI+. The encoder reads back what it wrote, so the file is built in
/// memory.
class GdiPlusFrameWriter {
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

/// The pages of a TIFF file in the format that the palette size of the save options asks for: colour-mapped pages
/// by the program's own writer, as GDI+ makes none, and pages of the image's own format through GDI+.
class TiffFileWriter {
public:
    explicit TiffFileWriter(int paletteSize = 0);

    [[nodiscard]] bool WriteFrame(const RasterImage& image);
    [[nodiscard]] bool Finish(ByteSink& sink);

private:
    std::variant<GdiPlusFrameWriter, IndexedTiffWriter> pages_;
};

}  // namespace vesk
