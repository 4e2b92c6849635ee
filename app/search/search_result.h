#pragma once

#include "app/search/feature_index.h"

namespace varnelo {

class MainScoreWindow;
class Notices;

/// Runs what the user found, and shows where it lives for the next time.
void RunSearchResult(MainScoreWindow& window, Notices& notices, const FeatureEntry& entry);

}  // namespace varnelo
