/*
 * Places, measures and draws the marks of an event, from articulations and ornaments to slides and
 * tremolos. ArticulationOffset works out where an articulation stands among the others, with y
 * growing downwards from the top line. The Layout methods find glyphs and bounds; wave counts and
 * the ornament's shift are stored there and reused by Paint, so Layout has to run first.
 */
#include "score/engrave/objects/notes/event_mark_objects.h"

#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"
#include "score/engrave/symbols/symbol_metrics.h"

namespace varnelo {
namespace {

constexpr float StaffSpace = 0.25f;
constexpr float TrillWavePeriod = 0.225f;
constexpr float FirstTrillWaveX = 0.375f;
/// Of an arpeggio; wider than its wave.
constexpr float ArrowWidth = 0.2f;
constexpr float ArrowLength = 0.18f;
constexpr float TremoloBarThickness = 0.125f;

/// Outer marks always stand above the staff; the others stay with the heads, opposite the stem.
bool IsOuterMark(ArticulationKind kind) {
    return kind == ArticulationKind::Fermata || kind == ArticulationKind::UpBow || kind == ArticulationKind::DownBow;
}

/// The room that the event's outer, or inner, marks of an earlier kind take.
float StackHeight(const Event& event, bool outer, ArticulationKind before) {
    float height = 0;
    for (const Articulation& other : event.articulations) {
        // The order of the enum values is the stacking order: a lower kind stands nearer to the
        // note. A kind does not count itself.
        if (IsOuterMark(other.kind) == outer && other.kind < before) {
            height += ArticulationDistance(other.kind);
        }
    }
    return height;
}

float HeadY(const Note& note) {
    return note.LineOffset() - (note.IsRest() ? 0.5f : 0);
}

/// Above a digit in numbered notation, and above its octave dots.
float NumberedLift(const Event& event) {
    if (event.GetStaffType() != StaffType::Numbered) {
        return 0;
    }
    int octaves = 0;
    for (const Note& note : event.notes) {
        // Starts from 0, so octaves below add nothing. A highest note two octaves up gives a lift
        // of 0.25 * (1 + 2) = 0.75.
        octaves = note.IsRest() ? octaves : std::max(octaves, NumberedOctave(note));
    }
    return StaffSpace * static_cast<float>(1 + octaves);
}

float ArticulationY(const Event& event, ArticulationKind kind) {
    const bool outer = IsOuterMark(kind);
    const float distance = ArticulationDistance(kind);
    const float stacked = StackHeight(event, outer, kind);
    // The event must have notes here; ArticulationOffset sees to that.
    const float top = HeadY(*event.LastNote()) - NumberedLift(event);
    if (!outer) {
        return event.StemPointsDown() ? top - distance - stacked : HeadY(event.notes.front()) + distance + stacked;
    }
    float clear = top - distance;
    if (event.StemPointsDown()) {
        // With the stem down the inner marks are above the heads too, so the outer ones start
        // beyond them.
        clear -= StackHeight(event, false, ArticulationKind::DownBow);
    } else {
        clear = event.IsRest() ? top + distance : clear - event.stemLength;
    }
    // At least one space above the top line: a clear of 0.1 becomes -0.25, while -0.6 stays. The
    // stack is taken off afterwards, so marks held at that limit still keep apart.
    return std::min(clear, -StaffSpace) - stacked;
}

/// From the note outwards.
Bezier SlideCurve(SlideKind kind) {
    constexpr SizeF size{0.39f, 0.375f};
    const bool upwards = kind == SlideKind::InFromAbove || kind == SlideKind::OutUpwards;
    const PointF end{IsSlideIn(kind) ? -size.width : size.width, upwards ? -size.height : size.height};
    if (IsSlideIn(kind)) {
        // Leaves the note vertically and ends level; the slide out below does the reverse.
        return {{{}, {0, end.y / 2}, {end.x / 2, end.y}, end}};
    }
    return {{{}, {end.x / 2, 0}, {end.x, end.y / 2}, end}};
}

}  // namespace

PointF ArticulationOffset(const Articulation& articulation) {
    const Event* event = articulation.event;
    // Without an event or notes only the user's offset remains.
    const float y = event && !event->notes.empty() ? ArticulationY(*event, articulation.kind) : 0;
    return {articulation.offsetX, y + articulation.offsetY};
}

void ArticulationObject::Layout() {
    SetGlyph(ArticulationGlyph(Element().kind), StaffSize());
    if (Element().kind == ArticulationKind::Staccato) {
        // Paint draws this mark as a circle, so the circle's bounds are used and not those of the
        // glyph.
        SetRect(RectF{}.Inflated(DotRadius), StaffSize());
    }
}

void ArticulationObject::Paint(const Painter& painter) const {
    using enum ArticulationKind;
    const ArticulationKind kind = Element().kind;
    const bool below = GetEvent() && !GetEvent()->StemPointsDown();
    if (kind == Staccato) {
        painter.FillCircle({}, DotRadius);
    } else if (below && (kind == Staccatissimo || kind == StrongAccent || kind == SnapPizzicato)) {
        // Turns the mark over for its place below the note. StrongAccent is flipped on both axes,
        // which is a half turn.
        painter.Scaled(kind == StrongAccent ? -1 : 1, -1).Fill(GetGlyph());
    } else {
        painter.Fill(GetGlyph());
    }
}

void OrnamentObject::Layout() {
    const Event& event = Element();
    const bool trill = event.ornament == Ornament::Trill;
    shift_ = trill ? 0 : event.ornamentOffset;
    // An offset of 1.2 gives (1.2 - 0.65) / 0.225 = 2.4, so 2 waves; one under the minimum gives
    // none rather than a negative count.
    waveCount_ = trill ? std::max(FloorFloat((event.ornamentOffset - MinTrillOffset) / TrillWavePeriod), 0) : 0;
    SetGlyph(OrnamentGlyph(event.ornament), StaffSizeOf(&event));
    RectF rect = GetGlyphBounds(GetGlyph()).OffsetCopy(shift_, 0);
    if (waveCount_ > 0) {
        // The last wave reaches furthest right, so the ones before it need no union. With 2 waves
        // it is at 0.375 + 0.225 = 0.6.
        const float lastWaveX = FirstTrillWaveX + TrillWavePeriod * static_cast<float>(waveCount_ - 1);
        rect.UnionInPlace(GetGlyphBounds(Glyph::TrillWave).OffsetCopy(lastWaveX, 0));
    }
    SetRect(rect, StaffSizeOf(&event));
}

void OrnamentObject::Paint(const Painter& painter) const {
    painter.At({shift_, 0}).Fill(GetGlyph());
    painter.At({FirstTrillWaveX, 0}).Repeat(Glyph::TrillWave, waveCount_, {TrillWavePeriod, 0});
}

void BreathMarkObject::Layout() {
    SetGlyph(BreathMarkGlyph(Element().kind), StaffSize());
}

void ArpeggioObject::Layout() {
    const Event* event = GetEvent();
    if (!event || event->notes.empty()) {
        SetRect({}, 1);
        return;
    }
    // From the top of the highest head to the bottom of the lowest.
    const float span = std::abs(event->notes.front().LineOffset() - event->LastNote()->LineOffset());
    // The extra wave makes up for the half head at either end. The tolerance keeps a span of
    // exactly 3 periods at 4 waves, where a rounding error could give 5.
    waveCount_ = span > 0 ? CeilFloat(span / WavePeriod + 1 - PositionTolerance) : 0;
    // Room for an arrow is kept at both ends, whatever the kind.
    SetRect({-ArrowWidth / 2, -ArrowLength, ArrowWidth / 2, WavePeriod * static_cast<float>(waveCount_) + ArrowLength},
            StaffSize());
}

void ArpeggioObject::Paint(const Painter& painter) const {
    const ArpeggioKind kind = Element().kind;
    painter.At({0, WavePeriod / 2}).Repeat(ArpeggioGlyph(kind), waveCount_, {0, WavePeriod});
    const RectF rect = RectInUnits();
    const auto paintArrow = [&](float base, float apex) {
        painter.FillPolygon(std::array<PointF, 3>{{{rect.left, base}, {rect.right, base}, {0, apex}}});
    };
    if (kind == ArpeggioKind::Up) {
        paintArrow(0, rect.top);
    } else if (kind == ArpeggioKind::Down) {
        paintArrow(rect.bottom - ArrowLength, rect.bottom);
    }
}

void SlideObject::Layout() {
    const float width =
        Element().style == SlideStyle::Wavy ? GetGlyphBounds(Glyph::GlissandoWave).Height() : MarkingLineWidth;
    SetRect(BoundingBox(SlideCurve(Element().kind)).Inflated(width / 2), StaffSize());
}

void SlideObject::Paint(const Painter& painter) const {
    const auto [start, control1, control2, end] = SlideCurve(Element().kind);
    if (Element().style == SlideStyle::Wavy) {
        // atan2 heeds the signs of both parts, so the waves also run away from the note for a
        // slide in, whose end.x is negative. Only whole waves are drawn.
        painter.Rotated(std::atan2(end.y, end.x))
            .At({WavePeriod / 2, 0})
            .Repeat(Glyph::GlissandoWave, FloorFloat(end.Length() / WavePeriod), {WavePeriod, 0});
    } else if (Element().style == SlideStyle::Curved) {
        GraphicsPath path;
        path.AddBezierPoints(start, control1, control2, end);
        painter.Stroke(path, MarkingLineWidth);
    } else {
        painter.Line(start, end, MarkingLineWidth);
    }
}

void TremoloStrokesObject::Layout() {
    const int count = TremoloStrokeCount(Element().kind);
    SetGlyph(Element().kind == TremoloKind::BuzzRoll ? Glyph::BuzzRoll : Glyph::TremoloStroke, StaffSize());
    RectF rect = GetGlyphBounds(GetGlyph());
    // For a count of 0 this moves the bottom edge up, so the next line uses an empty rectangle
    // instead.
    rect.bottom += TremoloStrokeDistance * static_cast<float>(count - 1);
    SetRect(count > 0 ? rect : RectF{}, StaffSize());
}

void TremoloStrokesObject::Paint(const Painter& painter) const {
    painter.Repeat(GetGlyph(), TremoloStrokeCount(Element().kind), {0, TremoloStrokeDistance});
}

void TremoloBeamsObject::AddBar(PointF from, PointF to) {
    // The offset is vertical, so a sloping bar has upright ends. Only the thickness follows the
    // event's scale; the end points are used as given.
    const PointF half{0, TremoloBarThickness / 2 * (GetEvent() ? EventScale(*GetEvent()) : 1)};
    bars_.AddPolygon(std::array{from - half, to - half, to + half, from + half});
}

}  // namespace varnelo
