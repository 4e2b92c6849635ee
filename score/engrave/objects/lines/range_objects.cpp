/*
 * Builds and draws the segments of range markings: hairpins, octave lines, pedal lines, palm mute
 * lines and vibrato lines. CreateLayoutElement picks the class from the marking's kind, and
 * RangeMarkingOf goes the other way, from an object back to its marking. Each LayOutBetween turns
 * two anchors into stored geometry and sets the rectangle, and the painting and hit-testing here
 * work from that geometry. Octave and palm mute lines share DashedExtension for their label, line
 * and hook. StartsHere and EndsHere tell a true end from a system break, which decides on signs,
 * parentheses and hooks.
 */
#include "score/engrave/objects/lines/range_objects.h"

#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"
#include "score/engrave/symbols/score_text.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

constexpr float HookLength = 0.5f;
constexpr float PedalSignGap = 0.1f;
/// From the foot of a slanted pedal hook to its top.
constexpr PointF PedalHook{0.192f, -1.0f / 3};
constexpr float VibratoPeriod = 0.22f;

template <class Subtype>
std::wstring_view NameOf(const RangeMarking& marking, Subtype first, std::initializer_list<std::wstring_view> names) {
    // The names must follow the order of the enumerators from the first one on. A subtype before
    // the first wraps round to a huge index, so the one comparison turns away values on either
    // side and gives an empty name.
    const size_t index = static_cast<size_t>(marking.subtype) - static_cast<size_t>(first);
    return index < names.size() ? names.begin()[index] : std::wstring_view();
}

WideString InParentheses(std::wstring_view name) {
    return name.empty() ? WideString() : Format(L"(%s)", name);
}

FontSpec LineLabelFont(const StaffMeasure* place) {
    const Score* score = place ? place->GetScore() : nullptr;
    // Without a score the font comes from default settings, so a label can still be measured.
    return score ? score->lineLabelFont : ScoreSettings().lineLabelFont;
}

/// With its bottom left corner at the origin.
RectF LabelTextBox(const WideString& text, const StaffMeasure* place) {
    const SizeF size = MeasureText(text, LineLabelFont(place));
    return {0, -size.height, size.width, 0};
}

bool OctaveLineIsBelow(const RangeMarking& marking) {
    // The band of the marking's end decides. Only when that is neither above nor below the staff
    // does a negative octave shift put the line below.
    const VerticalBand band = marking.End().GetVerticalBand();
    return band == VerticalBand::BelowStaff || (band != VerticalBand::AboveStaff && marking.OctaveShift() < 0);
}

template <class... Objects>
RangeMarking* MarkingOfAny(const ElementObject& object) {
    // Tries the listed classes in turn and stays null when the object is none of them.
    RangeMarking* marking = nullptr;
    ((marking = object.As<Objects>() ? &object.As<Objects>()->Element() : marking), ...);
    return marking;
}

}  // namespace

// A kind without a case of its own becomes a vibrato line. A new class here must also join the
// list in RangeMarkingOf, which would otherwise answer null for it.
std::unique_ptr<ElementObject> CreateLayoutElement(RangeMarking& marking, size_t segment) {
    switch (marking.kind) {
        case RangeKind::Hairpin:
            return std::make_unique<HairpinObject>(marking, segment);
        case RangeKind::OctaveLine:
            return std::make_unique<OctaveLineObject>(marking, segment);
        case RangeKind::PedalLine:
            return std::make_unique<PedalLineObject>(marking, segment);
        case RangeKind::PalmMuteLine:
            return std::make_unique<PalmMuteLineElement>(marking, segment);
        default:
            return std::make_unique<VibratoLineElement>(marking, segment);
    }
}

RangeMarking* RangeMarkingOf(const ElementObject& object) {
    return MarkingOfAny<HairpinObject, OctaveLineObject, PedalLineObject, PalmMuteLineElement, VibratoLineElement>(
        object);
}

void HairpinObject::LayOutBetween(const SpanAnchor& start, const SpanAnchor& end) {
    const PointF from = AnchorPoint(start);
    const PointF to = AnchorPoint(end);
    const PointF normal = ChordNormal(from, to);
    // Points 0 and 1 make one line and points 2 and 3 the other, and Paint and IsHit rely on that
    // order. The openings are set off to both sides of the line between the anchors, so an opening
    // of zero makes the two lines meet at that end.
    points_ = {from + normal * start.opening, to + normal * end.opening, from - normal * start.opening,
               to - normal * end.opening};
    SetRect(BoundingBox(points_).Inflated(MarkingLineWidth / 2), StaffSizeOf(start.staffMeasure));
}

void HairpinObject::Paint(const Painter& painter) const {
    GraphicsPath path;
    path.AddLineBetween(points_[0], points_[1]);
    // A new figure keeps the end of the first line from being joined to the start of the second.
    path.StartFigure();
    path.AddLineBetween(points_[2], points_[3]);
    painter.Stroke(path, MarkingLineWidth, Pen::Round);
}

