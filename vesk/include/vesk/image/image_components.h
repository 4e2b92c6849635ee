#pragma once

#include <optional>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/image/image_type.h"

namespace vesk {

/// Makes the component of a type available and gives its path, which is empty for a type that needs none. An
/// installed component is checked for an update only at its first request of a run; a missing one at every request.
std::optional<WideString> EnsureImageComponent(ImageType type, TaskContext& task);

/// The number of raw images that the camera-raw converter finds in a camera or TIFF file; 0 when it finds none or
/// is absent. A TIFF file never causes the converter to be installed.
int GetRawImageCount(const WideString& path, TaskContext& task);

}  // namespace vesk
