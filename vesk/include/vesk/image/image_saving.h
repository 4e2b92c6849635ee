#pragma once

#include <memory>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/image/image_save_options.h"
#include "vesk/image/image_type.h"
#include "vesk/image/raster_image.h"

namespace vesk {

/// The bytes of an image file; empty on failure and for a type without an ImageCode.
ByteBuffer SaveImageToMemory(const RasterImage& image, ImageType type, const ImageSaveOptions& options = {});

/// Writes one image through an ImageExportSession.
[[nodiscard]] TaskResult SaveImageFile(TaskContext& task, const RasterImage& image, const WideString& path,
                                       const ImageSaveOptions& options = {});

/// Writes an image file frame by frame into a temporary file, which takes the target's place only in a successful
/// Close. A failed, cancelled or abandoned export leaves the target as it was.
class ImageExportSession {
public:
    ImageExportSession();
    ~ImageExportSession();

    /// The extension gives the type.
    [[nodiscard]] TaskResult Open(TaskContext& task, const WideString& path, const ImageSaveOptions& options = {});
    /// Whether the open file takes more than one frame.
    bool SupportsFrames() const;
    /// The image is not needed after the call.
    [[nodiscard]] TaskResult WriteFrame(TaskContext& task, const RasterImage& image);
    /// True when there were frames, all of them were written, and the target has been replaced.
    [[nodiscard]] bool Close();

private:
    struct OpenFile;
    std::unique_ptr<OpenFile> file_;
};

}  // namespace vesk
