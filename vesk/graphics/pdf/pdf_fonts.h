#pragma once

#include <map>

#include "../text/font_face.h"
#include "pdf_writer.h"
#include "standard_fonts.h"
#include "true_type_font.h"

namespace vesk {

/// A font that goes into the file with just the glyphs that were used, their numbers serving as character codes.
struct EmbeddedFont {
    struct UsedGlyph {
        char32_t character;  ///< The first that it stood for.
        float advance;       ///< In ems.
    };

    TrueTypeFont file;
    int object = 0;  ///< Reserved on first use.
    std::map<uint16_t, UsedGlyph> used = {};
};

/// The font objects of one document. The three Use operations answer the font's name on the open page.
class PdfFonts {
public:
    explicit PdfFonts(PdfWriter& writer) : writer_(writer) {}

    /// Null when the face's licence or format does not allow embedding.
    EmbeddedFont* FindEmbedded(const FontFace& face);

    const ByteString& UseEmbedded(const FontFace& face);
    const ByteString& UseStandard(const StandardFont& font);
    /// A Windows-1252 font that the viewer has to find or imitate.
    const ByteString& UseUnembedded(const FontFace& face);

    /// Call it once, after the last page.
    void WriteEmbeddedFonts();

private:
    void WriteCidFont(const EmbeddedFont& font, const FontFace& face, int subsetNumber);

    PdfWriter& writer_;
    std::map<const FontFace*, std::optional<EmbeddedFont>> embedded_;
    std::vector<const FontFace*> embeddedInOrder_;
    std::map<const StandardFont*, int> standard_;
    std::map<const FontFace*, int> unembedded_;
};

/// The map by which a viewer finds the text behind the glyphs.
ByteString BuildToUnicode(const std::map<uint16_t, EmbeddedFont::UsedGlyph>& glyphs);

/// "AAAAAA", "AAAAAB" and so on.
ByteString SubsetTag(int number);

}  // namespace vesk
