#include "vesk/image/crop_rotate.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace vesk {
namespace {

/// A plane as it looks after a turn.
struct TurnedPlane {
    const uint8_t* origin = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t columnStep = 0;
    ptrdiff_t rowStep = 0;
};

TurnedPlane Turn(const ConstPlane& plane, QuarterTurn angle, ptrdiff_t size) {
    const uint8_t* lastRow = plane.Row(plane.height - 1);
    const ptrdiff_t lastColumn = (plane.width - 1) * size;
    switch (angle) {
        case QuarterTurn::None:
            return {plane.data, plane.width, plane.height, size, plane.stride};
        case QuarterTurn::Right:
            return {lastRow, plane.height, plane.width, -plane.stride, size};
        case QuarterTurn::Half:
            return {lastRow + lastColumn, plane.width, plane.height, -size, -plane.stride};
        case QuarterTurn::Left:
            return {plane.data + lastColumn, plane.height, plane.width, plane.stride, -size};
    }
    return {};
}

/// Tiles of a quarter turn, in pixels a side: packed pixels in tiles of 6 x 6, which are laid while more than 6 pixels
/// remain along both sides; the samples of a plane in tiles of 8 x 8.
template <int Size>
struct TileLayout {
    static constexpr int64_t side = Size == 1 ? 8 : 6;
    static int64_t Count(int64_t pixels) {
        if constexpr (Size == 1) return pixels / side;
        return pixels > side ? (pixels - side - 1) / side + 1 : 0;
    }
};

/// Copies what the destination covers when its corner lies at (left, top) of the turned source.
template <int Size>
void CopyOverlap(const ConstPlane& plane, QuarterTurn angle, int64_t left, int64_t top, const Plane& destination) {
    const TurnedPlane source = Turn(plane, angle, Size);
    const int64_t startX = std::max<int64_t>(left, 0);
    const int64_t startY = std::max<int64_t>(top, 0);
    const int64_t endX = std::min<int64_t>(left + destination.width, source.width);
    const int64_t endY = std::min<int64_t>(top + destination.height, source.height);
    if (startX >= endX || startY >= endY) return;
    const auto copyPixels = [&](int64_t x, int64_t y, int64_t count) {
        const uint8_t* from = source.origin + y * source.rowStep + x * source.columnStep;
        uint8_t* to = destination.Row(static_cast<int>(y - top)) + (x - left) * Size;
        if (angle == QuarterTurn::None) {
            std::copy_n(from, count * Size, to);
        } else if (angle == QuarterTurn::Half && Size == 1) {
            // A plane's samples lie backwards in one block: reversed in whole groups rather than one by one.
            std::reverse_copy(from - (count - 1), from + 1, to);
        } else {
            for (int64_t i = 0; i < count; ++i) std::memcpy(to + i * Size, from + i * source.columnStep, Size);
        }
    };
    if (angle == QuarterTurn::None || angle == QuarterTurn::Half) {
        for (int64_t y = startY; y < endY; ++y) copyPixels(startX, y, endX - startX);
        return;
    }
    // A quarter turn reads down the source's columns: tiles keep the rows they read, and those they write, in the
    // cache. What the tiles leave at the right and at the bottom goes pixel by pixel.
    using Tiles = TileLayout<Size>;
    const int64_t tiledEndX = startX + Tiles::Count(endX - startX) * Tiles::side;
    const int64_t tiledEndY = startY + Tiles::Count(endY - startY) * Tiles::side;
    if (tiledEndX > startX) {
        for (int64_t tileY = startY; tileY < tiledEndY; tileY += Tiles::side) {
            for (int64_t tileX = startX; tileX < tiledEndX; tileX += Tiles::side) {
                for (int64_t y = tileY; y < tileY + Tiles::side; ++y) copyPixels(tileX, y, Tiles::side);
            }
        }
    }
    for (int64_t y = startY; y < endY; ++y) {
        const int64_t from = y < tiledEndY ? tiledEndX : startX;
        if (from < endX) copyPixels(from, y, endX - from);
    }
}

/// Checks what every crop asks of its images, and gives the destination its pixels.
bool PrepareCrop(const RasterImage& source, const CropRotateRequest& request, RasterImage& destination) {
    const bool sizeAgrees = destination.Width() == int64_t{request.right} - request.left &&
                            destination.Height() == int64_t{request.bottom} - request.top;
    if (!source.IsValid() || destination.Format() != source.Format() || !sizeAgrees ||
        !destination.Create(destination.Info())) {
        return false;
    }
    destination.Erase();
    return true;
}

template <int Size>
void CropPackedPixels(const RasterImage& source, const CropRotateRequest& request, RasterImage& destination) {
    CopyOverlap<Size>(source.GetPlane(), request.angle, request.left, request.top, destination.GetPlane());
}

}  // namespace

CropRotateRequest MakeCropRequest(int x0, int y0, int x1, int y1, QuarterTurn angle) {
    return {angle, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

CropRotateRequest MakePlanarCropRequest(int x0, int y0, int x1, int y1) {
    CropRotateRequest request = MakeCropRequest(x0, y0, x1, y1);
    request.fillY = 16;
    request.fillU = request.fillV = 128;
    return request;
}

void SetCropRect(CropRotateRequest& request, int x0, int y0, int x1, int y1) {
    const CropRotateRequest corners = MakeCropRequest(x0, y0, x1, y1);
    request.left = corners.left;
    request.top = corners.top;
    request.right = corners.right;
    request.bottom = corners.bottom;
}

TaskResult CropRotatePacked(const RasterImage& source, const CropRotateRequest& request, RasterImage& destination,
                            int bytesPerPixel) {
    const PixelFormat format = source.Format();
    // Yuy2 shares its chroma between pixel pairs and Nv12 and the planar formats keep it in planes of their own.
    const bool wholePixels = !IsYuv(format) && PixelFormatBitsPerPixel(format) == bytesPerPixel * CHAR_BIT;
    if (!wholePixels || !PrepareCrop(source, request, destination)) {
        return TaskResult::Failed;
    }
    switch (bytesPerPixel) {
        case 1:
            CropPackedPixels<1>(source, request, destination);
            break;
        case 2:
            CropPackedPixels<2>(source, request, destination);
            break;
        case 3:
            CropPackedPixels<3>(source, request, destination);
            break;
        case 4:
            CropPackedPixels<4>(source, request, destination);
            break;
        default:
            return TaskResult::Failed;
    }
    return TaskResult::Done;
}

TaskResult CropRotateImage(const RasterImage& source, const CropRotateRequest& request, RasterImage& destination,
                           CropFormats formats) {
    const PixelFormat format = source.Format();
    const bool listed = format >= PixelFormat::Bgra32 && format <= PixelFormat::Rgba32 &&
                        !(formats == CropFormats::WithoutXrgb1555 && format == PixelFormat::Xrgb1555);
    if (!listed) return TaskResult::Failed;
    return CropRotatePacked(source, request, destination, BytesPerPixel(format));
}

TaskResult CropRotatePlanar(const RasterImage& source, const CropRotateRequest& request, RasterImage& destination) {
    if (!IsPlanar(source.Format()) || !PrepareCrop(source, request, destination)) return TaskResult::Failed;
    for (const PlaneId id : {PlaneId::Main, PlaneId::U, PlaneId::V}) {
        const int halving = id == PlaneId::Main ? 0 : 1;
        CopyOverlap<1>(source.GetPlane(id), request.angle, request.left >> halving, request.top >> halving,
                       destination.GetPlane(id));
    }
    return TaskResult::Done;
}

}  // namespace vesk
