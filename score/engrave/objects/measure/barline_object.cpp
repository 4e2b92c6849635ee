/*
 * Draws a measure's closing or opening bar line as strokes and repeat dots, measured from its
 * right edge at 0. Layout settles the style, looks up its profile in a table, and stores one
 * segment for each shown part and, if the style has dots, two dot heights for each staff that is
 * not collapsed. Paint and IsHit work from that stored state, so Layout has to run before them,
 * and again after a change of style or staves.
 */
#include "score/engrave/objects/measure/barline_object.h"

#include "score/engrave/objects/page/shown_staves.h"

namespace varnelo {
namespace {

constexpr float Thin = 0.03f;
constexpr float Thick = 4 * Thin;
constexpr float Gap = 3 * Thin;
constexpr float RepeatDotRadius = 1.5f * Thin;
constexpr float MinHitPixels = 5;

/// Across a bar line, whose rightmost stroke ends at 0.
struct BarlineProfile {
    /// Widths, from right to left.
    std::vector<float> strokes;
    /// Centres.
    std::vector<float> dots;

    RectF Extent(float top, float bottom) const {
        // Starting at Gap cancels the gap that the loop adds after the leftmost stroke: a single
        // thin stroke gives 0.09 - 0.12 = -0.03, its exact left edge.
        RectF extent{Gap, top, 0, bottom};
        for (const float width : strokes) {
            extent.left -= width + Gap;
        }
        for (const float dot : dots) {
            extent.IncludeRect({dot - RepeatDotRadius, top, dot + RepeatDotRadius, bottom});
        }
        return extent;
    }
};

const BarlineProfile& ProfileOf(BarlineStyle style) {
    // Indexed by the numeric value of BarlineStyle, so the rows must keep the enum's order. Each
    // dot centre lies one Gap outside the nearest stroke: in the fifth row the thin stroke ends at
    // -0.24 and the dot is at -0.33.
    static const std::array<BarlineProfile, 6> profiles{{
        {{Thin}, {}},
        {{Thin, Thin}, {}},
        {{Thick, Thin}, {}},
        {{Thin, Thick}, {Gap}},
        {{Thick, Thin}, {-Thick - Thin - 2 * Gap}},
        {{Thin, Thick, Thin}, {Gap, -Thick - 2 * Thin - 3 * Gap}},
    }};
    static const BarlineProfile none;
    const auto index = static_cast<size_t>(style);
    return index < profiles.size() ? profiles[index] : none;
}

BarlineStyle ClosingStyle(const Measure& measure) {
    const BarlineStyle style = measure.barlineStyle;
    // At a system break, a sign that both ends and begins a repeat keeps only its ending half.
    if (BeginsRepeat(style) && measure.Next() && measure.Next()->system != measure.system) {
        return EndsRepeat(style) ? BarlineStyle::EndRepeat : BarlineStyle::Normal;
    }
    return style;
}

/// How far the repeat dots lie from the middle of a staff: in the nearest spaces that leave one between them.
float RepeatDotSpread(const ShownStaff& shown) {
    const int lines = shown.staff->lines;
    if (shown.staff->type != StaffType::Tablature || lines < 3) {
        return 0.125f;
    }
    const float space = shown.height / static_cast<float>(lines - 1);
    // With six lines the middle falls inside a space, so the dots lie a whole space away; with
    // five it falls on a line, and half a space reaches the nearest ones.
    return lines % 2 == 0 ? space : space / 2;
}

}  // namespace

void BarlineObject::Layout() {
    style_ = opening_ ? BarlineStyle::BeginRepeat : ClosingStyle(Element());
    const BarlineProfile& profile = ProfileOf(style_);
    const std::vector<ShownStaff> staves = ShownStaves(Element().system);
    segments_.clear();
    dotHeights_.clear();
    RectF rect;
    for (const ShownPart& shown : ShownParts(staves)) {
        segments_.push_back(profile.Extent(shown.top - ThinLineWidth / 2, shown.bottom + ThinLineWidth / 2));
        rect.UnionInPlace(segments_.back());
    }
    for (const ShownStaff& shown : staves) {
        if (!profile.dots.empty() && !shown.staff->collapsed) {
            const float middle = shown.top + shown.height / 2;
            dotHeights_.insert(dotHeights_.end(), {middle - RepeatDotSpread(shown), middle + RepeatDotSpread(shown)});
        }
    }
    SetRect(rect, Element().score->staffSize);
}

void BarlineObject::Paint(const Painter& painter) const {
    const BarlineProfile& profile = ProfileOf(style_);
    for (const RectF& segment : segments_) {
        float right = 0;
        for (const float width : profile.strokes) {
            painter.Fill(RectF{right - width, segment.top, right, segment.bottom});
            right -= width + Gap;
        }
    }
    for (const float dotY : dotHeights_) {
        for (const float dotX : profile.dots) {
            painter.FillCircle({dotX, dotY}, RepeatDotRadius);
        }
    }
}

bool BarlineObject::IsHit(const HitProbe& probe) const {
    // A segment is as wide as strokes and dots together, so the space between them counts as hit
    // too.
    return std::ranges::any_of(segments_, [&](const RectF& segment) { return probe.IsIn(segment, MinHitPixels); });
}

}  // namespace varnelo
