#pragma once

#include <string_view>

#include "vesk/core/task_context.h"
#include "vesk/image/image_save_options.h"
#include "vesk/image/image_type.h"
#include "vesk/image/raster_image.h"

namespace vesk {

class ByteSink;
class ByteSource;

struct DecodeRequest {
    ByteSource& source;
    RasterImage& target;
    std::wstring_view path = {};  ///< The file behind `source`; empty for data in memory.
    int dotsPerInch = 96;         ///< At which a vector picture is rasterised.
    int sourceBits = 0;           ///< Out: the bits per pixel that the file stores.
};

struct EncodeRequest {
    const RasterImage& image;
    ByteSink& sink;
    ImageSaveOptions options = {};
};

using ImageDecoder = TaskResult (*)(TaskContext& task, DecodeRequest& request);

/// Supplies the decoder of a type that needs a higher layer, as SVG does. Call it at start-up, before other threads
/// load images.
void RegisterImageDecoder(ImageType type, ImageDecoder decoder);

/// Run the codec of a type and report its failure to the task. A type without a codec and an invalid image fail
/// without a message. The target of a failed decode may be partly filled.
[[nodiscard]] TaskResult DecodeImage(TaskContext& task, ImageType type, DecodeRequest& request);
[[nodiscard]] TaskResult EncodeImage(TaskContext& task, ImageType type, const EncodeRequest& request);

/// Decodes whatever GDI+ recognises in the source, without reporting failure. Pages come one below the other.
[[nodiscard]] TaskResult DecodeWithGdiPlus(TaskContext& task, DecodeRequest& request);

}  // namespace vesk
