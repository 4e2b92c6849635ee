/*
 * Lays out glissandi and slides as a LabelledLine, which does the measuring, painting and
 * hit-testing for both. The label lives in a frame of its own, with its origin at the middle of
 * the line and its x axis along it, and Bounds, Paint and IsHit all turn by the same angle to
 * agree on where it is.
 */
#include "score/engrave/objects/lines/note_line_objects.h"

#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/score_text.h"
#include "score/engrave/symbols/symbol_metrics.h"

namespace varnelo {
namespace {

/// On tablature a slide along one string would be level, so it is tilted the way the pitch goes. Answers how much lower
/// it starts and higher it ends.
float TablatureTilt(const NoteLink& link) {
    constexpr float tilt = 0.125f;
    // Only two notes on the same string of a tablature staff are tilted, and a link that lacks a
    // note or an event stays as it is.
    if (!link.from || !link.to || !link.from->event || !link.to->event ||
        link.from->event->GetStaffType() != StaffType::Tablature || link.from->string != link.to->string) {
        return 0;
    }
    const auto pitch = [](const Note& note) { return note.PlayedPitch(note.event->OctaveShift()); };
    // Only the direction of the pitch counts: a rise of one or of seven semitones gives 0.125, a
    // fall gives -0.125 and equal pitches give 0.
    return tilt * static_cast<float>(std::clamp(pitch(*link.to) - pitch(*link.from), -1, 1));
}

}  // namespace

FontSpec LabelledLine::LabelFont() const {
    return DefaultTextFont(labelSize, FontStyle::Italic);
}

float LabelledLine::Angle() const {
    return std::atan2(to.y - from.y, to.x - from.x);
}

float LabelledLine::HalfThickness() const {
    return std::max(wavy ? GetGlyphBounds(Glyph::GlissandoWave).Height() : 0, ThinLineWidth) / 2;
}

RectF LabelledLine::LabelBox() const {
    const SizeF size = MeasureText(label, LabelFont());
    // Centred on the middle of the line, with its bottom on the line's upper edge.
    return RectF::FromSize(-size.width / 2, -HalfThickness() - size.height, size.width, size.height);
}

RectF LabelledLine::Bounds() const {
    // Paint draws at least one wave, so a wavy line keeps room for one period even when its ends
    // are closer.
    const float length = std::max((to - from).Length(), wavy ? WavePeriod : 0);
    RectF box = RectF{-length / 2, 0, length / 2, 0}.Inflated(HalfThickness());
    box.UnionInPlace(LabelBox());
    Matrix4 along;
    along.Translate(Middle().x, Middle().y);
    along.Rotate(Angle());
    return along.TransformBounds(box);
}

void LabelledLine::Paint(const Painter& painter) const {
    const Painter along = painter.At(Middle()).Rotated(Angle());
    if (wavy) {
        // Whole waves only, rounded down and centred: three waves have their origins at -1, 0 and
        // 1 periods from the middle.
        const int count = std::max(FloorFloat((to - from).Length() / WavePeriod), 1);
        along.At({-WavePeriod * static_cast<float>(count - 1) / 2, 0})
            .Repeat(Glyph::GlissandoWave, count, {WavePeriod, 0});
    } else {
        painter.Line(from, to, ThinLineWidth);
    }
    along.Text(label, LabelFont(), LabelBox(), TextAlign::Centre);
}

bool LabelledLine::IsHit(const HitProbe& probe) const {
    if (probe.IsNearLine(from, to, HalfThickness())) {
        return true;
    }
    const RectF box = LabelBox();
    // The box's own middle lies farther from the line than the other choice, by half the line's
    // thickness.
    const float middle = bandFromLine ? -box.Height() / 2 : box.Centre().y;
    return !box.IsEmpty() &&
           probe.At(Middle()).Rotated(Angle()).IsNearLine({box.left, middle}, {box.right, middle}, box.Height() / 2);
}

void GlissandoObject::LayOutBetween(const LinkAnchor& start, const LinkAnchor& end) {
    const LinkKind kind = Element().kind;
    line_ = {.from = AnchorPoint(start),
             .to = AnchorPoint(end),
             .wavy = kind == LinkKind::WavyGlissando,
             .label = kind == LinkKind::Portamento ? L"port." : L"gliss.",
             .labelSize = 0.25f};
    // A word as wide as the line or wider is dropped. This has to come before the bounds are
    // taken, or they would keep room for it.
    if (MeasureText(line_.label, line_.LabelFont()).width >= (line_.to - line_.from).Length()) {
        line_.label = {};
    }
    SetRect(line_.Bounds(), StaffSizeOf(GetEvent()));
}

void ShiftSlideElement::LayOutBetween(const LinkAnchor& start, const LinkAnchor& end) {
    const PointF tilt{0, TablatureTilt(Element())};
    // For a rising pitch the tilt is positive, which lowers the start and raises the end by 0.125
    // each, 0.25 in all.
    line_ = {.from = AnchorPoint(start) + tilt,
             .to = AnchorPoint(end) - tilt,
             .label = Element().showText ? L"sl." : L"",
             .labelSize = 0.35f,
             .bandFromLine = true};
    // The bounds take in the whole word and the line's round ends, which may reach past the line's own band: bounds
    // any smaller would leave paint behind when the slide moves or goes.
    SetRect(line_.Bounds(), StaffSizeOf(GetEvent()));
}

}  // namespace varnelo
