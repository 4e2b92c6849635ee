#pragma once

#include <optional>

#include "vesk/image/image_codec.h"

namespace vesk {

/// The converter's path, without installing it.
std::optional<WideString> InstalledRawConverter();

/// Has the converter program turn the rest of the source into a pixmap, and decodes that.
[[nodiscard]] TaskResult ConvertCameraRaw(TaskContext& task, DecodeRequest& request, const WideString& converter);

}  // namespace vesk
