#pragma once

#include "app/search/feature_index.h"

namespace varnelo {

class MainScoreWindow;

/// Runs what the user found, and shows where it lives for the next time.
void RunSearchResult(MainScoreWindow& window, const FeatureEntry& entry);

}  // namespace varnelo
