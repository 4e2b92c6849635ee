#pragma once

#include "app/services/optional_services.h"

namespace varnelo {

/// Exports the active score as a film of its pages, played.
class ScoreVideoExport final : public VideoExport {
public:
    void Export(MainScoreWindow& window, ScoreTab& tab) override;
};

}  // namespace varnelo