bool HairpinObject::IsHit(const HitProbe& probe) const {
    return probe.IsNearLine(points_[0], points_[1], MarkingLineWidth) ||
           probe.IsNearLine(points_[2], points_[3], MarkingLineWidth);
}

RectF DashedExtension::Bounds() const {
    // A segment without a hook has both hook points at the line's end, so they add nothing to the
    // box.
    return BoundingBox(std::array{lineStart, lineEnd, hookStart, hookEnd}).Union(labelBox).Inflated(MarkingLineWidth);
}

void DashedExtension::Paint(const Painter& painter, const StaffMeasure* place) const {
    painter.At({labelBox.left, labelBox.bottom}).Fill(glyph);
    painter.Text(text, LineLabelFont(place), labelBox);
    if (HasLine()) {
        // From the end, so that a dash meets the hook.
        painter.Line(lineEnd, lineStart, MarkingLineWidth, Pen::Dashed);
        if (hookStart != hookEnd) {
            painter.Line(hookStart, hookEnd, MarkingLineWidth);
        }
    }
}

bool DashedExtension::IsHit(const HitProbe& probe) const {
    return probe.IsIn(labelBox) || (HasLine() && (probe.IsNearLine(lineStart, lineEnd, MarkingLineWidth) ||
                                                  probe.IsNearLine(hookStart, hookEnd, MarkingLineWidth)));
}

void OctaveLineObject::LayOutBetween(const SpanAnchor& start, const SpanAnchor& end) {
    const RangeMarking& marking = Element();
    const PointF from = AnchorPoint(start);
    const PointF to = AnchorPoint(end);
    const bool below = OctaveLineIsBelow(marking);
    shape_ = {};
    // The first segment shows the sign itself. Later ones repeat its name in parentheses as a
    // reminder.
    if (StartsHere()) {
        shape_.glyph = OctaveMarkGlyph(marking.SubtypeAs<OctaveLineType>());
        shape_.labelBox = GetGlyphBounds(shape_.glyph);
    } else {
        shape_.text = InParentheses(NameOf(marking, OctaveLineType::OctaveUp, {L"8va", L"8vb", L"15ma", L"15mb"}));
        shape_.labelBox = LabelTextBox(shape_.text, start.staffMeasure);
    }
    // Below the staff the label stands on the line's height. Above, it is lowered by the length of
    // a hook: with the line at -2 its foot comes to -1.5.
    shape_.labelBox.Offset(from.x, below ? from.y : from.y + HookLength);
    shape_.lineStart = {shape_.labelBox.right, from.y};
    shape_.lineEnd = to;
    shape_.hookStart = to;
    // The hook turns towards the staff, up from a line below it and down from a line above it. At
    // a system break it shrinks to a point.
    shape_.hookEnd = EndsHere() ? to + PointF{0, below ? -HookLength : HookLength} : to;
    SetRect(shape_.Bounds(), StaffSizeOf(start.staffMeasure));
}

void PalmMuteLineElement::LayOutBetween(const SpanAnchor& start, const SpanAnchor& end) {
    constexpr float textDescent = 0.125f;
    const std::wstring_view name = NameOf(Element(), PalmMuteType::PalmMute, {L"P.M.", L"let ring"});
    const PointF halfHook{0, HookLength / 2};
    const PointF from = AnchorPoint(start);
    // The line runs a quarter unit above its anchors, so that the hook is centred on it. With the
    // end anchor at 3 the line lies at 2.75 and the hook goes from 3 to 2.5.
    const PointF to = AnchorPoint(end) - halfHook;
    shape_.text = StartsHere() ? WideString(name) : InParentheses(name);
    shape_.labelBox = LabelTextBox(shape_.text, start.staffMeasure).OffsetCopy(from.x, from.y + textDescent);
    shape_.lineStart = {shape_.labelBox.right, from.y - halfHook.y};
    shape_.lineEnd = to;
    shape_.hookStart = EndsHere() ? to + halfHook : to;
    shape_.hookEnd = EndsHere() ? to - halfHook : to;
    // Set whether or not the segment has a hook, and reaching a quarter unit lower than the hook
    // does.
    hookBand_ = {to + halfHook * 2, to - halfHook};
    RectF rect = shape_.Bounds();
    rect.UnionInPlace(BoundingBox(std::array{from, to + halfHook}).Inflated(MarkingLineWidth));
    SetRect(rect, StaffSizeOf(start.staffMeasure));
}

bool PalmMuteLineElement::IsHit(const HitProbe& probe) const {
    // Where the hook stands or would stand, so that any segment can be picked at its end.
    return shape_.IsHit(probe) || (shape_.HasLine() && probe.IsNearLine(hookBand_[0], hookBand_[1], MarkingLineWidth));
}

void PedalLineObject::LayOutBetween(const SpanAnchor& start, const SpanAnchor& end) {
    points_.clear();
    releaseBox_ = {};
    // The start has to be laid out first: it replaces the points, to which the end then appends,
    // and it answers the x before which the end may not begin.
    LayOutEnd(AnchorPoint(end), LayOutStart(AnchorPoint(start)));
    RectF rect = startBox_;
    rect.UnionInPlace(releaseBox_);
    // A lone point draws no line, so it must not widen the rectangle.
    if (points_.size() > 1) {
        rect.UnionInPlace(BoundingBox(points_).Inflated(MarkingLineWidth));
    }
    SetRect(rect, StaffSizeOf(start.staffMeasure));
}

