/*
 * Lays out and paints the marks that belong to a whole measure: jumps, simile signs, multi-measure
 * rests, break markers and bar numbers. In each class Layout measures the content and passes
 * SetRect or SetGlyph a box with the size of its unit, and Paint then draws in that same unit.
 * Several positions and fonts are worked out in both steps, so a change to one must be made in the
 * other or the box no longer fits the drawing. The break marker is the exception in scale: its
 * unit is 1, not the staff size.
 */
#include "score/engrave/objects/measure/measure_mark_objects.h"

#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"
#include "score/engrave/symbols/score_text.h"

namespace varnelo {
namespace {

constexpr std::wstring_view ToCodaText = L"Naar Coda";

FontSpec ToCodaFont() {
    return DefaultTextFont(0.6f, FontStyle::Italic);
}

// Half of what the staff has beyond the standard height is added, which keeps the mark in the
// middle: a height factor of 1.5 moves it down by 0.25. Without an owner or staff only the mark's
// own offset counts.
float SimileShift(const SimileMark& mark) {
    const Staff* staff = mark.owner ? mark.owner->staff : nullptr;
    return mark.offset + (staff ? (staff->HeightFactor() - 1) / 2 : 0);
}

constexpr float MinRestBarWidth = 0.75f;
constexpr float RestEndWidth = 0.04f;

// The break marker, in millimetres.
constexpr float IconSize = 3;
constexpr float IconLeft = 2;
constexpr float IconLineWidth = 0.3f;

void AddFigure(GraphicsPath& path, std::initializer_list<PointF> points) {
    // A new figure keeps these points from being joined to the outline already in the path.
    path.StartFigure();
    path.AddLines(points);
}

/// In a square of side 1: a return arrow, a title block or a turning page.
GraphicsPath BreakIcon(BreakKind kind) {
    GraphicsPath icon;
    icon.AddRectangle(0, 0, 1, 1);
    if (kind == BreakKind::System) {
        AddFigure(
            icon,
            {{0.25f, 0.3f}, {0.25f, 0.6f}, {0.6f, 0.6f}, {0.6f, 0.4f}, {0.85f, 0.6f}, {0.6f, 0.8f}, {0.6f, 0.6f}});
    } else if (kind == BreakKind::Section) {
        icon.AddRectangle(0.5f, 0.2f, 0.3f, 0.2f);
        icon.AddRectangle(0.2f, 0.6f, 0.6f, 0.2f);
        icon.AddCircle(0.27f, 0.3f, 0.07f);
    } else if (kind == BreakKind::Page) {
        // The first five points go round the front page and back to its top left corner; the last
        // three add the edge of the page behind it.
        AddFigure(icon, {{0.2f, 0.15f},
                         {0.65f, 0.3f},
                         {0.65f, 0.85f},
                         {0.2f, 0.7f},
                         {0.2f, 0.15f},
                         {0.8f, 0.15f},
                         {0.8f, 0.7f},
                         {0.65f, 0.7f}});
    }
    return icon;
}

}  // namespace

void NavigationObject::Layout() {
    const float staffSize = Element().score->staffSize;
    SetGlyph(NavigationGlyph(Element().jumpMark), staffSize);
    if (Element().jumpMark == JumpMark::ToCoda) {
        const SizeF size = MeasurePaddedText(ToCodaText, ToCodaFont());
        // Set after the glyph, so that the box of the text is the one that stands. It reaches
        // equally far above and below 0, the middle of the left edge.
        SetRect({0, -size.height / 2, size.width, size.height / 2}, staffSize);
    }
}

void NavigationObject::Paint(const Painter& painter) const {
    if (Element().jumpMark == JumpMark::ToCoda) {
        painter.Text(ToCodaText, ToCodaFont(), RectInUnits());
    } else {
        painter.Fill(GetGlyph());
    }
}

void SimileMarkObject::Layout() {
    const SimileMark& mark = Element();
    const Glyph glyph = mark.owner && HasRoomForSymbols(*mark.owner) ? SimileGlyph(mark.kind) : Glyph::NoGlyph;
    SetRect(GetGlyphBounds(glyph).OffsetCopy(0, SimileShift(mark)), StaffSizeOf(mark.owner));
}

void SimileMarkObject::Paint(const Painter& painter) const {
    painter.At({0, SimileShift(Element())}).Fill(SimileGlyph(Element().kind));
}

void MultiRestObject::Layout() {
    const Measure& measure = Element();
    const float room = measure.width + measure.extraWidth;
    const float middle = measure.HeaderWidth() + room / 2;
    // In a narrow measure the bar keeps its least width and runs over the room evenly on both
    // sides: a room of 0.5 gives a bar of 0.75, which is 0.125 too far at either end.
    const float halfWidth = std::max(room - 2 * MeasureMargin, MinRestBarWidth) / 2;
    left_ = middle - halfWidth;
    right_ = middle + halfWidth;
    const SizeF number =
        MeasurePaddedText(std::to_wstring(measure.multiMeasureLength), measure.score->numberedNotationFont);
    numberHeight_ = number.height;
    staves_ = ShownStaves(measure.system);
    RectF rect;
    for (const ShownStaff& shown : staves_) {
        // The bar is drawn from the standard top, so the box reaches at least one unit below that,
        // even where the staff itself ends higher.
        rect.UnionInPlace(
            {left_, shown.top - numberHeight_, right_, std::max(shown.Bottom(), shown.StandardTop() + 1)});
    }
    // A count wider than the bar sticks out at both ends, and the box grows by that much: a width
    // of 1 over a half width of 0.375 adds 0.125 on each side.
    SetRect(rect.Inflated(std::max(number.width / 2 - halfWidth, 0.0f), 0), measure.score->staffSize);
}

void MultiRestObject::Paint(const Painter& painter) const {
    const WideString count = std::to_wstring(Element().multiMeasureLength);
    for (const ShownStaff& shown : staves_) {
        const Painter staff = painter.At({0, shown.StandardTop()});
        // The bar and its two end strokes are all centred on 0.5, the middle of a standard staff
        // one unit high.
        staff.Fill(RectF{left_, 0.4f, right_, 0.6f});
        staff.Fill(RectF{left_, 0.25f, left_ + RestEndWidth, 0.75f});
        staff.Fill(RectF{right_ - RestEndWidth, 0.25f, right_, 0.75f});
        painter.CentredText(count, Element().score->numberedNotationFont,
                            {left_, shown.top - numberHeight_, right_, shown.top});
    }
}

bool MultiRestObject::IsHit(const HitProbe& probe) const {
    return std::ranges::any_of(staves_, [&](const ShownStaff& shown) {
        // The count above the staff is part of the rectangle but not of this test.
        return probe.IsIn({left_, shown.top, right_, shown.Bottom()});
    });
}

Color BreakMarkerObject::StateColour(ObjectState state) const {
    return state == ObjectState::Selected ? Color{0, 135, 255} : ElementObject::StateColour(state);
}

void BreakMarkerObject::Layout() {
    constexpr float heightAboveStaff = 1.5f;
    const Measure& measure = Element();
    const float staffTop = measure.system ? measure.system->FirstVisibleStaffOffset() : 0;
    icon_ = BreakIcon(measure.breakKind);
    // Scaling has to come before the move, or the distances of the move would be multiplied by the
    // icon size too. With a staff top of 0 and a staff size of 7, the square then begins at -1.5 *
    // 7 = -10.5.
    icon_.ScaleXY(IconSize, IconSize);
    icon_.Translate(IconLeft, (staffTop - heightAboveStaff) * measure.score->staffSize);
    // The stroke is centred on the path, so half its width lies outside the path's bounds.
    SetRect(icon_.GetBounds().Inflated(IconLineWidth / 2), 1);
}

void BreakMarkerObject::Paint(const Painter& painter) const {
    if (!painter.ForOutput()) {
        painter.Coloured(painter.Colour().WithAlpha(Color::Opaque / 2)).Stroke(icon_, IconLineWidth, Pen::Round);
    }
}

void MeasureNumberElement::Layout() {
    const Score& score = *Element().score;
    // In the rectangle's own unit, the staff size: a tenth of that to spare after the last digit.
    constexpr float WidthToSpare = 0.1f;
    text_ = std::to_wstring(Element().DisplayedBarNumber());
    const SizeF size = MeasureText(text_, score.barNumberFont);
    // Dividing by the staff size makes the spare width smaller in staff units as the staff grows:
    // 0.02 at a size of 5.
    SetRect({0, 0, size.width + WidthToSpare / score.staffSize, size.height}, score.staffSize);
}

void MeasureNumberElement::Paint(const Painter& painter) const {
    painter.Text(text_, Element().score->barNumberFont, RectInUnits());
}

}  // namespace varnelo
