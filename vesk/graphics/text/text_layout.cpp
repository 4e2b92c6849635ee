/*
 * Breaks text into lines, places them in a rectangle and turns the result into outlines. Decode
 * reduces the text to code points, BreakLines splits it with a LineBreaker, TrimLines shortens
 * what does not fit, and LayOutText then gives each line its width and origin. Line breaking works
 * in ems, while rectangles, origins and block sizes are in world units, so widths are divided by
 * the em size on the way in and multiplied on the way out. A rectangle side of 0 means no limit in
 * that direction.
 */
#include "text_layout.h"

#include "vesk/graphics/gdi_objects.h"

namespace vesk {
namespace {

constexpr size_t None = std::u32string::npos;
constexpr std::u32string_view Ellipsis = U"\u2026";
/// In ems: absorbs the rounding in a box that was measured to fit exactly.
constexpr float FitTolerance = 0.005f;
constexpr float PaddedSideMargin = 1.0f / 6;
constexpr float PaddedBottomMargin = 1.0f / 8;

/// Code points, with every kind of line break as one line feed and without other control characters.
struct PlainText {
    std::u32string characters;
    size_t hotkey = None;
};

// Under HotkeyPrefix::Show, "a&bc" gives "abc" with hotkey 1, and "&&" gives one plain ampersand.
// A later single ampersand replaces an earlier hotkey. One at the end of the text yields an index
// past the last character, which underlines nothing.
PlainText Decode(std::wstring_view text, HotkeyPrefix prefix) {
    PlainText plain;
    plain.characters.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index) {
        const wchar_t unit = text[index];
        const wchar_t next = index + 1 < text.size() ? text[index + 1] : 0;
        if (IS_SURROGATE_PAIR(unit, next)) {
            // Joins the low ten bits of both halves: D83D DE00 gives 0xF400 | 0x200 = 0xF600, plus
            // 0x10000 makes U+1F600.
            plain.characters += static_cast<char32_t>(0x10000 + ((unit & 0x3FF) << 10 | (next & 0x3FF)));
            ++index;
        } else if (unit == L'\r' || unit == L'\n') {
            plain.characters += U'\n';
            // Steps over the line feed of a CR LF pair, which would otherwise count as a second
            // break.
            index += unit == L'\r' && next == L'\n';
        } else if (unit == L'&' && prefix != HotkeyPrefix::None) {
            if (next == L'&') {
                plain.characters += text[++index];
            } else if (prefix == HotkeyPrefix::Show) {
                plain.hotkey = plain.characters.size();
            }
        } else if (unit >= L' ' || unit == L'\t') {
            // Turns a tab into a space, the one character below a space that gets here.
            plain.characters += std::max(unit, L' ');
        }
    }
    return plain;
}

std::u32string_view WithoutTrailingSpaces(std::u32string_view text) {
    // For text of nothing but spaces the search gives npos, and npos + 1 wraps to 0, which leaves
    // an empty view.
    return text.substr(0, text.find_last_not_of(U' ') + 1);
}

/// Works in ems.
class LineBreaker {
public:
    // Keeps a reference to the function, which must outlive the breaker.
    LineBreaker(const AdvanceFunction& advance, float maxWidth) : advance_(advance), maxWidth_(maxWidth) {}

    float Width(std::u32string_view text) const {
        float width = 0;
        for (const char32_t character : text) {
            width += advance_(character);
        }
        return width;
    }

    /// How much of a paragraph goes on its next line, with the spaces that hang at the end.
    size_t WrappedLength(std::u32string_view text) const {
        // At least one character is taken even when none fits, or BreakLines would never get past
        // a box narrower than a glyph.
        const size_t fitting = std::max<size_t>(FittingLength(text, maxWidth_), 1);
        if (fitting >= text.size() || text[fitting] == U' ') {
            // Spaces at the break stay with this line: "ab  cd" with room for 2 characters answers
            // 4, so the next line starts at "c". An npos from the search becomes the length of the
            // text.
            return std::min(text.find_first_not_of(U' ', fitting), text.size());
        }
        // With "one two" and room for 5 characters, the last break is the space at 3, so 4
        // characters are taken. A hyphen likewise stays on the line it ends. A word without a
        // break is cut where the room ends.
        const size_t lastBreak = text.find_last_of(U" -", fitting - 1);
        return lastBreak == None ? fitting : lastBreak + 1;
    }

