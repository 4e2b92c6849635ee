/*
 * Finds what lies under a point by narrowing from page to system to measure to staff, where each
 * step runs only if the one before found something. One hit record carries the state: the first
 * step turns its point from scene into page coordinates, and the later steps rely on that.
 * Vertical gaps are shared out by `bias`, whereas a point beside the measures hits none of them.
 */
#include "score/model/hit_test.h"

#include <cmath>
#include <limits>

#include "score/model/score.h"

namespace varnelo {

namespace {

/// Finds the page and makes the point relative to it.
void HitPage(const Score& score, ScoreHit& hit) {
    const bool sideBySide = score.pageArrangement == PageArrangement::SideBySide;
    // Pages of an arrangement that is not known all lie at the origin, where no point finds one.
    if (!sideBySide && score.pageArrangement != PageArrangement::Stacked) return;
    // The origin of page 1 serves as the distance between pages. With 220 across, x = 450 gives
    // 2.05 and so index 2, counted from 0.
    const PointF pitch = score.PageOrigin(1);
    const float pages = sideBySide ? hit.point.x / pitch.x : hit.point.y / pitch.y;
    // Truncation goes towards zero, so a point just before the first page gets index 0, keeps its
    // negative coordinate and misses the rectangle.
    const int index = RoundFloat(std::trunc(pages));
    hit.point -= score.PageOrigin(index);
    hit.outside = index >= score.PageCount();
    if (RectF{0, 0, score.pageWidth, score.pageHeight}.Contains(hit.point)) hit.page = score.GetPage(index);
}

void HitSystem(const Score& score, float bias, ScoreHit& hit) {
    for (System& system : hit.page->Systems()) {
        if (system.IsFirstOnPage() && hit.point.y < system.y) return;
        const System* next = score.GetSystem(system.index + 1);
        // The last system on a page has none below it, so its own offset is used for the gap.
        const System& below = next && next->page == hit.page ? *next : system;
        const float gap = score.systemSpacing + below.FirstVisibleStaffOffset() * score.staffSize;
        // With the bottom at 100, a gap of 20 and a bias of 0.5, the system reaches down to 110.
        if (hit.point.y > system.y + system.GetStaffExtents().bottom * score.staffSize + bias * gap) continue;
        hit.outside = system.firstMeasure < 0;
        if (!hit.outside) hit.system = &system;
        return;
    }
    hit.outside = hit.page->index == score.PageCount() - 1;
}

/// With `notesOnly`, the header and the margins of a measure do not belong to it.
Measure* MeasureAt(const System& system, float pageX, bool notesOnly) {
    const float x = (pageX - system.LeftEdge()) / system.score->staffSize;
    for (Measure& measure : system.Measures()) {
        const float start = measure.startOffset + (notesOnly ? measure.HeaderWidth() + MeasureMargin : 0);
        const float end = measure.startOffset + measure.TotalWidth() - (notesOnly ? MeasureMargin : 0);
        if (x >= start && x <= end) return &measure;
    }
    return nullptr;
}

StaffMeasure* NearestStaff(const System& system, const Measure& measure, float pageY, float bias) {
    StaffMeasure* nearest = nullptr;
    float nearestDistance = std::numeric_limits<float>::infinity();
    for (StaffMeasure& staffMeasure : measure.staffMeasures) {
        if (!system.ShowsStaff(staffMeasure.StaffIndex())) continue;
        const float below = pageY - (staffMeasure.originY + system.score->staffSize / 2);
        // Take staves whose reference heights are 10 and 30, and a bias of 0.25: at 15 both weigh
        // 3.75, so the upper one owns a quarter of the space between.
        const float distance = below >= 0 ? below * (1 - bias) : -below * bias;
        // Of two staves above the point that weigh the same, the lower one is the nearer.
        if (below >= 0 ? distance > nearestDistance : distance >= nearestDistance) continue;
        nearest = &staffMeasure;
        nearestDistance = distance;
    }
    return nearest;
}

}  // namespace

ScoreHit HitTest(const Score& score, PointF point, float bias) {
    ScoreHit hit{.point = point};
    if (score.staves.empty()) return hit;
    HitPage(score, hit);
    if (hit.page) HitSystem(score, bias, hit);
    if (hit.system) hit.measure = MeasureAt(*hit.system, hit.point.x, true);
    if (hit.measure) hit.staffMeasure = NearestStaff(*hit.system, *hit.measure, hit.point.y, bias);
    return hit;
}

StaffMeasure* HitTestMeasure(const Score& score, PointF point) {
    constexpr float EvenBias = 0.5f;
    const ScoreHit hit = HitTest(score, point, EvenBias);
    // Searches the measures again, since `hit.measure` is null over a header or a margin.
    const Measure* measure = hit.system ? MeasureAt(*hit.system, hit.point.x, false) : nullptr;
    return measure ? NearestStaff(*hit.system, *measure, hit.point.y, EvenBias) : nullptr;
}

}  // namespace varnelo
