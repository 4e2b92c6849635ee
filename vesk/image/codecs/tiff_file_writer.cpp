/*
 * Writes TIFF pages through one of two writers, picked in the constructor by palette size;
 * WriteFrame and Finish both go to that writer.
 */
#include "tiff_file_writer.h"

namespace vesk {

TiffFileWriter::TiffFileWriter(int paletteSize) {
    if (const int bits = PaletteBitsPerPixel(paletteSize)) pages_.emplace<IndexedTiffWriter>(bits);
}

bool TiffFileWriter::WriteFrame(const RasterImage& image) {
    return std::visit([&](auto& pages) { return pages.WriteFrame(image); }, pages_);
}

bool TiffFileWriter::Finish(ByteSink& sink) {
    return std::visit([&](auto& pages) { return pages.Finish(sink); }, pages_);
}

}  // namespace vesk
