/*
 * Keeps a bar's width and its contents in agreement, from both directions. Edits widen the bar to
 * hold what is in it, with the extra width paying for the growth first, while layout hands in a
 * width and has the contents pulled inside it. Both work with a margin on the right of the last
 * object. Edits mark the score as dirty, whereas fitting to a layout width sets flags on the bar
 * and its contents directly.
 */
#include "score/model/structure/measure.h"

#include <algorithm>

#include "score/model/traversal.h"

namespace varnelo {

namespace {

/// Pushes the chords back from the right, and the whole voice forward again if that crowds out its first one.
/// Answers whether any moved.
bool SqueezeVoice(Voice& voice, float bound) {
    // Needs at least one chord, with the chords in order of x. With a gap of 1 and a bound of 5,
    // chords at 2, 4.5 and 6 end at 2, 4 and 5. Working on a copy lets the push back and the shift
    // forward cancel out before anything is compared or stored.
    std::vector<float> positions;
    for (const Chord& chord : voice.events) positions.push_back(chord.x);
    for (auto x = positions.rbegin(); x != positions.rend() && *x > bound; ++x, bound -= EventGap) *x = bound;
    // The shift can carry the last chord past the bound again; `FitContentsToWidth` widens its
    // answer for that.
    const float shortfall = std::max(MeasureMargin - positions.front(), 0.0f);

    // A voice that does not fit is squeezed at every layout, and must not creep by rounding.
    bool moved = false;
    for (size_t i = 0; i < positions.size(); ++i) {
        if (NearlyEqual(voice.events[i].x, positions[i] + shortfall)) continue;
        voice.events[i].x = positions[i] + shortfall;
        moved = true;
    }
    return moved;
}

void ClampObject(AttachedObject& object, float limit) {
    if (object.x <= limit + PositionTolerance) return;
    object.x = limit;
    object.layout.MarkAll();
}

// All ends are clamped first, since the second pass measures starts against ends that must already
// be in place.
void ClampMarkings(const StaffMeasure& staffMeasure, float limit) {
    const std::vector<MarkingEnd> ends = staffMeasure.MarkingEnds();
    for (const MarkingEnd& end : ends) {
        if (end.Anchor().x > limit + PositionTolerance) end.Anchor().x = limit;
    }
    for (const auto& [marking, end] : ends) {
        if (end != RangeEnd::Start) continue;
        // A marking that ends in another measure runs to the limit here. With a notehead 1 wide, a
        // start at 9.5 and an end at 10 overlap by 0.5, so the start moves left by 0.5.
        const float endX = marking->End().staffMeasure == &staffMeasure ? marking->End().DrawX() : limit;
        const float overlap = marking->Start().DrawX() + NoteheadWidth - endX;
        if (overlap > PositionTolerance) marking->Start().dx -= overlap;
    }
}

}  // namespace

float Measure::MinimumWidth() const {
    float right = 0;
    const auto include = [&](const auto& objects) {
        for (const AttachedObject& object : objects) right = std::max(right, object.XPosition());
    };
    include(tempoChanges);
    for (const StaffMeasure& staffMeasure : staffMeasures) {
        for (const Voice& voice : staffMeasure.voices) {
            // The last event stands for the whole voice, as chords are in order of x.
            if (const Chord* last = voice.LastEvent()) right = std::max(right, last->x);
        }
        include(staffMeasure.dynamics);
        include(staffMeasure.texts);
        include(staffMeasure.chordSymbols);
        for (const MarkingEnd& end : staffMeasure.MarkingEnds()) right = std::max(right, end.marking->Start().dx);
    }
    return right + MeasureMargin;
}

float Measure::IdealWidth() const {
    constexpr float LeastIdealWidth = 5.2f;
    constexpr float SixteenthUnitWidth = 0.57375f;
    const float shortest = ShortestTicks();
    // Also keeps the division below from meeting a zero.
    if (!system || shortest <= 0) return LeastIdealWidth;

    // In 4/4 with eighths as the shortest value this is 8 units; with sixteenths it is 16, each
    // given the narrower width.
    const int units = std::max(RoundFloat(static_cast<float>(timeSignature.MeasureTicks()) / shortest), 1);
    const bool hasSixteenths = shortest <= static_cast<float>(DurationToTicks(DurationCode::Sixteenth));
    const float wanted =
        static_cast<float>(units) * (hasSixteenths ? SixteenthUnitWidth : EventGap) + 2 * MeasureMargin;
    const float room = system->Width() / score->staffSize - SignatureWidth();
    // The least width wins even when the line has less room.
    return std::max(std::min(wanted, room), LeastIdealWidth);
}

void Measure::GrowTo(float newWidth) {
    // Keeps the total steady while extra width lasts: growing from 10 to 12 with 3 extra leaves 1.
    // A shrinking width gives the difference back to it.
    if (extraWidth > 0) extraWidth = std::max(extraWidth - (newWidth - width), 0.0f);
    width = newWidth;
    MarkDirty();
}

void Measure::SetWidth(float newWidth) {
    GrowTo(std::max(newWidth, MinimumWidth()));
}

void Measure::SetExtraWidth(float value) {
    extraWidth = value;
    MarkDirty();
}

void Measure::ReduceExtraWidth(float amount) {
    if (amount < 0) return;
    const float uncovered = amount - std::max(extraWidth, 0.0f);
    // Must precede `SetWidth`: with the extra width at zero, `GrowTo` does not hand the shrinkage
    // back to it. Taking 4 from an extra width of 3 leaves 0 and narrows the contents by 1.
    SetExtraWidth(std::max(-uncovered, 0.0f));
    if (uncovered > 0) SetWidth(width - uncovered);
}

float Measure::FitContentsToWidth(float newWidth) {
    float fitted = std::max(newWidth, 2 * MeasureMargin);
    const float limit = fitted - MeasureMargin;
    for (TempoChange& change : tempoChanges) ClampObject(change, limit);
    for (StaffMeasure& staffMeasure : staffMeasures) {
        for (Voice& voice : staffMeasure.voices) {
            if (voice.IsEmpty()) continue;
            if (SqueezeVoice(voice, newWidth - MeasureMargin)) voice.dirty = true;
            fitted = std::max(fitted, voice.LastEvent()->x + MeasureMargin);
        }
        for (StaffText& text : staffMeasure.texts) ClampObject(text, limit);
        for (Dynamic& dynamic : staffMeasure.dynamics) ClampObject(dynamic, limit);
        for (ChordSymbol& symbol : staffMeasure.chordSymbols) {
            // A symbol tied to a target is left where it is.
            if (!symbol.target) ClampObject(symbol, limit);
        }
        ClampMarkings(staffMeasure, limit);
        staffMeasure.dirty = true;
    }
    // Set directly, not through `MarkDirty`, so that the score is not marked.
    dirty = true;
    // Answering the stored width for a tiny difference keeps repeated layouts from drifting.
    return NearlyEqual(fitted, width) ? width : fitted;
}

float Measure::FitAttachment(float x) {
    // With a width of 10 and a margin of 1, an object at 10.5 asks for 1.5 more.
    const float growth = x + MeasureMargin - width;
    if (!system || !IsLastOnSystem() || growth <= PositionTolerance) return 0;
    GrowTo(x + MeasureMargin);
    return growth;
}

void Measure::FitContents() {
    if (!system || !IsLastOnSystem()) return;
    if (const float minimum = MinimumWidth(); minimum > width) GrowTo(minimum);
}

}  // namespace varnelo
