// Times the conversion and scaling of a picture of 4,000 x 3,000 pixels, and the saving of a film frame as a GIF.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "vesk/image/gdiplus_session.h"
#include "vesk/image/image_conversion.h"
#include "vesk/image/image_saving.h"
#include "vesk/image/image_scaling.h"
#include "vesk/image/pixel_iterator.h"

using namespace vesk;

namespace {

/// Prints the best of three runs.
void Time(const char* name, auto work) {
    auto best = std::chrono::duration<double, std::milli>::max();
    bool succeeded = true;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // The work stands before the &&, so it still runs, and is timed, after an earlier run has
        // failed. One failure marks the whole line.
        succeeded = work() && succeeded;
        // The clock's own duration type differs from that of best, so the type is named to have
        // the difference converted to milliseconds in floating point.
        best = std::min<decltype(best)>(best, std::chrono::steady_clock::now() - start);
    }
    std::printf("%-34s %6.0f ms%s\n", name, best.count(), succeeded ? "" : " (failed)");
}

}  // namespace

int wmain() {
    using enum PixelFormat;
    const GdiPlusSession gdiPlus;
    RasterImage photo(Bgra32, 4000, 3000);
    photo.FillColour({200, 100, 50});
    // Converted here, outside the timings, as the source for the conversion back and for the
    // planar scaling.
    const RasterImage video = ConvertedImage(photo, Yuv420);
    RasterImage frame(Bgra32, 1920, 1440);
    RasterImage planarFrame(Yuv420, 1920, 1440);

    Time("Bgra32 to Bgr24", [&] { return ConvertedImage(photo, Bgr24).IsValid(); });
    Time("Bgra32 to Rgb565", [&] { return ConvertedImage(photo, Rgb565).IsValid(); });
    Time("Bgra32 to Yuv420", [&] { return ConvertedImage(photo, Yuv420).IsValid(); });
    Time("Yuv420 to Bgra32", [&] { return ConvertedImage(video, Bgra32).IsValid(); });
    // A quarter turn swaps the sides, so the target is 3000 wide and 4000 high.
    RasterImage turned(Bgra32, 3000, 4000);
    Time("Bgra32 turned by a pixel walk", [&] {
        PixelIterator reader;
        PixelIterator writer;
        reader.Init(std::as_const(photo), PixelOrder::TurnRight);
        writer.InitWriter(turned);
        for (; !reader.AtEnd(); reader.Advance(), writer.Advance()) writer.Write(reader.Read());
        // The loop stops with the reader, so a writer that is at its end too shows that both walks
        // had the same number of pixels.
        return writer.AtEnd();
    });
    // The Resize functions take the target first, the Scale functions the source.
    Time("to 1920 x 1440: nearest", [&] { return ResizeImageNearest(frame, photo) == TaskResult::Done; });
    Time("to 1920 x 1440: smooth", [&] { return ScaleImageSmooth(photo, frame) == TaskResult::Done; });
    Time("to 1920 x 1440: smooth, 32 bits", [&] { return ScaleImageSmooth32(photo, frame) == TaskResult::Done; });
    Time("to 1920 x 1440: planar", [&] { return ScaleImagePlanar(video, planarFrame) == TaskResult::Done; });
    Time("to 1920 x 1440: GDI+ bicubic", [&] { return ResizeImageSmooth(frame, photo); });

    // A page of a film: white, with staff lines, and grey edges where notes and letters are smoothed.
    RasterImage page(Bgra32, 1280, 720);
    page.FillColour(colors::White);
    std::vector<Color> row(1280);
    for (int y = 0; y < 720; ++y) {
        page.ReadRow(y, row);
        for (int x = 0; x < 1280; ++x) {
            // Any 40 successive rows hold five multiples of 8, so each band of 60 rows gets five
            // black lines and then a blank stretch.
            if (y % 60 < 40 && y % 8 == 0) row[static_cast<size_t>(x)] = colors::Black;
            // Picks about 6 pixels in 97, spread over the lines and the white alike. At x = 1, y =
            // 30 the sum is 97, which leaves 0, so that pixel becomes grey level 30. The products
            // give many different greys, as smoothed edges do.
            if ((x * 7 + y * 3) % 97 < 6) {
                const auto level = static_cast<uint8_t>((x * y) % 256);
                row[static_cast<size_t>(x)] = Color{level, level, level};
            }
        }
        page.WriteRow(y, row);
    }
    Time("1280 x 720 film frame to GIF", [&] { return !SaveImageToMemory(page, ImageType::Gif).empty(); });
    return 0;
}
