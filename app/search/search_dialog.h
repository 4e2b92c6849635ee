#pragma once

#include <optional>

#include "app/search/feature_index.h"

namespace varnelo {

/// Lists what a query finds, and searches again as the user changes it. Answers the entry that was chosen.
std::optional<FeatureEntry> ChooseFeature(HWND owner, const FeatureList& index, const WideString& query);

}  // namespace varnelo
