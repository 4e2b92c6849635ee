#pragma once

namespace vesk {

/// Near is left or top.
enum class TextAlign { Near = 0, Centre = 1, Far = 2 };
enum class TextTrimming { None = 0, Character = 1, Word = 2, Ellipsis = 3 };
enum class HotkeyPrefix { None = 0, Show = 1, Hide = 2 };

/// How a text is laid out in a rectangle. A side of zero length neither wraps nor clips.
struct TextFormat {
    TextAlign hAlign = TextAlign::Near;
    TextAlign vAlign = TextAlign::Near;
    bool wrap = true;
    TextTrimming trimming = TextTrimming::None;
    HotkeyPrefix hotkeyPrefix = HotkeyPrefix::None;
    bool clip = true;

    bool operator==(const TextFormat&) const = default;
};

/// Lines end only where the text says so, and nothing is cut off.
inline constexpr TextFormat UnboundedText{.wrap = false, .clip = false};

/// Typographic text starts exactly at its rectangle. Padded text, the usual kind in controls, keeps a sixth of the font
/// size free on either side and an eighth below.
enum class TextSpacing { Typographic, Padded };

}  // namespace vesk
