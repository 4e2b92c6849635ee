#pragma once

#include "score/model/base/records.h"
#include "vesk/core/geometry.h"

namespace varnelo {

/// What lies under a point, from the page inwards, as far as anything does.
struct ScoreHit {
    Page* page = nullptr;
    System* system = nullptr;
    Measure* measure = nullptr;
    StaffMeasure* staffMeasure = nullptr;
    /// From the page's top left corner, in millimetres.
    PointF point;
    /// The point lies past the end of the music.
    bool outside = false;
};

/// The point is in the scene, in millimetres. Only the note area of a measure counts. `bias` is the share of the gap
/// between two systems or staves that belongs to the upper one.
ScoreHit HitTest(const Score& score, PointF point, float bias = 0.5f);
/// The same, but the clef, the signatures and the margins of a measure count too.
StaffMeasure* HitTestMeasure(const Score& score, PointF point);

}  // namespace varnelo
