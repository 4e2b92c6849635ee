#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>

#include "../text/big_endian.h"
#include "vesk/core/geometry.h"

namespace vesk {

/// The tables of a font with TrueType outlines, as far as embedding needs them. Metrics are in thousandths of the em,
/// with y upwards.
class TrueTypeFont {
public:
    /// Gives the bytes of the table with a tag; none when there is no such table.
    using TableSource = std::function<ByteBuffer(std::string_view tag)>;

    /// Nothing when a table is missing or unsound, as it is in a font with other outlines.
    static std::optional<TrueTypeFont> Read(const TableSource& source);

    /// The edges hold xMin, yMin, xMax and yMax in their order.
    RectF FontBox() const;
    float Ascent() const;
    float Descent() const;
    float CapHeight() const;
    float ItalicAngle() const;
    bool IsFixedPitch() const;
    /// What the outlines themselves are, whatever style was asked for.
    bool IsBold() const;
    bool IsItalic() const;
    /// Empty when the font has none.
    ByteString PostScriptName() const;

    /// The glyphs, the parts that they are composed of, and the missing-character glyph.
    std::set<uint16_t> WithComponents(std::set<uint16_t> glyphs) const;
    /// A font file in which all other outlines are empty. Glyphs keep their numbers.
    ByteBuffer BuildSubsetFont(const std::set<uint16_t>& glyphs) const;

private:
    using Tables = std::map<ByteString, ByteBuffer, std::less<>>;

    BigEndianView Table(std::string_view tag) const { return BigEndianView(tables_.find(tag)->second); }
    bool IsSound() const;
    float Scaled(int fontUnits) const;
    bool HasWindowsMetrics() const;
    uint16_t GlyphCount() const;
    bool HasLongOffsets() const;
    size_t OutlineOffset(size_t glyph) const;
    ByteSpan Outline(uint16_t glyph) const;

    Tables tables_;
};

/// The sum of all big-endian words, as font files check themselves.
uint32_t FontChecksum(ByteSpan bytes);

}  // namespace vesk