    std::u32string Trimmed(std::u32string_view text, TextTrimming trimming, bool moreFollows) const {
        // When lines were dropped after this one it is handled as too long even if it fits, so
        // that an ellipsis can show the loss.
        if (!moreFollows && FittingLength(text, maxWidth_) == text.size()) {
            return std::u32string(text);
        }
        if (trimming == TextTrimming::Ellipsis) {
            // Room for the ellipsis is set aside first. It is appended even when nothing else fits
            // beside it.
            const size_t length = FittingLength(text, maxWidth_ - Width(Ellipsis));
            return std::u32string(WithoutTrailingSpaces(text.substr(0, length))).append(Ellipsis);
        }
        const size_t length = trimming == TextTrimming::Word ? WrappedLength(text) : FittingLength(text, maxWidth_);
        return std::u32string(text.substr(0, length));
    }

private:
    size_t FittingLength(std::u32string_view text, float room) const {
        size_t length = 0;
        while (length < text.size() && (room -= advance_(text[length])) >= -FitTolerance) {
            ++length;
        }
        return length;
    }

    const AdvanceFunction& advance_;
    float maxWidth_;
};

std::vector<TextLine> BreakLines(PlainText text, const LineBreaker& breaker, bool wrap) {
    std::vector<TextLine> lines;
    const std::u32string_view all = text.characters;
    if (!all.empty() && !wrap && all.find(U'\n') == all.npos) {
        // One line, which takes the text as it is: it may be long.
        lines.push_back({.characters = std::move(text.characters), .hotkey = text.hotkey});
        return lines;
    }
    // Empty text gives no lines, and a line feed at the very end adds no empty line after it,
    // whereas "a\n\nb" gives three lines.
    for (size_t start = 0; start < all.size();) {
        // Without a further line feed, npos - start is still larger than what remains, and substr
        // cuts it to the end.
        const std::u32string_view paragraph = all.substr(start, all.find(U'\n', start) - start);
        const size_t length = wrap ? breaker.WrappedLength(paragraph) : paragraph.size();
        const bool wrapped = length < paragraph.size();
        TextLine& line = lines.emplace_back();
        line.characters = wrapped ? WithoutTrailingSpaces(paragraph.substr(0, length)) : paragraph;
        // Makes the index relative to the line. On lines before the hotkey's own it lies past the
        // end and matches no character.
        if (text.hotkey != None && text.hotkey >= start) {
            line.hotkey = text.hotkey - start;
        }
        // A wrapped line continues at the next character, while a finished paragraph also skips
        // its line feed.
        start += wrapped ? length : length + 1;
    }
    return lines;
}

void TrimLines(std::vector<TextLine>& lines, const LineBreaker& breaker, TextTrimming trimming, size_t maxLines) {
    const bool dropsLines = lines.size() > maxLines;
    lines.resize(std::min(lines.size(), maxLines));
    for (TextLine& line : lines) {
        line.characters = breaker.Trimmed(line.characters, trimming, dropsLines && &line == &lines.back());
    }
}

// Room may be negative: text 40 wide in a box of width 0 gets -20 when centred and -40 at the far
// side, so the box's edge acts as the anchor.
float AlignedOffset(TextAlign align, float room) {
    return align == TextAlign::Centre ? room / 2 : align == TextAlign::Far ? room : 0;
}

std::optional<RectF> ClipFor(const RectF& rect, SizeF size, float emSize) {
    const auto overflows = [&](float needed, float room) { return room > 0 && needed > room + FitTolerance * emSize; };
    if (!overflows(size.width, rect.Width()) && !overflows(size.height, rect.Height())) {
        return std::nullopt;
    }
    // An unbounded side is widened by the size of the text and an em, so the clip cuts only in the
    // direction that has a limit.
    return rect.Inflated(rect.Width() > 0 ? 0 : size.width + emSize, rect.Height() > 0 ? 0 : size.height + emSize);
}

void AddRule(GraphicsPath& path, const RectF& rule) {
    path.AddRectangle(rule.left, rule.top, rule.Width(), rule.Height());
}

}  // namespace

