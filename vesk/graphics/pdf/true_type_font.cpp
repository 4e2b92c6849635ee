/*
 * Reads the tables of a TrueType font, answers metrics from them and builds a smaller font file
 * with chosen outlines. Read fetches the tables and gives a font only if IsSound accepts them; the
 * accessors rely on those checks. BuildSubsetFont widens the glyph set by the parts of composite
 * glyphs, copies the kept outlines, writes a matching offset table and hands all tables to
 * AssembleFontFile, which adds the directory and checksums.
 */
#include "true_type_font.h"

#include "vesk/core/byte_stream.h"

namespace vesk {
namespace {

struct TableRule {
    std::string_view tag;
    size_t leastSize;  ///< 0 for a table that may be absent.
};

// Tables with a least size above 0 are present after Read, and Table relies on that when it
// dereferences find, so it must not be asked for the last three. The blank in a tag belongs to it,
// as tags go into the directory as four bytes.
constexpr TableRule TableRules[] = {{"name", 6}, {"OS/2", 78}, {"head", 54}, {"hhea", 36}, {"maxp", 6},
                                    {"cmap", 4}, {"glyf", 1},  {"post", 32}, {"hmtx", 4},  {"loca", 4},
                                    {"cvt ", 0}, {"fpgm", 0},  {"prep", 0}};

// Byte offsets of fields in their tables.
namespace head {
constexpr size_t ChecksumAdjustment = 8;
constexpr size_t UnitsPerEm = 18;
constexpr size_t Box = 36;
constexpr size_t MacStyle = 44;
constexpr size_t IndexToLocFormat = 50;
}  // namespace head
namespace os2 {
constexpr size_t TypoAscender = 68;
constexpr size_t TypoDescender = 70;
constexpr size_t WinAscent = 74;
constexpr size_t WinDescent = 76;
constexpr size_t CapHeight = 88;
/// Each version adds fields at the end.
constexpr size_t SizeOfVersion(uint16_t version) {
    return version == 0 ? 78 : version == 1 ? 86 : 96;
}
}  // namespace os2
constexpr size_t HheaMetricCount = 34;
constexpr size_t MaxpGlyphCount = 4;
constexpr size_t PostItalicAngle = 4;
constexpr size_t PostIsFixedPitch = 12;

constexpr uint32_t FileChecksum = 0xB1B0AFBA;

// A negative contour count marks a composite, whose component records follow the 10-byte header.
// Their length depends on the flags: 0x29 means word arguments, one scale and another record to
// follow, so the next starts 4 + 4 + 2 = 10 bytes on. The bound on offset ends the walk in a
// truncated outline.
std::vector<uint16_t> CompositeComponents(const BigEndianView& outline) {
    enum Flag : uint16_t {
        WordArguments = 0x01,
        OneScale = 0x08,
        MoreFollow = 0x20,
        TwoScales = 0x40,
        FullMatrix = 0x80
    };
    constexpr size_t headerSize = 10;
    std::vector<uint16_t> components;
    bool more = outline.I16(0) < 0;
    for (size_t offset = headerSize; more && offset + 4 <= outline.Size();) {
        const uint16_t flags = outline.U16(offset);
        components.push_back(outline.U16(offset + 2));
        offset += 4 + (flags & WordArguments ? 4 : 2);
        offset += flags & OneScale ? 2 : flags & TwoScales ? 4 : flags & FullMatrix ? 8 : 0;
        more = flags & MoreFollow;
    }
    return components;
}

size_t PaddedSize(size_t size) {
    return (size + 3) / 4 * 4;
}

template <class Tables>
ByteBuffer AssembleFontFile(const Tables& tables) {
    constexpr uint32_t version = 0x00010000;
    constexpr size_t headerSize = 12;
    constexpr size_t entrySize = 16;
    // The directory header wants the largest power of two up to the table count: 13 tables give 8,
    // so the fields are 13, 128, 3 and 80.
    const size_t searchCount = std::bit_floor(tables.size());
    MemorySink file;
    file.WriteBigEndian<uint32_t>(version);
    for (const size_t field :
         {tables.size(), searchCount * entrySize, static_cast<size_t>(std::countr_zero(searchCount)),
          (tables.size() - searchCount) * entrySize}) {
        file.WriteBigEndian<uint16_t>(static_cast<uint16_t>(field));
    }

    // Offsets are worked out before the tables are written, so both loops must walk the map in the
    // same order; its sorting by tag is also what the directory needs. With 13 tables the first
    // starts at 12 + 13 * 16 = 220.
    size_t offset = headerSize + tables.size() * entrySize;
    size_t headOffset = 0;
    for (const auto& [tag, bytes] : tables) {
        file.WriteText(tag);
        file.WriteBigEndian<uint32_t>(FontChecksum(bytes));
        file.WriteBigEndian<uint32_t>(static_cast<uint32_t>(offset));
        file.WriteBigEndian<uint32_t>(static_cast<uint32_t>(bytes.size()));
        headOffset = tag == "head" ? offset : headOffset;
        offset += PaddedSize(bytes.size());
    }
    for (const auto& [tag, bytes] : tables) {
        file.Write(bytes);
        file.Write(ByteBuffer(PaddedSize(bytes.size()) - bytes.size()));
    }

    // The adjustment field must still be 0 here, which BuildSubsetFont sees to. The value written
    // makes the whole file sum to FileChecksum, with unsigned wraparound.
    const uint32_t adjustment = FileChecksum - FontChecksum(file.Bytes());
    file.SeekTo(headOffset + head::ChecksumAdjustment);
    file.WriteBigEndian<uint32_t>(adjustment);
    return file.Take();
}

}  // namespace

uint32_t FontChecksum(ByteSpan bytes) {
    const BigEndianView words(bytes);
    uint32_t sum = 0;
    for (size_t offset = 0; offset < bytes.size(); offset += 4) {
        sum += words.U32(offset);
    }
    return sum;
}

std::optional<TrueTypeFont> TrueTypeFont::Read(const TableSource& source) {
    TrueTypeFont font;
    for (const TableRule& rule : TableRules) {
        ByteBuffer bytes = source(rule.tag);
        if (bytes.size() < rule.leastSize) {
            return std::nullopt;
        }
        if (!bytes.empty()) {
            font.tables_.emplace(rule.tag, std::move(bytes));
        }
    }
    return font.IsSound() ? std::optional(std::move(font)) : std::nullopt;
}

bool TrueTypeFont::IsSound() const {
    const size_t glyphs = GlyphCount();
    const size_t metrics = Table("hhea").U16(HheaMetricCount);
    // loca has one more entry than there are glyphs, to close the last outline: 100 glyphs with
    // short offsets need 202 bytes. The sizes are checked before the loop because OutlineOffset
    // reads loca.
    if (Table("OS/2").Size() < os2::SizeOfVersion(Table("OS/2").U16(0)) || Table("head").U16(head::UnitsPerEm) == 0 ||
        metrics == 0 || metrics > glyphs || Table("hmtx").Size() < 4 * metrics ||
        Table("loca").Size() < (glyphs + 1) * (HasLongOffsets() ? 4 : 2)) {
        return false;
    }
    for (size_t glyph = 0; glyph < glyphs; ++glyph) {
        // Outline takes the bytes between two neighbouring offsets, so they must not decrease;
        // equal ones mean an empty glyph.
        if (OutlineOffset(glyph) > OutlineOffset(glyph + 1)) {
            return false;
        }
    }
    return true;
}

float TrueTypeFont::Scaled(int fontUnits) const {
    return static_cast<float>(fontUnits) * 1000 / Table("head").U16(head::UnitsPerEm);
}

RectF TrueTypeFont::FontBox() const {
    const auto edge = [&](size_t index) { return Scaled(Table("head").I16(head::Box + 2 * index)); };
    return {edge(0), edge(1), edge(2), edge(3)};
}

bool TrueTypeFont::HasWindowsMetrics() const {
    // Both must be positive, so that ascent and descent come from the same pair of fields. Read as
    // signed, values from 32768 up count as negative and lead to the typographic pair.
    return Table("OS/2").I16(os2::WinAscent) > 0 && Table("OS/2").I16(os2::WinDescent) > 0;
}

float TrueTypeFont::Ascent() const {
    return Scaled(Table("OS/2").I16(HasWindowsMetrics() ? os2::WinAscent : os2::TypoAscender));
}

float TrueTypeFont::Descent() const {
    // WinDescent counts downwards and is negated; TypoDescender already has its sign. At 2048
    // units per em, a WinDescent of 512 becomes -250.
    return Scaled(HasWindowsMetrics() ? -Table("OS/2").I16(os2::WinDescent) : Table("OS/2").I16(os2::TypoDescender));
}

float TrueTypeFont::CapHeight() const {
    return Scaled(Table("OS/2").I16(os2::CapHeight));
}

float TrueTypeFont::ItalicAngle() const {
    // Fixed point with 16 fraction bits: 0xFFF40000 is -786432, or -12 degrees.
    return static_cast<float>(static_cast<int32_t>(Table("post").U32(PostItalicAngle))) / 65536;
}

bool TrueTypeFont::IsFixedPitch() const {
    return Table("post").U32(PostIsFixedPitch) != 0;
}

bool TrueTypeFont::IsBold() const {
    return Table("head").U16(head::MacStyle) & 1;
}

bool TrueTypeFont::IsItalic() const {
    return Table("head").U16(head::MacStyle) & 2;
}

ByteString TrueTypeFont::PostScriptName() const {
    constexpr uint16_t postScriptNameId = 6;
    constexpr uint16_t macintosh = 1;
    constexpr size_t longestName = 100;
    const BigEndianView table = Table("name");
    for (size_t index = 0; index < table.U16(2); ++index) {
        const size_t record = 6 + 12 * index;
        const uint16_t platform = table.U16(record);
        if (table.U16(record + 6) != postScriptNameId || (platform != 0 && platform != macintosh && platform != 3)) {
            continue;
        }
        // The name is ASCII: of UTF-16 the low bytes are enough.
        const size_t unit = platform == macintosh ? 1 : 2;
        const size_t start = size_t{table.U16(4)} + table.U16(record + 10);
        ByteString name;
        // Starting at unit - 1 lands on the low byte of each big-endian UTF-16 unit: offsets 1, 3,
        // 5, against 0, 1, 2 for one-byte names.
        for (size_t offset = unit - 1; offset < table.U16(record + 8) && name.size() < longestName; offset += unit) {
            name += static_cast<char>(table.U8(start + offset));
        }
        return name;
    }
    return {};
}

uint16_t TrueTypeFont::GlyphCount() const {
    return Table("maxp").U16(MaxpGlyphCount);
}

bool TrueTypeFont::HasLongOffsets() const {
    return Table("head").U16(head::IndexToLocFormat) == 1;
}

size_t TrueTypeFont::OutlineOffset(size_t glyph) const {
    const BigEndianView loca = Table("loca");
    // Short entries hold half the offset, so 150 means 300. The cap keeps an offset past the end
    // within glyf and leaves the order intact.
    return std::min<size_t>(HasLongOffsets() ? loca.U32(4 * glyph) : 2u * loca.U16(2 * glyph), Table("glyf").Size());
}

ByteSpan TrueTypeFont::Outline(uint16_t glyph) const {
    if (glyph >= GlyphCount()) {
        return {};
    }
    return ByteSpan(tables_.at("glyf")).first(OutlineOffset(glyph + 1u)).subspan(OutlineOffset(glyph));
}

std::set<uint16_t> TrueTypeFont::WithComponents(std::set<uint16_t> glyphs) const {
    glyphs.insert(0);
    std::vector<uint16_t> unvisited(glyphs.begin(), glyphs.end());
    while (!unvisited.empty()) {
        const BigEndianView outline(Outline(unvisited.back()));
        unvisited.pop_back();
        for (const uint16_t component : CompositeComponents(outline)) {
            // Only newly inserted glyphs are queued, so the walk ends even if components refer to
            // each other in a circle.
            if (glyphs.insert(component).second) {
                unvisited.push_back(component);
            }
        }
    }
    return glyphs;
}

ByteBuffer TrueTypeFont::BuildSubsetFont(const std::set<uint16_t>& glyphs) const {
    const std::set<uint16_t> kept = WithComponents(glyphs);
    const bool longOffsets = HasLongOffsets();
    MemorySink outlines;
    MemorySink offsets;
    // The extra round at count writes the closing offset. A dropped glyph adds no bytes, so its
    // offset equals the next one, which reads as an empty outline and keeps the glyph numbers
    // unchanged.
    for (uint32_t glyph = 0, count = GlyphCount(); glyph <= count; ++glyph) {
        if (longOffsets) {
            offsets.WriteBigEndian<uint32_t>(static_cast<uint32_t>(outlines.Size()));
        } else {
            offsets.WriteBigEndian<uint16_t>(static_cast<uint16_t>(outlines.Size() / 2));
        }
        if (kept.contains(static_cast<uint16_t>(glyph))) {
            outlines.Write(Outline(static_cast<uint16_t>(glyph)));
        }
    }
    Tables tables = tables_;
    tables["glyf"] = outlines.Take();
    tables["loca"] = offsets.Take();
    std::fill_n(tables["head"].begin() + head::ChecksumAdjustment, sizeof(uint32_t), 0);
    return AssembleFontFile(tables);
}

}  // namespace vesk
