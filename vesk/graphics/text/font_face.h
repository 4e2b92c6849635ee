#pragma once

#include <mutex>
#include <optional>
#include <unordered_map>

#include "vesk/core/unique_handle.h"
#include "vesk/graphics/fonts.h"

namespace vesk {

class FontFace;

/// Lengths are in ems; y grows downwards from the baseline.
struct Glyph {
    const FontFace* face = nullptr;
    uint16_t index = 0;
    float advance = 0;
    GraphicsPath outline;
};

/// A line under or through text: its middle below the baseline and its thickness, in ems.
struct TextRule {
    float offset = 0;
    float thickness = 0;
};

/// The unhinted outlines and metrics of one face in one style. Faces last as long as the process and serve any thread.
class FontFace {
public:
    static const FontFace& Get(const WideString& name, bool bold, bool italic);
    static const FontFace& Get(const FontSpec& font);

    FontMetrics Metrics(float emSize) const;
    const TextRule& Underline() const { return underline_; }
    const TextRule& StrikeOut() const { return strikeOut_; }
    bool IsBold() const { return bold_; }
    bool IsItalic() const { return italic_; }
    const WideString& Name() const { return name_; }

    /// Null when the face lacks the character.
    const Glyph* Find(char32_t character) const;
    /// From this face, else from the first fallback face that has it, else this face's missing-character box.
    const Glyph& FindWithFallback(char32_t character, const StringList& fallbackFaces = DefaultFallbackFaces()) const;

    /// The bytes of a table of the font file; none when it has no such table.
    ByteBuffer ReadTable(std::string_view tag) const;
    /// False when the font's licence forbids it.
    bool MayEmbed() const { return mayEmbed_; }

private:
    FontFace(const WideString& name, bool bold, bool italic);
    std::optional<uint16_t> GlyphIndexOf(char32_t character) const;
    Glyph LoadGlyph(uint16_t index) const;

    WideString name_;
    bool bold_;
    bool italic_;
    bool mayEmbed_ = false;
    FontMetrics metrics_{1, 0.8f, 0.2f, 1};
    TextRule underline_{0.1f, 0.05f};
    TextRule strikeOut_{-0.25f, 0.05f};
    Glyph missing_;

    mutable std::recursive_mutex mutex_;  ///< Guards the device context and the glyphs.
    UniqueFont font_;
    UniqueDC dc_;
    mutable std::unordered_map<char32_t, std::optional<Glyph>> glyphs_;
};

}  // namespace vesk