TextBlock LayOutText(std::wstring_view text, const FontMetrics& metrics, const AdvanceFunction& advance,
                     const RectF& rect, const TextFormat& format, TextSpacing spacing) {
    const float em = metrics.emSize;
    if (!(em > 0)) {
        return {};
    }
    const bool padded = spacing == TextSpacing::Padded;
    const float margin = padded ? PaddedSideMargin * em : 0;
    const bool bounded = rect.Width() > 0;
    // A box 120 wide with an em of 12 and padding has margins of 2, which leaves 116 / 12 = 9.67
    // ems.
    const LineBreaker breaker(advance, bounded ? (rect.Width() - 2 * margin) / em : UnlimitedWidth);

    TextBlock block;
    block.lines = BreakLines(Decode(text, format.hotkeyPrefix), breaker, format.wrap && bounded);
    if (block.lines.empty()) {
        return block;
    }
    if (format.trimming != TextTrimming::None) {
        // Rounding lets a mostly visible line count: a height of 55 with a spacing of 20 is 2.75,
        // so 3 lines stay. At least one stays, which TrimLines needs to mark the last line.
        const int maxLines = rect.Height() > 0 ? std::max(RoundFloat(rect.Height() / metrics.lineSpacing), 1) : INT_MAX;
        TrimLines(block.lines, breaker, format.trimming, static_cast<size_t>(maxLines));
    }

    // Spacing counts between lines alone: 3 lines with spacing 14, ascent 10 and descent 3 are 2 *
    // 14 + 13 = 41 high.
    block.size.height = static_cast<float>(block.lines.size() - 1) * metrics.lineSpacing + metrics.ascent +
                        metrics.descent + (padded ? PaddedBottomMargin * em : 0);
    float baseline = rect.top + AlignedOffset(format.vAlign, rect.Height() - block.size.height) + metrics.ascent;
    for (TextLine& line : block.lines) {
        // Padded text is aligned as if its trailing spaces were absent, though they stay in the
        // line.
        line.width = breaker.Width(padded ? WithoutTrailingSpaces(line.characters) : line.characters) * em;
        const float boxWidth = line.width + 2 * margin;
        line.origin = {rect.left + margin + AlignedOffset(format.hAlign, rect.Width() - boxWidth), baseline};
        block.size.width = std::max(block.size.width, boxWidth);
        baseline += metrics.lineSpacing;
    }
    if (format.clip) {
        block.clip = ClipFor(rect, block.size, em);
    }
    return block;
}

TextBlock LayOutText(std::wstring_view text, const FontSpec& worldFont, const RectF& rect, const TextFormat& format,
                     TextSpacing spacing) {
    const FontFace& face = FontFace::Get(worldFont);
    const auto advance = [&](char32_t character) { return face.FindWithFallback(character).advance; };
    return LayOutText(text, face.Metrics(worldFont.size), advance, rect, format, spacing);
}

// The offset marks the middle of the rule, so half the thickness is taken off. With an em of 20,
// offset 0.1, thickness 0.05 and a baseline at 100, the top is 101.5 and the height 1.
RectF RuleRect(const TextRule& rule, float emSize, PointF origin, float width) {
    return RectF::FromSize(origin.x, origin.y + (rule.offset - rule.thickness / 2) * emSize, width,
                           rule.thickness * emSize);
}

// Needs the font the block was laid out with, as the pen moves by that font's advances again and
// must meet the widths found then.
void AppendTextOutlines(GraphicsPath& path, const TextBlock& block, const FontSpec& worldFont) {
    const FontFace& face = FontFace::Get(worldFont);
    const float em = worldFont.size;
    for (const TextLine& line : block.lines) {
        PointF pen = line.origin;
        for (size_t index = 0; index < line.characters.size(); ++index) {
            const Glyph& glyph = face.FindWithFallback(line.characters[index]);
            // A copy, because the face shares the glyph with other callers and Transform changes
            // the path in place.
            GraphicsPath outline = glyph.outline;
            outline.Transform(Matrix4::Affine(em, 0, 0, em, pen.x, pen.y));
            path.AddPath(outline);
            if (index == line.hotkey) {
                AddRule(path, RuleRect(face.Underline(), em, pen, glyph.advance * em));
            }
            pen.x += glyph.advance * em;
        }
        if (worldFont.Has(FontStyle::Underline)) {
            AddRule(path, RuleRect(face.Underline(), em, line.origin, line.width));
        }
        if (worldFont.Has(FontStyle::StrikeOut)) {
            AddRule(path, RuleRect(face.StrikeOut(), em, line.origin, line.width));
        }
    }
}

// 12 points at 96 dots per inch become 16. An unlisted unit ignores the given size and takes 8
// points, 10.67 at that resolution.
FontSpec InWorldUnits(const FontSpec& font, float dotsPerInch) {
    constexpr float pointsPerInch = 72;
    constexpr float millimetresPerInch = 25.4f;
    constexpr float defaultPoints = 8;
    FontSpec world = font;
    world.sizeUnit = FontSizeUnit::DrawingUnits;
    switch (font.sizeUnit) {
        case FontSizeUnit::Pixels:
        case FontSizeUnit::DrawingUnits:
            break;
        case FontSizeUnit::Points:
            world.size *= dotsPerInch / pointsPerInch;
            break;
        case FontSizeUnit::Millimetres:
            world.size *= dotsPerInch / millimetresPerInch;
            break;
        default:
            world.size = defaultPoints * dotsPerInch / pointsPerInch;
    }
    return world;
}

float ScreenDotsPerInch() {
    // Asked once and kept for the life of the process; an answer of 0 gives the default of 96.
    static const int dotsPerInch = GetDeviceCaps(ClientDC().get(), LOGPIXELSY);
    return static_cast<float>(dotsPerInch > 0 ? dotsPerInch : USER_DEFAULT_SCREEN_DPI);
}

}  // namespace vesk
