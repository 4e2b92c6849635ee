#include "interchange/musicxml/clearance.h"

#include <algorithm>
#include <limits>

#include "score/engrave/layout/layout_pass.h"
#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"
#include "score/model/traversal.h"

namespace varnelo::musicxml {
namespace {

float Further(Placement side, float a, float b) {
    return side == Placement::Above ? std::min(a, b) : std::max(a, b);
}

}  // namespace

float ClearEvent(const Chord& event, Placement side, float y) {
    constexpr float StemClearance = 0.125f;
    constexpr float HeadClearance = 0.25f;
    if (event.IsRest() || event.notes.empty()) return y;
    const bool above = side == Placement::Above;
    const Note& outermost = above ? event.notes.back() : event.notes.front();
    float clearance = HeadClearance;
    if (above != event.StemPointsDown()) {
        clearance = event.stemLength + StemClearance + (event.tuplet ? event.GetScore()->tupletFont.size : 0);
    } else if (outermost.tie) {
        clearance += outermost.tie->height;
    }
    return Further(side, y, outermost.LineOffset() + (above ? -clearance : clearance));
}

float ClearEventsInRange(const StaffMeasure& staffMeasure, Placement side, float left, float right, float y) {
    ForEachChord(staffMeasure, [&](const Chord& event) {
        if (event.x >= left && event.x <= right) y = ClearEvent(event, side, y);
    });
    return y;
}

DynamicPlace PlaceDynamicAt(const StaffMeasure& staffMeasure, DynamicKind kind, Placement side, float x, float left) {
    constexpr float StaffClearance = 0.1f;
    const RectF ink = GetGlyphBounds(DynamicGlyph(kind));
    const bool above = side == Placement::Above;
    const float edge = above ? -StaffClearance : staffMeasure.staff->HeightFactor() + StaffClearance;
    const float cleared = ClearEventsInRange(staffMeasure, side, x, x + ink.Width() - NoteheadWidth / 2, edge);
    return {left - ink.left, cleared - (above ? ink.bottom : ink.top)};
}

void StaffRoom::Claim(const StaffMeasure& staffMeasure, float top, float bottom) {
    Extent& extent = claims_[&staffMeasure];
    extent = {std::min(extent.top, top), std::max(extent.bottom, bottom)};
}

void StaffRoom::ClaimBox(const StaffMeasure& staffMeasure, const RectF& box) {
    Claim(staffMeasure, box.top, box.bottom);
    boxes_[&staffMeasure].push_back(box);
}

std::optional<float> StaffRoom::FindObstacle(const StaffMeasure& staffMeasure, Placement side,
                                             const RectF& area) const {
    constexpr float Gap = 0.1f;
    const auto found = boxes_.find(&staffMeasure);
    if (found == boxes_.end()) return std::nullopt;
    const bool above = side == Placement::Above;
    std::optional<float> edge;
    for (const RectF& box : found->second) {
        if (!box.Intersects(area)) continue;
        const float beyond = above ? box.top - Gap : box.bottom + Gap;
        edge = Further(side, edge.value_or(beyond), beyond);
    }
    return edge;
}

float StaffRoom::Reach(const StaffMeasure& staffMeasure, Placement side) const {
    constexpr float Far = std::numeric_limits<float>::max();
    const bool above = side == Placement::Above;
    const float music =
        ClearEventsInRange(staffMeasure, side, -Far, Far, above ? 0 : staffMeasure.staff->HeightFactor());
    const auto claim = claims_.find(&staffMeasure);
    return claim == claims_.end() ? music : Further(side, music, above ? claim->second.top : claim->second.bottom);
}

float StaffRoom::Reach(const System& system, int staffIndex, Placement side) const {
    float reach = 0;
    for (const Measure& measure : system.Measures()) {
        reach = Further(side, reach, Reach(measure.staffMeasures[staffIndex], side));
    }
    return reach;
}

bool StaffRoom::HasClaim(const System& system, int staffIndex) const {
    return std::ranges::any_of(system.Measures(), [&](const Measure& measure) {
        return claims_.contains(&measure.staffMeasures[staffIndex]);
    });
}

float StaffRoom::SpaceNeededAbove(const System& system, int staffIndex) const {
    const Score& score = *system.score;
    if (staffIndex == 0) {
        if (system.IsFirstOnPage()) return 0;
        const System& previous = *score.GetSystem(system.index - 1);
        const Staff& last = score.staves.back();
        if (!HasClaim(previous, last.index) && !HasClaim(system, 0)) return 0;
        return Reach(previous, last.index, Placement::Below) - last.HeightFactor() - Reach(system, 0, Placement::Above);
    }
    float needed = 0;
    for (const Measure& measure : system.Measures()) {
        const StaffMeasure& upper = measure.staffMeasures[staffIndex - 1];
        const StaffMeasure& lower = measure.staffMeasures[staffIndex];
        if (!claims_.contains(&upper) && !claims_.contains(&lower)) continue;
        const float overhang = Reach(upper, Placement::Below) - upper.staff->HeightFactor();
        needed = std::max(needed, overhang - Reach(lower, Placement::Above));
    }
    return needed;
}

void StaffRoom::MakeRoom(Score& score) const {
    // Taller systems change the page breaks, and a system that no longer starts a page needs room of its own.
    constexpr int MostRounds = 6;
    constexpr float Noticeable = 0.01f;
    bool moved = !claims_.empty();
    for (int round = 0; round < MostRounds && std::exchange(moved, false); ++round) {
        for (System& system : score.Systems()) {
            for (int staff = 0; staff < score.StaffCount(); ++staff) {
                const float shortfall = SpaceNeededAbove(system, staff) - system.StaffOffset(staff);
                if (shortfall < Noticeable) continue;
                // As a deviation, so that it is saved with the score.
                system.staves[staff].deviation += shortfall * score.staffSize;
                moved = true;
            }
        }
        if (moved) score.MarkAllDirty();
        RelayoutIfDirty(score);
    }
}

}  // namespace varnelo::musicxml
