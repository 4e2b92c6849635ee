#pragma once

#include <optional>
#include <span>
#include <string>

#include "score/model/namespace.h"

namespace varnelo {

// Why a verb refused its input, in one line; nothing when it succeeded.
using Refusal = std::optional<std::wstring>;

// The paths that follow the verb on the command line; the table of verbs guarantees their number.
using Paths = std::span<const std::wstring>;

// Converts a picture; the extensions give the formats.
Refusal ConvertPicture(Paths paths);

}  // namespace varnelo
