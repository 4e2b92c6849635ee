/*
 * Gives the distances from a head or rest to its stem, articulations and dots, and splits a
 * duration into dashes and dots. The functions keep no state. Several compare codes with < or use
 * them as an index, so they depend on the order of the enums.
 */
#include "score/engrave/symbols/symbol_metrics.h"

namespace varnelo {

float StemAttachOffset(DurationCode duration, bool stemDown, NoteheadGroup shape) {
    constexpr float triangleCorner = 0.09375f;
    // Positive is downwards: a normal quarter head gives 0.05 with the stem down and -0.05 with it
    // up.
    const float outwards = stemDown ? 1.0f : -1.0f;
    switch (shape) {
        case NoteheadGroup::Normal:
        case NoteheadGroup::Circled:
        case NoteheadGroup::ForwardSlashed:
        case NoteheadGroup::BackSlashed:
            return duration == DurationCode::Whole ? 0 : 0.05f * outwards;
        case NoteheadGroup::Cross:
            return duration <= DurationCode::Half ? 0 : 0.08f * outwards;
        case NoteheadGroup::TriangleUp:
            // The corners lie at one height, so the stem's direction plays no part.
            return triangleCorner;
        case NoteheadGroup::TriangleDown:
            return -triangleCorner;
        default:
            return 0;  // A diamond and a plus are widest in the middle.
    }
}

float ArticulationDistance(ArticulationKind kind) {
    using enum ArticulationKind;
    if (kind <= None || kind > DownBow) {
        return 0;
    }
    return kind == Staccato || kind == Staccatissimo || kind == Tenuto || kind == NaturalHarmonic ? 0.3125f : 0.5f;
}

float RestDotOffset(DurationCode duration) {
    constexpr std::array offsets{0.45f, 0.45f, 0.35f, 0.35f, 0.45f, 0.5f, 0.5f};
    // A negative code becomes a huge index and so yields 0 too.
    const auto index = static_cast<size_t>(duration);
    return index < offsets.size() ? offsets[index] : 0;
}

float NoteDotOffset(DurationCode duration, bool stemDown) {
    if (!stemDown && (duration < DurationCode::Whole || duration > DurationCode::SixtyFourth)) {
        return 0;
    }
    // With the stem up, a flag reaches to the right where the dot would go, hence the wider
    // distance.
    return stemDown || FlagCount(duration) == 0 ? 0.35f : 0.5f;
}

float FirstDotOffset(const Event& event) {
    if (event.IsRest()) {
        return RestDotOffset(event.durationCode);
    }
    // Quarter stands in for a beamed note's own code because it has no flag, which gives 0.35 for
    // either stem direction.
    return NoteDotOffset(event.GetBeamGroup() ? DurationCode::Quarter : event.durationCode, event.StemPointsDown());
}

NumberedDuration ToNumberedDuration(Duration duration) {
    const int dots = duration.dots > MaxDots ? 0 : duration.dots;
    switch (duration.code) {
        case DurationCode::Whole:
            // The digit counts for one quarter and a dash for another. A whole with one dot lasts
            // six quarters, so five dashes and no dot; two dots make seven, so six dashes, and a
            // third dot is left over as a dot.
            return {duration.dots == 0 ? 3 : duration.dots == 1 ? 5 : 6, std::max(dots - 2, 0)};
        case DurationCode::Half:
            return {duration.dots == 0 ? 1 : 2, std::max(dots - 1, 0)};
        default:
            return {0, dots};
    }
}

}  // namespace varnelo
