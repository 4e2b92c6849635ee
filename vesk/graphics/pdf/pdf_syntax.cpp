/*
 * Spells numbers, paths, line styles, colours, names and strings in PDF syntax and converts
 * characters to and from Windows-1252. The append functions add to a buffer owned by the caller
 * and keep no state. Every number is followed by a blank, so operands can be strung together and
 * an operator or bracket can follow directly.
 */
#include "pdf_syntax.h"

#include <charconv>

#include "vesk/core/format.h"

namespace vesk {
namespace {

/// The characters of bytes 128 to 159, the only ones in which Windows-1252 differs from Unicode.
constexpr std::u32string_view WinAnsiExtras{U"€\0‚ƒ„…†‡ˆ‰Š‹Œ\0Ž\0\0‘’“”•–—˜™š›œ\0žŸ", 32};
// The first place of the table stands for this byte, so the euro sign is 128 and the last entry
// 159. Zeros mark bytes without a character.
constexpr uint8_t FirstExtra = 128;

// The values of both enums are the operands of J and j, and AppendLineStyle writes them as
// numbers.
enum class PdfCap { Butt = 0, Round = 1, Square = 2 };
enum class PdfJoin { Miter = 0, Round = 1, Bevel = 2 };

/// Written by hand because a long score has millions of numbers.
void AppendNumber(ByteString& content, float value) {
    constexpr int64_t millionths = 1'000'000;
    constexpr double largest = 1e9;
    // Works in whole millionths. NaN becomes 0, and larger values, infinity included, are held at
    // a thousand million, which keeps the product within 64 bits.
    const int64_t scaled =
        std::isnan(value) ? 0 : std::llround(std::min<double>(std::abs(value), largest) * millionths);
    std::array<char, 32> text;
    char* end = text.data();
    // A tiny negative value that rounds to 0 gets no minus sign.
    if (value < 0 && scaled != 0) {
        *end++ = '-';
    }
    end = std::to_chars(end, &text.back(), scaled / millionths).ptr;
    if (auto fraction = static_cast<int>(scaled % millionths); fraction != 0) {
        *end++ = '.';
        // Writes digits until nothing is left, so trailing zeros drop out: 250000 gives 2, then
        // 50000 gives 5, and 0.25 is complete.
        for (int place = millionths / 10; fraction != 0; fraction %= place, place /= 10) {
            *end++ = static_cast<char>('0' + fraction / place);
        }
    }
    *end++ = ' ';
    content.append(text.data(), end);
}

/// PDF has one cap for both ends of a line and for all its dashes.
PdfCap CapOf(const StrokeStyle& style, bool dashed) {
    // Round dashes win over the line's caps. A round start cap gives way to flat dashes, since it
    // would round every dash. The end cap is not consulted.
    if (dashed && style.dashCap == DashCap::Round) {
        return PdfCap::Round;
    }
    if (style.startCap == LineCap::Round) {
        return dashed && style.dashCap == DashCap::Flat ? PdfCap::Butt : PdfCap::Round;
    }
    return style.startCap == LineCap::Square ? PdfCap::Square : PdfCap::Butt;
}

PdfJoin JoinOf(const StrokeStyle& style) {
    return style.lineJoin == LineJoin::Round   ? PdfJoin::Round
           : style.lineJoin == LineJoin::Bevel ? PdfJoin::Bevel
                                               : PdfJoin::Miter;
}

}  // namespace

void AppendOperation(ByteString& content, std::initializer_list<float> operands, std::string_view name) {
    for (const float operand : operands) {
        AppendNumber(content, operand);
    }
    content += name;
}

void AppendMatrix(ByteString& content, const Matrix4& matrix, std::string_view name) {
    // Only the two-dimensional part goes out: the 2 by 2 block, then the translation in 12 and 13.
    const auto& m = matrix.m;
    AppendOperation(content, {m[0], m[1], m[4], m[5], m[12], m[13]}, name);
}

void AppendPath(ByteString& content, const GraphicsPath& path) {
    // Moves in step with the verbs: three points for a curve, one for a move or line, none for a
    // close. Verbs and points must match, or this reads past the end.
    const PointF* point = path.Points().data();
    for (const PathVerb verb : path.Verbs()) {
        if (verb == PathVerb::Close) {
            content += "h ";
        } else if (verb == PathVerb::Bezier) {
            AppendOperation(content, {point[0].x, point[0].y, point[1].x, point[1].y, point[2].x, point[2].y}, "c ");
            point += 3;
        } else {
            AppendOperation(content, {point->x, point->y}, verb == PathVerb::Move ? "m " : "l ");
            ++point;
        }
    }
}

void AppendLineStyle(ByteString& content, float width, const StrokeStyle* style) {
    AppendOperation(content, {std::max(width, 0.0f)}, "w ");
    if (!style) {
        return;
    }
    // Dash lengths are multiples of the pen width, so without a width all would be zero and the
    // line stays solid.
    const std::vector<float> pattern = width > 0 ? style->DashPattern() : std::vector<float>();
    const PdfCap cap = CapOf(*style, !pattern.empty());
    AppendFormat(content, "%d J %d j ", cap, JoinOf(*style));
    // PDF allows no miter limit below 1, so such a value leaves the default in force.
    if (style->miterLimit >= 1) {
        AppendOperation(content, {style->miterLimit}, "M ");
    }
    if (pattern.empty()) {
        return;
    }
    // Caps add a pen width to every dash, which our patterns already include.
    const float caps = cap == PdfCap::Butt ? 0 : 1;
    float period = 0;
    content += '[';
    // The pattern must hold pairs of dash and gap. With caps, 3 and 1 become 2 and 2: the caps
    // restore the dash to 3 and the period stays 4. A dash shorter than its caps shrinks to 0, a
    // mere dot.
    for (size_t index = 0; index < pattern.size(); index += 2) {
        const float dash = std::max(pattern[index] - caps, 0.0f);
        const float gap = pattern[index] + pattern[index + 1] - dash;
        AppendOperation(content, {dash * width, gap * width}, "");
        period += dash + gap;
    }
    content += "] ";
    const float phase = style->dashOffset - caps / 2;
    // Starts half a pen later to make room for the first cap, then wraps the phase into the
    // period, as it must not be negative. Offset 0 and period 4 give -0.5, then 3.5, and with a
    // width of 2 the phase is 7.
    AppendOperation(content, {(phase - period * std::floor(phase / period)) * width}, "d ");
}

ByteString RgbOperands(const Color& color) {
    ByteString operands;
    AppendOperation(operands, {color.red / 255.0f, color.green / 255.0f, color.blue / 255.0f}, "");
    return operands;
}

ByteString PdfName(std::string_view name) {
    constexpr std::string_view delimiters = "()<>[]{}/%#";
    ByteString escaped = "/";
    for (const char character : name) {
        // Signed or unsigned, a byte beyond ASCII fails this range test and is escaped. "A B"
        // becomes "/A#20B"; zero bytes, which a name cannot hold, are dropped.
        if (character > ' ' && character <= '~' && delimiters.find(character) == std::string_view::npos) {
            escaped += character;
        } else if (character != '\0') {
            AppendFormat(escaped, "#%02X", static_cast<uint8_t>(character));
        }
    }
    return escaped;
}

ByteString PdfLiteralString(std::string_view bytes) {
    ByteString literal = "(";
    for (const char byte : bytes) {
        // Parentheses and backslashes would end or alter the string, so "a(b" becomes "(a\(b)".
        // Other bytes pass unchanged.
        if (byte == '(' || byte == ')' || byte == '\\') {
            literal += '\\';
        }
        literal += byte;
    }
    return literal + ')';
}

std::optional<uint8_t> WinAnsiByte(char32_t character) {
    if ((character >= U' ' && character <= U'~') || (character >= U'\u00A0' && character <= U'ÿ')) {
        return static_cast<uint8_t>(character);
    }
    // Zero must not reach the search, which would find the first gap in the table and answer 129.
    const size_t index = character == 0 ? std::u32string_view::npos : WinAnsiExtras.find(character);
    return index == std::u32string_view::npos ? std::nullopt : std::optional(static_cast<uint8_t>(FirstExtra + index));
}

char32_t WinAnsiCharacter(uint8_t byte) {
    // Bytes outside the table are their own character; those without one, such as 129, give 0.
    return byte >= FirstExtra && byte < FirstExtra + WinAnsiExtras.size() ? WinAnsiExtras[byte - FirstExtra] : byte;
}

}  // namespace vesk
