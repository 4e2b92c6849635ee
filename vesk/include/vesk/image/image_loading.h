#pragma once

#include <cstdint>
#include <span>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/image/image_type.h"
#include "vesk/image/raster_image.h"

namespace vesk {

/// Milliseconds to wait for a file that another program holds.
inline constexpr int ImageOpenTimeout = 3000;

// These four give an empty image on failure, and the bits per pixel that the source stores in `sourceBits` (0 on
// failure). From memory, only types with an ImageCode are read.
RasterImage LoadImageFromMemory(ImageType type, std::span<const uint8_t> data, int* sourceBits = nullptr);
/// From a resource of the program, of the type RCDATA unless another is given; `name` may be a MAKEINTRESOURCE
/// number.
RasterImage LoadImageFromResource(const wchar_t* name, ImageType type = ImageType::Png, int* sourceBits = nullptr,
                                  const wchar_t* resourceType = RT_RCDATA);
/// The extension gives the type. Failure is reported to the task.
RasterImage LoadImageFile(TaskContext& task, const WideString& path, int timeout = ImageOpenTimeout,
                          int* sourceBits = nullptr);
RasterImage LoadImageFileQuiet(const WideString& path, int* sourceBits = nullptr);

struct ImageFileRequest {
    WideString path;
    int timeout = ImageOpenTimeout;
    ImageTypeFilter filter = nullptr;
    RasterImage image = {};  ///< Out; empty unless the load succeeded.
    int sourceBits = 0;      ///< Out: the bits per pixel that the file stores.
};

/// Loads a file with status text, progress and error messages. The pages of a TIFF file come one below the other.
[[nodiscard]] TaskResult OpenImageFile(TaskContext& task, ImageFileRequest& request);

struct PictureFrameRequest {
    WideString path;
    int frameNumber = 1;  ///< Counted from 1.
    int timeout = ImageOpenTimeout;
    RasterImage image = {};  ///< Out; empty unless the load succeeded.
    int sourceBits = 0;      ///< Out.
    int frameCount = 0;      ///< Out, also when there is no such frame.
};

/// Loads one page of a picture file. Vector pictures are rasterised at 72 dots per inch.
[[nodiscard]] TaskResult LoadImageFrame(TaskContext& task, PictureFrameRequest& request);

}  // namespace vesk
