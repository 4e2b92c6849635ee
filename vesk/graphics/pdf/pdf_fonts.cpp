/*
 * Writes the font objects of a document and hands out the names by which pages select them.
 * Standard and unembedded fonts are written in full at first use and found again by address. An
 * embedded font only gets an object number then, while its used glyphs gather in
 * EmbeddedFont::used; WriteEmbeddedFonts later writes the subset, widths and character map under
 * that number. Glyph numbers serve as character codes throughout, so all these objects must agree
 * on them.
 */
#include "pdf_fonts.h"

#include "pdf_syntax.h"
#include "vesk/core/format.h"

namespace vesk {
namespace {

// PDF states glyph widths in thousandths of an em, so an advance of 0.5 becomes 500.
constexpr float UnitsPerEm = 1000;

/// The face without blanks and with its style, as PDF names TrueType fonts.
ByteString StyledName(const FontFace& face) {
    const std::string_view style = face.IsBold()     ? (face.IsItalic() ? ",BoldItalic" : ",Bold")
                                   : face.IsItalic() ? ",Italic"
                                                     : "";
    // A bold "Times New Roman" becomes "TimesNewRoman,Bold". The result is not escaped yet;
    // callers pass it through PdfName.
    return ReplaceAll(WideToUtf8(face.Name().substr(0, LF_FACESIZE)), " ", "").append(style);
}

ByteString Utf16Hex(char32_t character) {
    WideString units;
    AppendCodePoint(units, character);
    ByteString hex;
    // A character beyond U+FFFF takes two 16-bit units and so eight digits: U+1D11E gives
    // d834dd1e, while "A" gives 0041.
    for (const wchar_t unit : units) {
        AppendFormat(hex, "%04x", static_cast<uint16_t>(unit));
    }
    return hex;
}

int WriteDescriptor(PdfWriter& writer, const EmbeddedFont& font, const ByteString& name, bool italic) {
    // These are bits of /Flags. Symbolic is always set, as the codes are glyph numbers and not a
    // standard Latin encoding; a fixed-pitch italic font gets 4 + 1 + 64 = 69.
    enum Flag { FixedPitch = 1, Symbolic = 4, Italic = 64 };
    std::set<uint16_t> glyphs;
    for (const auto& [glyph, use] : font.used) {
        glyphs.insert(glyph);
    }
    const TrueTypeFont& file = font.file;
    const ByteBuffer subset = file.BuildSubsetFont(glyphs);
    // The descriptor refers to the font stream by number, so the stream is written first. /Length1
    // is the subset's size before any compression.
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
    // Fills the tag from its last letter, as a number in base 26: 27 leaves remainder 1 twice and
    // gives "AAAABB".
    for (auto letter = tag.rbegin(); letter != tag.rend(); ++letter, number /= letters) {
        *letter = static_cast<char>('A' + number % letters);
    }
    return tag;
}

namespace {

using UsedGlyphs = std::map<uint16_t, EmbeddedFont::UsedGlyph>;

/// Neighbouring glyph numbers that differ only in their low byte, as one range of a character map must.
std::vector<std::pair<UsedGlyphs::const_iterator, UsedGlyphs::const_iterator>> GlyphRuns(const UsedGlyphs& glyphs) {
    std::vector<std::pair<UsedGlyphs::const_iterator, UsedGlyphs::const_iterator>> runs;
    for (auto glyph = glyphs.begin(); glyph != glyphs.end(); ++glyph) {
        // The end of a run is exclusive, so its last glyph is the one before. Glyphs 00FE, 00FF
        // and 0100 make two runs, because 0100 starts a new high byte.
        if (!runs.empty() && glyph->first == std::prev(runs.back().second)->first + 1 && (glyph->first & 0xFF) != 0) {
            runs.back().second = std::next(glyph);
        } else {
            runs.emplace_back(glyph, std::next(glyph));
        }
    }
    return runs;
}

/// Whether a range can name only its first character: each rises by one, all in one block of 256.
bool CharactersRise(UsedGlyphs::const_iterator first, UsedGlyphs::const_iterator last) {
    const char32_t start = first->second.character;
    char32_t expected = start;
    for (auto glyph = first; glyph != last; ++glyph, ++expected) {
        if (glyph->second.character != expected) {
            return false;
        }
    }
    // After the loop, expected is one past the last character. Three characters from U+00FE fail,
    // as 254 + 2 exceeds 255, and two pass. Characters beyond U+FFFF are refused, so their
    // surrogate pairs get spelled out.
    return start <= 0xFFFF && (start & 0xFF) + (expected - start - 1) <= 0xFF;
}

/// A viewer reads at most a hundred entries per block.
void AppendBlocks(ByteString& map, const std::vector<ByteString>& entries, std::string_view kind) {
    constexpr size_t largestBlock = 100;
    // 250 entries become blocks of 100, 100 and 50; an empty list writes no block at all.
    for (size_t first = 0; first < entries.size(); first += largestBlock) {
        const size_t count = std::min(largestBlock, entries.size() - first);
        AppendFormat(map, "%u begin%s\n", count, kind);
        for (size_t index = first; index < first + count; ++index) {
            map += entries[index];
        }
        AppendFormat(map, "end%s\n", kind);
    }
}

}  // namespace

ByteString BuildToUnicode(const UsedGlyphs& glyphs) {
    ByteString map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n"
        "<< /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    std::vector<ByteString> ranges;
    std::vector<ByteString> characters;
    // A lone glyph goes to the bfchar list. Glyphs 3 to 5 standing for "abc" shrink to "<0003>
    // <0005> <0061>"; if their characters do not rise evenly, the range lists each one in
    // brackets.
    for (const auto& [first, end] : GlyphRuns(glyphs)) {
        const auto last = std::prev(end);
        if (first == last) {
            characters.push_back(Format("<%04x> <%s>\n", first->first, Utf16Hex(first->second.character)));
            continue;
        }
        ByteString range = Format("<%04x> <%04x>", first->first, last->first);
        if (CharactersRise(first, end)) {
            AppendFormat(range, " <%s>\n", Utf16Hex(first->second.character));
        } else {
            range += " [";
            for (auto glyph = first; glyph != end; ++glyph) {
                AppendFormat(range, " <%s>", Utf16Hex(glyph->second.character));
            }
            range += " ]\n";
        }
        ranges.push_back(std::move(range));
    }
    AppendBlocks(map, ranges, "bfrange");
    AppendBlocks(map, characters, "bfchar");
    return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

EmbeddedFont* PdfFonts::FindEmbedded(const FontFace& face) {
    // The entry stays even when embedding fails, so a face is read only once and later calls
    // answer null at once. The key is the face's address, so faces must stay alive and in place as
    // long as this object uses them. Map nodes do not move, which keeps returned pointers valid as
    // more faces arrive.
    const auto [entry, isNew] = embedded_.try_emplace(&face);
    if (isNew && face.MayEmbed()) {
        if (auto file = TrueTypeFont::Read([&](std::string_view tag) { return face.ReadTable(tag); })) {
            entry->second.emplace(std::move(*file));
        }
    }
    return entry->second ? &*entry->second : nullptr;
}

const ByteString& PdfFonts::UseEmbedded(const FontFace& face) {
    // The caller must already have had a non-null answer from FindEmbedded for this face.
    EmbeddedFont& font = *FindEmbedded(face);
    if (font.object == 0) {
        // Pages need the number now, but the font can be written only when its glyphs are
        // complete.
        font.object = writer_.ReserveObject();
        embeddedInOrder_.push_back(&face);
    }
    return writer_.UseResource(PdfResource::Font, "FNT_EMD_", font.object);
}

const ByteString& PdfFonts::UseStandard(const StandardFont& font) {
    // A new entry starts at 0, which means not written yet. The object is shared by all pages,
    // whereas the resource name is asked for on every call.
    int& object = standard_[&font];
    if (object == 0) {
        // Symbolic fonts keep their built-in encoding, as WinAnsi would assign their codes to
        // Latin characters.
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
            // The widths must follow the same encoding as the text: code 128 looks up the euro
            // sign. A character that the face lacks gets width 0, which keeps the list in step
            // with the codes.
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
    // Goes by first use and not by the map, whose order depends on addresses; so subset tags do
    // not change from run to run.
    for (const FontFace* face : embeddedInOrder_) {
        WriteCidFont(*FindEmbedded(*face), *face, subsetNumber++);
    }
}

void PdfFonts::WriteCidFont(const EmbeddedFont& font, const FontFace& face, int subsetNumber) {
    const ByteString ownName = font.file.PostScriptName();
    // The tag keeps subsets of fonts with the same name apart. The same full name must appear in
    // the descriptor and both font objects.
    const ByteString name = PdfName(SubsetTag(subsetNumber) + "+" + (ownName.empty() ? StyledName(face) : ownName));
    const int descriptor = WriteDescriptor(writer_, font, name, face.IsItalic());

    ByteString widths;
    for (const auto& [glyph, use] : font.used) {
        // Each glyph is its own entry, such as " 36 [667.00]" for an advance of 0.667 em.
        AppendFormat(widths, " %d [%.2f]", glyph, use.advance * UnitsPerEm);
    }
    const int descendant = writer_.WriteObject(Format(
        "<</Type /Font /BaseFont %s /Subtype /CIDFontType2 /FontDescriptor %d 0 R /W [%s ] /CIDToGIDMap /Identity "
        "/CIDSystemInfo <</Ordering (Identity) /Registry (Adobe) /Supplement 0>> >>",
        name, descriptor, widths));
    const int toUnicode = writer_.WriteStreamObject("", AsBytes(BuildToUnicode(font.used)));
    // Fills the object number reserved by UseEmbedded, to which the pages already refer.
    // Identity-H and the identity glyph map together make each two-byte code in the text a glyph
    // number.
    writer_.WriteObject(Format("<</Type /Font /BaseFont %s /Subtype /Type0 /Encoding /Identity-H "
                               "/DescendantFonts[ %d 0 R] /ToUnicode %d 0 R >>",
                               name, descendant, toUnicode),
                        font.object);
}

}  // namespace vesk
