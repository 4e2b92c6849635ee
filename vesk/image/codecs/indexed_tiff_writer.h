#pragma once

#include "vesk/core/byte_stream.h"
#include "vesk/image/raster_image.h"

namespace vesk {

/// Writes the pages of a baseline colour-mapped TIFF file: each page reduced to the colours its depth holds (1, 4 or
/// 8 bits per pixel), uncompressed, in one strip, with its resolution. The file is built in memory, as the GDI+
/// writer's is, and goes to the sink only once it is whole.
class IndexedTiffWriter {
public:
    explicit IndexedTiffWriter(int bitsPerPixel);

    /// The image is not needed after the call. False when it has no pixels or the file would pass 4 GB.
    [[nodiscard]] bool WriteFrame(const RasterImage& image);
    /// Writes the file into the sink; without pages there is nothing to write, and the answer is true.
    [[nodiscard]] bool Finish(ByteSink& sink);

private:
    bool AddPage(const RasterImage& image);

    int bitsPerPixel_;
    MemorySink file_;
    uint64_t nextPageLink_ = 0;  // Where the offset of the next page goes: in the header, then in the last page.
};

}  // namespace vesk
