#pragma once

#include <optional>

#include "score/model/namespace.h"
#include "vesk/controls/numeric_edit.h"

namespace varnelo {

/// For the distance between staves or systems, in millimetres.
inline constexpr NumericEditSettings DistanceField = {.decimals = 2, .minimum = 0, .maximum = 999, .step = 0.1};

/// The field's number, not limited to its range. A field that still shows `original`, rounded, gives that exactly.
std::optional<float> ReadDistance(const NumericEdit& field, const NativeWindow& edit, float original);

/// Why the distance is refused; empty when it is good. One of the feature variants lowers every minimum to 0.
WideString DescribeBadDistance(std::optional<float> distance, float minimum, float maximum = DistanceField.maximum);

/// Such as "Kan niet kleiner zijn dan 21.00mm".
WideString LimitText(std::wstring_view text, float millimetres);

}  // namespace varnelo