float PedalLineObject::LayOutStart(PointF start) {
    const auto style = Element().SubtypeAs<PedalStyle>();
    // Slanted hooks have no sign at all, and a pedal with sign and release shows one only where it
    // starts.
    if (style == PedalStyle::SlantedHooks || (style == PedalStyle::SignAndRelease && !StartsHere())) {
        startGlyph_ = Glyph::NoGlyph;
    } else {
        startGlyph_ = StartsHere() ? Glyph::Pedal : Glyph::PedalInParentheses;
    }
    startBox_ = Moved(GetGlyphBounds(startGlyph_), start);
    if (style == PedalStyle::SlantedHooks && StartsHere()) {
        // From the top of the hook down to its foot, 0.192 to the right, where the line goes on.
        points_ = {start + PointF{0, PedalHook.y}, start + PointF{PedalHook.x, 0}};
    } else {
        // The line begins a small gap after the sign, or at the anchor itself when there is none.
        points_ = {{startBox_.IsEmpty() ? start.x : startBox_.right + PedalSignGap, start.y}};
    }
    return points_.back().x;
}

void PedalLineObject::LayOutEnd(PointF end, float earliestX) {
    const auto style = Element().SubtypeAs<PedalStyle>();
    if (style == PedalStyle::SignAndRelease) {
        if (EndsHere()) {
            // This style has no line, only a release sign centred on the end. On a very short
            // pedal it is centred on the earliest x instead, to keep it from sliding back over the
            // start.
            const RectF sign = GetGlyphBounds(Glyph::PedalUp);
            releaseBox_ = sign.OffsetCopy(std::max(end.x, earliestX) - sign.Width() / 2, end.y);
        }
    } else if (EndsHere()) {
        // After a sign the closing hook is upright. Otherwise it leans to the right.
        const PointF hook{style == PedalStyle::SignAndHook ? 0 : PedalHook.x, PedalHook.y};
        // The foot is set back so that the top of the hook meets the end: with an end at 5 a
        // slanted hook has its foot at 4.808. When there is no room for that, the foot stays at
        // the earliest x and the hook reaches past the end.
        const PointF foot{std::max(end.x - hook.x, earliestX), end.y};
        points_.insert(points_.end(), {foot, foot + hook});
    } else if (earliestX < end.x) {
        points_.push_back(end);
    }
}

void PedalLineObject::Paint(const Painter& painter) const {
    painter.At({startBox_.left, startBox_.bottom}).Fill(startGlyph_);
    painter.Polyline(points_, MarkingLineWidth);
    if (!releaseBox_.IsEmpty()) {
        painter.At({releaseBox_.left, releaseBox_.bottom}).Fill(Glyph::PedalUp);
    }
}

bool PedalLineObject::IsHit(const HitProbe& probe) const {
    return probe.IsIn(startBox_) || probe.IsIn(releaseBox_) || probe.IsNearPolyline(points_, MarkingLineWidth);
}

void VibratoLineElement::LayOutBetween(const SpanAnchor& start, const SpanAnchor& end) {
    const PointF to = AnchorPoint(end);
    // Other types get no glyph, though their segment still has its area.
    glyph_ = Element().SubtypeAs<VibratoType>() == VibratoType::Normal ? Glyph::Vibrato : Glyph::NoGlyph;
    start_ = AnchorPoint(start);
    // Counted by the period's single-precision reciprocal, in double precision: lengths of exactly two or four periods
    // fall just short and draw one wave fewer, as scores made so far were drawn.
    constexpr float wavesPerUnit = 4.5454545f;
    const double waves = static_cast<double>(std::max(to.x - start_.x, VibratoPeriod)) * double{wavesPerUnit};
    constexpr double mostWaves = 10'000;
    // Fractions are cut off: a length of 1 gives about 4.5 and draws four waves. The cap is
    // applied before the conversion, because a double too large for an int has no defined result.
    waveCount_ = waves >= 1 ? static_cast<int>(std::min(waves, mostWaves)) : 1;
    glyphBox_ = Moved(GetGlyphBounds(glyph_), start_);
    area_ = glyphBox_;
    area_.IncludePoint(start_.x, start_.y);
    // The glyph box covers one wave only, so the area is stretched to half a period beyond the end
    // to take in the whole row.
    area_.IncludePoint(to.x + VibratoPeriod / 2, to.y);
    SetRect(area_.Inflated(ThinLineWidth), StaffSizeOf(start.staffMeasure));
}

void VibratoLineElement::Paint(const Painter& painter) const {
    // The row starts from the corner of the stored box and steps one period to the right for each
    // wave.
    painter.At({glyphBox_.left, glyphBox_.bottom}).Repeat(glyph_, waveCount_, {VibratoPeriod, 0});
}

}  // namespace varnelo
