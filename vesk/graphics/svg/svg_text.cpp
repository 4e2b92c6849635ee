/*
 * Lays out SVG text as glyph outlines and remembers between runs where the last one ended.
 * Entering an element parses its position lists onto a stack, from which each placement takes
 * values, so entering must come before the element's own runs and be paired with leaving. Without
 * a path, a run is placed whole on a straight line; with one, it is placed character by character
 * along the flattened points. Both ways build the text at the origin and then turn and move it.
 */
#include "svg_text.h"

#include <numbers>

#include "vesk/graphics/fonts.h"

namespace vesk {
namespace {

/// Without line feeds, and with single spaces between words only.
WideString Normalised(std::wstring_view text) {
    // Spaces and tabs shrink to one space, while other control characters vanish without leaving
    // one: "a\t\tb" gives "a b", but "a\nb" gives "ab".
    WideString plain;
    for (const wchar_t unit : Trim(text)) {
        if (unit > L' ') {
            plain += unit;
        } else if ((unit == L' ' || unit == L'\t') && !plain.ends_with(L' ')) {
            plain += L' ';
        }
    }
    return plain;
}

FontSpec FontOf(const SvgStyle& style) {
    FontSpec font(style.fontFamily, style.fontSize, FontSizeUnit::DrawingUnits);
    // Weights reduce to two: 500 still draws regular, 600 draws bold.
    font.Set(FontStyle::Bold, style.fontWeight > FW_MEDIUM);
    font.Set(FontStyle::Italic, style.italic);
    font.Set(FontStyle::Underline, style.underline);
    font.Set(FontStyle::StrikeOut, style.lineThrough);
    return font;
}

/// The text with its baseline running from `start` in a direction of length 1.
GraphicsPath OutlineFrom(std::wstring_view text, const FontSpec& font, PointF start, PointF direction) {
    GraphicsPath outline(FillMode::Winding);
    // The box begins one ascent above the origin, which puts the baseline at y = 0, so the
    // transform below turns the text about the start of its baseline.
    AddTextToPath(outline, text, font, RectF::FromSize(0, -FontAscent(font), 0, 0));
    outline.Transform(Matrix4::Affine(direction.x, direction.y, -direction.y, direction.x, start.x, start.y));
    return outline;
}

}  // namespace

void SvgTextCursor::Enter(const SvgStyle& element) {
    SvgTextLists& lists = lists_.emplace_back();
    for (size_t list = 0; list < lists.size(); ++list) {
        const bool vertical =
            list == static_cast<size_t>(SvgTextList::Y) || list == static_cast<size_t>(SvgTextList::Dy);
        std::wstring_view cursor = element.own.textLists[list];
        while (const auto length = ReadSvgLength(cursor, element.fontSize)) {
            lists[list].push_back(length->Resolve(vertical ? element.viewBox.Height() : element.viewBox.Width()));
        }
    }
}

// Every level that still has a value gives one up, even when a deeper one overrides it, so outer
// lists stay in step with the text. With 10 20 outside and 50 inside, the first call answers 50
// and the second 20.
std::optional<float> SvgTextCursor::Take(SvgTextList list) {
    std::optional<float> innermost;
    for (SvgTextLists& lists : lists_) {
        if (std::deque<float>& values = lists[static_cast<size_t>(list)]; !values.empty()) {
            innermost = values.front();
            values.pop_front();
        }
    }
    return innermost;
}

size_t SvgTextCursor::FollowPath(const GraphicsPath& path) {
    path_ = path.FlattenToPoints();
    // Segment n joins points n - 1 and n, so the first one is 1.
    segment_ = 1;
    segmentOffset_ = 0;
    pathShift_ = {};
    return path_.size();
}

GraphicsPath SvgTextCursor::PlaceRun(std::wstring_view rawText, const SvgStyle& style) {
    const WideString text = Normalised(rawText);
    if (text.empty()) {
        return {};
    }
    return path_.empty() ? PlaceOnLine(text, style) : PlaceAlongPath(text, style);
}

GraphicsPath SvgTextCursor::PlaceOnLine(std::wstring_view text, const SvgStyle& style) {
    const FontSpec font = FontOf(style);
    const float width = MeasureString(text, font).width;
    PointF start{Take(SvgTextList::X).value_or(position_.x), Take(SvgTextList::Y).value_or(position_.y)};
    // An anchor share of 0.5 with a width of 80 moves the start 40 to the left.
    start += {Take(SvgTextList::Dx).value_or(0) - style.textAnchor * width, Take(SvgTextList::Dy).value_or(0)};
    rotation_ = Take(SvgTextList::Rotate).value_or(rotation_);
    position_ = {start.x + width, start.y};
    const float angle = rotation_ * std::numbers::pi_v<float> / 180;
    return OutlineFrom(text, font, start, {std::cos(angle), std::sin(angle)});
}

GraphicsPath SvgTextCursor::PlaceAlongPath(std::wstring_view text, const SvgStyle& style) {
    const FontSpec font = FontOf(style);
    GraphicsPath outline(FillMode::Winding);
    while (!text.empty()) {
        const std::wstring_view character = text.substr(0, UnitsForCharacters(text, 1));
        text.remove_prefix(character.size());
        const float halfWidth = MeasureString(character, font).width / 2;
        pathShift_ += {Take(SvgTextList::Dx).value_or(0), Take(SvgTextList::Dy).value_or(0)};

        // The middle of the character sits on the path.
        segmentOffset_ += halfWidth;
        // A character may pass several short segments; the remainder counts from the start of the
        // one it lands in. An offset of 12 on a segment of 10 becomes 2 on the next.
        while (segment_ < path_.size() && segmentOffset_ > (path_[segment_] - path_[segment_ - 1]).Length()) {
            segmentOffset_ -= (path_[segment_] - path_[segment_ - 1]).Length();
            ++segment_;
        }
        // The segment stays past the end, so later runs on this path place nothing either.
        if (segment_ >= path_.size()) {
            break;
        }
        const PointF tangent = (path_[segment_] - path_[segment_ - 1]).Normalized();
        const PointF start = path_[segment_ - 1] + tangent * (segmentOffset_ - halfWidth + pathShift_.x) +
                             PointF{-tangent.y, tangent.x} * pathShift_.y;
        outline.AddPath(OutlineFrom(character, font, start, tangent));
        segmentOffset_ += halfWidth;
    }
    return outline;
}

}  // namespace vesk
