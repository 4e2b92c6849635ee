/*
 * Reads fonts through GDI and hands out glyph outlines and metrics measured in ems, with y
 * pointing down. Faces are made once per name, weight and slant and kept in a shared table; each
 * remembers the characters looked up in it, even those it lacks. A lookup goes from character to
 * glyph index to native outline bytes, which are parsed into a path. If a face has no glyph, the
 * fallback faces are asked in turn, and glyph 0 of the first face stands in at last.
 */
#include "font_face.h"

#include <map>
#include <tuple>

#include "big_endian.h"

namespace vesk {
namespace {

/// Pixels to the em at which outlines are read: the design grid of most fonts, so nothing is rounded.
constexpr int ReferenceSize = 2048;
constexpr uint16_t NoGlyph = 0xFFFF;
constexpr UINT RestrictedLicence = 2;

float InEms(int pixels) {
    return static_cast<float>(pixels) / ReferenceSize;
}

PointF InEms(const POINTFX& point) {
    // The fraction counts 65536ths of a pixel. GDI's y axis points up, hence the minus.
    const auto ems = [](FIXED number) { return InEms(number.value) + InEms(number.fract) / 65536; };
    return {ems(point.x), -ems(point.y)};
}

template <class Record>
Record ReadRecord(ByteSpan bytes, size_t offset) {
    // Copied, because the bytes need not be aligned for the record. One that does not fit whole
    // comes back as zeros.
    Record record{};
    if (offset + sizeof record <= bytes.size()) {
        std::memcpy(&record, bytes.data() + offset, sizeof record);
    }
    return record;
}

void AppendCurve(GraphicsPath& path, WORD type, std::span<const PointF> points) {
    if (type == TT_PRIM_QSPLINE) {
        // Between two control points lies an implied point on the curve.
        for (size_t index = 0; index + 1 < points.size(); ++index) {
            // Only the last point lies on the outline itself: A, B, C give a curve by A to the
            // middle of A and B, then one by B to C.
            const bool last = index + 2 == points.size();
            path.QuadTo(points[index], last ? points[index + 1] : (points[index] + points[index + 1]) / 2);
        }
    } else if (type == TT_PRIM_CSPLINE) {
        for (size_t index = 0; index + 2 < points.size(); index += 3) {
            path.BezierTo(points[index], points[index + 1], points[index + 2]);
        }
    } else {
        for (const PointF point : points) {
            path.LineTo(point);
        }
    }
}

GraphicsPath ParseOutline(ByteSpan bytes) {
    GraphicsPath path(FillMode::Winding);
    std::vector<PointF> points;
    for (size_t offset = 0; offset < bytes.size();) {
        const auto contour = ReadRecord<TTPOLYGONHEADER>(bytes, offset);
        const size_t end = std::min<size_t>(offset + contour.cb, bytes.size());
        path.MoveTo(InEms(contour.pfxStart));
        for (offset += sizeof contour; offset < end;) {
            const auto curve = ReadRecord<TTPOLYCURVE>(bytes, offset);
            // Steps over the leading fields only, since the struct's size already includes a first
            // point.
            offset += offsetof(TTPOLYCURVE, apfx);
            points.resize(curve.cpfx);
            for (PointF& point : points) {
                point = InEms(ReadRecord<POINTFX>(bytes, offset));
                offset += sizeof(POINTFX);
            }
            AppendCurve(path, curve.wType, points);
        }
        path.CloseFigure();
    }
    return path;
}

/// GDI maps only the basic plane; the other planes are in the character map's subtable of format 12.
std::optional<uint16_t> FindInSegmentedCoverage(const BigEndianView& cmap, char32_t character) {
    constexpr uint16_t segmentedCoverage = 12;
    constexpr size_t groupSize = 12;
    for (size_t record = 0; record < cmap.U16(2); ++record) {
        const size_t table = cmap.U32(8 + 8 * record);
        if (cmap.U16(table) != segmentedCoverage) {
            continue;
        }
        // Bounds the loop by what the table's bytes could hold, whatever count is stored in it.
        const size_t groups = std::min<size_t>(cmap.U32(table + 12), cmap.Size() / groupSize);
        for (size_t index = 0; index < groups; ++index) {
            const size_t group = table + 16 + index * groupSize;
            if (character >= cmap.U32(group) && character <= cmap.U32(group + 4)) {
                // Glyphs in a group are consecutive: if it starts at 0x1F600 with glyph 500, then
                // 0x1F602 is glyph 502.
                return static_cast<uint16_t>(cmap.U32(group + 8) + character - cmap.U32(group));
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// The lock is held while a face is built, so two threads cannot build the same one. Entries are
// never removed and each face sits behind its own pointer, so references already handed out
// survive later insertions.
const FontFace& FontFace::Get(const WideString& name, bool bold, bool italic) {
    static std::mutex mutex;
    static std::map<std::tuple<WideString, bool, bool>, std::unique_ptr<FontFace>, std::less<>> faces;
    const std::scoped_lock lock(mutex);
    if (const auto found = faces.find(std::tie(name, bold, italic)); found != faces.end()) {
        return *found->second;
    }
    // The right side is evaluated first, so a constructor that throws leaves no empty entry
    // behind.
    return *(faces[{name, bold, italic}] = std::unique_ptr<FontFace>(new FontFace(name, bold, italic)));
}

const FontFace& FontFace::Get(const FontSpec& font) {
    return Get(font.face, font.Has(FontStyle::Bold), font.Has(FontStyle::Italic));
}

FontFace::FontFace(const WideString& name, bool bold, bool italic) : name_(name), bold_(bold), italic_(italic) {
    // A negative height asks for the em size instead of the cell height, which makes 2048 pixels
    // one em.
    LOGFONTW description{.lfHeight = -ReferenceSize,
                         .lfWeight = bold ? FW_BOLD : FW_NORMAL,
                         .lfItalic = italic,
                         .lfCharSet = DEFAULT_CHARSET,
                         .lfOutPrecision = OUT_TT_ONLY_PRECIS,
                         .lfPitchAndFamily = FF_SWISS};
    CopyToBuffer(description.lfFaceName, name);
    font_.reset(CreateFontIndirectW(&description));
    dc_.reset(CreateCompatibleDC(nullptr));
    // Metrics and glyphs come from whatever font the context holds, so this must precede both.
    SelectObject(dc_.get(), font_.get());

    OUTLINETEXTMETRICW outline{};
    // Fails for a font without outlines, and the fields set below then keep their initial values.
    if (GetOutlineTextMetricsW(dc_.get(), sizeof outline, &outline) != 0) {
        const TEXTMETRICW& text = outline.otmTextMetrics;
        metrics_ = {1, InEms(text.tmAscent), InEms(text.tmDescent), InEms(text.tmHeight + text.tmExternalLeading)};
        if (outline.otmsUnderscoreSize > 0) {
            // GDI measures positions upwards from the baseline: -200 becomes 200 / 2048 em below
            // it.
            underline_ = {-InEms(outline.otmsUnderscorePosition), InEms(outline.otmsUnderscoreSize)};
        }
        if (outline.otmsStrikeoutSize > 0) {
            strikeOut_ = {-InEms(outline.otmsStrikeoutPosition), InEms(static_cast<int>(outline.otmsStrikeoutSize))};
        }
        mayEmbed_ = (outline.otmfsType & RestrictedLicence) == 0;
    }
    missing_ = LoadGlyph(0);
}

FontMetrics FontFace::Metrics(float emSize) const {
    return {emSize, metrics_.ascent * emSize, metrics_.descent * emSize, metrics_.lineSpacing * emSize};
}

const Glyph* FontFace::Find(char32_t character) const {
    const std::scoped_lock lock(mutex_);
    // The entry is made before the search, so a character the face lacks stays as an empty one and
    // is not searched for again.
    const auto [entry, isNew] = glyphs_.try_emplace(character);
    if (isNew) {
        if (const auto index = GlyphIndexOf(character)) {
            entry->second = LoadGlyph(*index);
        }
    }
    return entry->second ? &*entry->second : nullptr;
}

// Fallback faces are asked for in the same weight and slant. A glyph found there refers to its own
// face, not to this one.
const Glyph& FontFace::FindWithFallback(char32_t character, const StringList& fallbackFaces) const {
    const Glyph* glyph = Find(character);
    for (auto name = fallbackFaces.begin(); !glyph && name != fallbackFaces.end(); ++name) {
        glyph = Get(*name, bold_, italic_).Find(character);
    }
    return glyph ? *glyph : missing_;
}

std::optional<uint16_t> FontFace::GlyphIndexOf(char32_t character) const {
    if (character > std::numeric_limits<wchar_t>::max()) {
        return FindInSegmentedCoverage(BigEndianView(ReadTable("cmap")), character);
    }
    const auto unit = static_cast<wchar_t>(character);
    WORD index = NoGlyph;
    GetGlyphIndicesW(dc_.get(), &unit, 1, &index, GGI_MARK_NONEXISTING_GLYPHS);
    return index == NoGlyph || index == 0 ? std::nullopt : std::optional(index);
}

Glyph FontFace::LoadGlyph(uint16_t index) const {
    // FIXED holds its fraction before its whole part, so {0, 1} is one.
    constexpr MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    constexpr UINT request = GGO_NATIVE | GGO_GLYPH_INDEX | GGO_UNHINTED;
    GLYPHMETRICS metrics{};
    const DWORD size = GetGlyphOutlineW(dc_.get(), index, request, &metrics, 0, nullptr, &identity);
    // The call above only asks for the size. A space needs 0 bytes and still has an advance, while
    // an error also ends in an empty outline.
    ByteBuffer bytes(size == GDI_ERROR ? 0 : size);
    if (!bytes.empty() &&
        GetGlyphOutlineW(dc_.get(), index, request, &metrics, size, bytes.data(), &identity) == GDI_ERROR) {
        bytes.clear();
    }
    return {this, index, InEms(metrics.gmCellIncX), ParseOutline(bytes)};
}

ByteBuffer FontFace::ReadTable(std::string_view tag) const {
    const std::scoped_lock lock(mutex_);
    const auto table = ReadRecord<DWORD>(AsBytes(tag), 0);
    const DWORD size = GetFontData(dc_.get(), table, 0, nullptr, 0);
    ByteBuffer bytes(size == GDI_ERROR ? 0 : size);
    // A table read only in part is dropped, so callers get all of it or nothing.
    if (!bytes.empty() && GetFontData(dc_.get(), table, 0, bytes.data(), size) != size) {
        bytes.clear();
    }
    return bytes;
}

}  // namespace vesk
