/*
 * Places and draws a lyric syllable and the hyphens or extender that follow it, one system at a
 * time. Layout works out the text box and both ends of the line in staff units and stores them;
 * painting and hit tests only read these, so they depend on a layout that is up to date.
 * LyricLineOffset stands apart and gives the height of a verse's base line.
 */
#include "score/engrave/objects/texts/lyric_object.h"

#include <algorithm>

#include "score/engrave/symbols/score_text.h"
#include "vesk/graphics/fonts.h"

namespace varnelo {
namespace {

/// Room for the caret after the text, in millimetres.
constexpr float CaretRoom = 1;
/// Kept free between a syllable and a hyphen.
constexpr float SyllableGap = 0.1f;
constexpr float HyphenLength = 0.125f;
constexpr float HyphenPeriod = HyphenLength + 2.5f;

/// Sized in staff units.
FontSpec FontOf(const TextItem& lyric, const Score& score) {
    // The division cancels the scaling by staff size: a size of 3 at staff size 6 becomes 0.5
    // units.
    return ScaledFontSpec(lyric.ResolveStyle(score), 1 / score.staffSize);
}

const Score* ScoreOf(const TextItem& lyric) {
    return lyric.GetStaffMeasure() ? lyric.GetStaffMeasure()->GetScore() : nullptr;
}

PointF PlaceIn(const StaffMeasure* staffMeasure, float x, float y) {
    return PointF{x, y} + (staffMeasure ? staffMeasure->Origin() : PointF{});
}

}  // namespace

float LyricLineOffset(const Score& score, const Staff& staff, int verse) {
    // Where the first line of text may begin: half a staff below a standard staff.
    constexpr float BelowStaff = 0.5f;
    constexpr float BetweenLines = 0.125f;
    const int line = std::clamp(verse, 1, MaxVerse);
    // Only a tablature staff counts with its real height; other types count as 1. At staff size 8
    // with styles of size 4, verse 3 starts from 1.5 + 2 * (0.5 + 0.125) = 2.75, before its own
    // line spacing.
    float offset = (staff.type == StaffType::Tablature ? staff.HeightFactor() : 1.0f) + BelowStaff;
    for (int above = 1; above < line; ++above) {
        offset += score.GetTextStyle(above).size / score.staffSize + BetweenLines;
    }
    return offset + GetFontMetrics(ScaledFontSpec(score.GetTextStyle(line), 1 / score.staffSize)).lineSpacing;
}

Color LyricObject::GetColour(const DrawSettings&) const {
    const Score* score = ScoreOf(Element());
    return HighlightOr(score ? Element().ResolveColor(*score) : colors::Black);
}

void LyricObject::Layout() {
    const TextItem& lyric = Element();
    const std::vector<SpanAnchor>& points = lyric.linePoints;
    const Score* score = ScoreOf(lyric);
    textBox_ = {};
    // A later segment n reads points 2n - 1 and 2n, so segment 1 needs at least three points.
    // Segment 0 can do without points.
    if (!score || lyric.text.empty() || (segment_ > 0 && 2 * segment_ >= points.size())) {
        SetRect({}, 1);
        return;
    }
    const auto linePoint = [&](size_t index) {
        return PlaceIn(points[index].staffMeasure, points[index].DrawX(), lyric.y);
    };
    lineStart_ = segment_ == 0 ? PlaceIn(lyric.GetStaffMeasure(), lyric.DrawX(), lyric.y) : linePoint(2 * segment_ - 1);
    lineEnd_ = points.empty() ? lineStart_ : linePoint(2 * segment_);

    const FontSpec font = FontOf(lyric, *score);
    const SizeF size = MeasurePaddedText(lyric.text, font);
    const float ascent = FontAscent(font);
    if (segment_ == 0) {
        textBox_ = RectF::FromSize(lineStart_.x, lineStart_.y - ascent, size.width + CaretRoom / score->staffSize,
                                   size.height);
        // Until here lineStart_ is the text's origin, which the box needed. Hyphens start from the
        // text without the room for the caret, an extender after it.
        lineStart_.x = (lyric.hyphen ? textBox_.left + size.width : textBox_.right) - font.size * TextPadding;
    }
    if (lyric.hyphen) {
        CentreHyphens(2 * segment_ + 1 >= points.size());
        // Hyphens move from the base line to half the height of the text; an extender stays on the
        // base line.
        lineStart_.y += size.height / 2 - ascent;
        lineEnd_.y = lineStart_.y;
    }
    RectF rect = textBox_;
    if (HasLine()) {
        rect.UnionInPlace(BoundingBox(std::array{lineStart_, lineEnd_}).Inflated(ThinLineWidth));
    }
    SetRect(rect, score->staffSize);
}

/// Leaves the line running from the start of the first hyphen to the end of the last.
void LyricObject::CentreHyphens(bool endsHere) {
    const float left = lineStart_.x + (segment_ == 0 ? SyllableGap : 0);
    const float spare = lineEnd_.x - (endsHere ? SyllableGap : 0) - left - HyphenLength;
    // Between syllables that stand close, the gaps give way before the hyphen does.
    if (lineEnd_.x - lineStart_.x < HyphenLength) {
        // A line without length makes HasLine false, so no hyphen is drawn.
        lineEnd_.x = lineStart_.x;
        return;
    }
    // The remainder is split between both ends. A spare of 6 leaves 0.75, so the margin is 0.375
    // and hyphens start at 0.375, 3 and 5.625 from `left`. A negative spare gives a negative
    // margin, which eats into the gaps.
    const float margin = std::fmod(spare, HyphenPeriod) / 2;
    lineStart_.x = left + margin;
    lineEnd_.x = left + spare + HyphenLength - margin;
}

bool LyricObject::HasLine() const {
    return (Element().hyphen || Element().extender) && lineEnd_.x > lineStart_.x;
}

void LyricObject::Paint(const Painter& painter) const {
    const Score* score = ScoreOf(Element());
    // Hidden text still keeps its box for layout and hit tests.
    if (score && segment_ == 0 && !Element().textHidden) {
        painter.Text(Element().text, FontOf(Element(), *score), textBox_);
    }
    if (!HasLine()) {
        return;
    }
    if (Element().extender) {
        painter.Line(lineStart_, lineEnd_, ThinLineWidth);
        return;
    }
    constexpr int maxHyphens = 1000;
    // Rounded up because the line ends with a hyphen and not with a gap: a length of 5.375 holds
    // 3.
    const int count = std::min(CeilFloat((lineEnd_.x - lineStart_.x) / HyphenPeriod), maxHyphens);
    for (int index = 0; index < count; ++index) {
        const PointF start = lineStart_ + PointF{HyphenPeriod * static_cast<float>(index), 0};
        painter.Line(start, start + PointF{HyphenLength, 0}, ThinLineWidth);
    }
}

bool LyricObject::IsHit(const HitProbe& probe) const {
    return probe.IsIn(textBox_) || (HasLine() && probe.IsNearLine(lineStart_, lineEnd_, ThinLineWidth));
}

}  // namespace varnelo
