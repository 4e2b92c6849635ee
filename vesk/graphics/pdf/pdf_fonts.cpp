#include "pdf_fonts.h"

#include "pdf_syntax.h"
#include "vesk/core/format.h"

namespace vesk {
namespace {

constexpr float UnitsPerEm = 1000;

/// The face without blanks and with its style, as PDF names TrueType fonts.
ByteString StyledName(const FontFace& face) {
    const std::string_view style = face.IsBold()     ? (face.IsItalic() ? ",BoldItalic" : ",Bold")
                                   : face.IsItalic() ? ",Italic"
                                                     : "";
    return ReplaceAll(WideToUtf8(face.Name().substr(0, LF_FACESIZE)), " ", "").append(style);
}

ByteString Utf16Hex(char32_t character) {
    WideString units;
    AppendCodePoint(units, character);
    ByteString hex;
    for (const wchar_t unit : units) {
        AppendFormat(hex, "%04x", static_cast<uint16_t>(unit));
    }
    return hex;
}

int WriteDescriptor(PdfWriter& writer, const EmbeddedFont& font, const ByteString& name, bool italic) {
    enum Flag { FixedPitch = 1, Symbolic = 4, Italic = 64 };
    std::set<uint16_t> glyphs;
    for (const auto& [glyph, use] : font.used) {
        glyphs.insert(glyph);
    }
    const TrueTypeFont& file = font.file;
    const ByteBuffer subset = file.BuildSubsetFont(glyphs);
    const int stream = writer.WriteStreamObject(Format("/Length1 %u ", subset.size()), subset);
    const RectF box = file.FontBox();
    return writer.WriteObject(Format(
        "<</Type /FontDescriptor /FontName %s /Flags %d /FontBBox [%.2f %.2f %.2f %.2f] /ItalicAngle %.2f /Ascent %.2f "
        "/Descent %.2f /CapHeight %.2f /StemV 80 /FontFile2 %d 0 R >>",
        name, Symbolic | (file.IsFixedPitch() ? FixedPitch : 0) | (italic ? Italic : 0), box.left, box.top, box.right,
        box.bottom, file.ItalicAngle(), file.Ascent(), file.Descent(), file.CapHeight(), stream));
}

}  // namespace

ByteString SubsetTag(int number) {
    constexpr int letters = 26;
    ByteString tag(6, 'A');
    for (auto letter = tag.rbegin(); letter != tag.rend(); ++letter, number /= letters) {
        *letter = static_cast<char>('A' + number % letters);
    }
    return tag;
}

ByteString BuildToUnicode(const std::map<uint16_t, EmbeddedFont::UsedGlyph>& glyphs) {
    constexpr size_t largestBlock = 100;
    ByteString map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n"
        "<< /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    size_t index = 0;
    for (const auto& [glyph, use] : glyphs) {
        if (index % largestBlock == 0) {
            AppendFormat(map, "%u beginbfchar\n", std::min(largestBlock, glyphs.size() - index));
        }
        AppendFormat(map, "<%04x> <%s>\n", glyph, Utf16Hex(use.character));
        if (++index % largestBlock == 0 || index == glyphs.size()) {
            map += "endbfchar\n";
        }
    }
    return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

EmbeddedFont* PdfFonts::FindEmbedded(const FontFace& face) {
    const auto [entry, isNew] = embedded_.try_emplace(&face);
    if (isNew && face.MayEmbed()) {
        if (auto file = TrueTypeFont::Read([&](std::string_view tag) { return face.ReadTable(tag); })) {
            entry->second.emplace(std::move(*file));
        }
    }
    return entry->second ? &*entry->second : nullptr;
}

const ByteString& PdfFonts::UseEmbedded(const FontFace& face) {
    EmbeddedFont& font = *FindEmbedded(face);
    if (font.object == 0) {
        font.object = writer_.ReserveObject();
        embeddedInOrder_.push_back(&face);
    }
    return writer_.UseResource(PdfResource::Font, "FNT_EMD_", font.object);
}

const ByteString& PdfFonts::UseStandard(const StandardFont& font) {
    int& object = standard_[&font];
    if (object == 0) {
        object = writer_.WriteObject(Format("<</Type /Font /BaseFont /%s /Subtype /Type1%s>>", font.name,
                                            font.symbolic ? "" : " /Encoding /WinAnsiEncoding"));
    }
    return writer_.UseResource(PdfResource::Font, "FNT_", object);
}

const ByteString& PdfFonts::UseUnembedded(const FontFace& face) {
    int& object = unembedded_[&face];
    if (object == 0) {
        // With our widths, whatever the viewer substitutes takes the right room.
        ByteString widths;
        for (int code = StandardFont::FirstCode; code <= UINT8_MAX; ++code) {
            const Glyph* glyph = face.Find(WinAnsiCharacter(static_cast<uint8_t>(code)));
            AppendFormat(widths, "%.2f ", glyph ? glyph->advance * UnitsPerEm : 0);
        }
        object =
            writer_.WriteObject(Format("<</Type /Font /BaseFont %s /Subtype /TrueType /Encoding /WinAnsiEncoding "
                                       "/FirstChar %d /LastChar %d /Widths [%s]>>",
                                       PdfName(StyledName(face)), StandardFont::FirstCode, UINT8_MAX, widths));
    }
    return writer_.UseResource(PdfResource::Font, "FNT_", object);
}

void PdfFonts::WriteEmbeddedFonts() {
    int subsetNumber = 0;
    for (const FontFace* face : embeddedInOrder_) {
        WriteCidFont(*FindEmbedded(*face), *face, subsetNumber++);
    }
}

void PdfFonts::WriteCidFont(const EmbeddedFont& font, const FontFace& face, int subsetNumber) {
    const ByteString ownName = font.file.PostScriptName();
    const ByteString name = PdfName(SubsetTag(subsetNumber) + "+" + (ownName.empty() ? StyledName(face) : ownName));
    const int descriptor = WriteDescriptor(writer_, font, name, face.IsItalic());

    ByteString widths;
    for (const auto& [glyph, use] : font.used) {
        AppendFormat(widths, " %d [%.2f]", glyph, use.advance * UnitsPerEm);
    }
    const int descendant = writer_.WriteObject(Format(
        "<</Type /Font /BaseFont %s /Subtype /CIDFontType2 /FontDescriptor %d 0 R /W [%s ] /CIDToGIDMap /Identity "
        "/CIDSystemInfo <</Ordering (Identity) /Registry (Adobe) /Supplement 0>> >>",
        name, descriptor, widths));
    const int toUnicode = writer_.WriteStreamObject("", AsBytes(BuildToUnicode(font.used)));
    writer_.WriteObject(Format("<</Type /Font /BaseFont %s /Subtype /Type0 /Encoding /Identity-H "
                               "/DescendantFonts[ %d 0 R] /ToUnicode %d 0 R >>",
                               name, descendant, toUnicode),
                        font.object);
}

}  // namespace vesk
