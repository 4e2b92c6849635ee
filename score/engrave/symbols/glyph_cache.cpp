/*
 * Reads glyph outlines from a folder into a cache of paths and bounds, and composes the numbers 1
 * to 99 from the digits. The accessors all read the one installed cache, which is built at first
 * use. A file that fails leaves its entry blank and adds a line to the report, and loading goes on
 * with the next.
 */
#include "score/engrave/symbols/glyph_cache.h"

#include "score/engrave/symbols/glyph_table.h"
#include "score/engrave/symbols/outline_parser.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"

namespace varnelo {
namespace {

constexpr float FileUnit = 0.01f;
constexpr float BoundsFlatness = 0.0005f;
constexpr float DigitGap = 0.02f;

std::optional<GlyphEntry> LoadGlyphOutline(const WideString& folder, const GlyphOutlineRow& row, WideString& error) {
    const WideString file = JoinPath(folder, row.fileName);
    const std::optional<ByteBuffer> bytes = ReadWholeFile(file);
    if (!bytes) {
        error = FileExists(file) ? L"Kon het bestand niet openen." : L"Bestand niet gevonden.";
        return std::nullopt;
    }
    std::optional<GraphicsPath> path = ParseGlyphOutline(ByteString(bytes->begin(), bytes->end()), error);
    if (!path) {
        return std::nullopt;
    }
    path->ScaleXY(FileUnit, FileUnit);
    // The shift is one staff height only because scaling came first: a file coordinate of 100
    // becomes 1 and then 0.
    if (row.origin == OutlineOrigin::OneStaffDown) {
        path->Translate(0, -1);
    }
    // Measured last, so that the bounds match the stored path and the flatness counts in staff
    // units.
    return GlyphEntry{*path, path->GetFlattenedBounds(BoundsFlatness)};
}

void AppendDigit(GlyphEntry& number, const GlyphEntry& digit) {
    // The gap is measured from the ink so far: if that ends at 0.4, the next digit's origin is at
    // 0.42.
    const float x = number.bounds.right + DigitGap;
    GraphicsPath path = digit.path;
    path.Translate(x, 0);
    number.path.AddPath(path);
    number.bounds.UnionInPlace(digit.bounds.OffsetCopy(x, 0));
}

void BuildNumbers(GlyphCache& cache) {
    // Indexing from Digit0 relies on the ten digits following one another in Glyph.
    const auto digits = std::span(cache.glyphs).subspan(static_cast<size_t>(Glyph::Digit0));
    // Starting at 1 leaves entry 0 blank. 7 takes one digit; 42 takes digits[4] and then
    // digits[2].
    for (size_t number = 1; number < cache.numbers.size(); ++number) {
        if (number >= 10) {
            AppendDigit(cache.numbers[number], digits[number / 10]);
        }
        AppendDigit(cache.numbers[number], digits[number % 10]);
    }
}

const GlyphEntry& NumberEntry(int number) {
    const auto& numbers = InstalledGlyphs().numbers;
    // 112 gives entry 12, and 200 gives the blank entry 0. The unsigned cast keeps a negative
    // number from producing a negative index.
    return numbers[static_cast<unsigned>(number) % numbers.size()];
}

}  // namespace

GlyphCache ImportGlyphOutlines(const WideString& folder) {
    GlyphCache cache;
    if (!FolderExists(folder)) {
        cache.report = L"De opgegeven map bestaat niet: " + folder;
        // Returns before BuildNumbers, so the numbers stay blank along with the glyphs.
        return cache;
    }
    WideString failures;
    for (size_t index = 0; index < GlyphCount; ++index) {
        // The same index serves the table and the cache, which GetGlyphPath reads by Glyph value,
        // so the table's rows must keep the order of the enumeration.
        const GlyphOutlineRow& row = GlyphOutlineTable[index];
        WideString error;
        if (const std::optional<GlyphEntry> entry = LoadGlyphOutline(folder, row, error)) {
            cache.glyphs[index] = *entry;
        } else {
            AppendFormat(failures, L"%s (%s): %s\n", row.displayName, row.fileName, error);
        }
    }
    if (!failures.empty()) {
        cache.report = Format(
            L"Fout(en) opgetreden tijdens het laden van paden vanaf \"%s\":\n\n%s\n"
            L"Bepaalde afbeeldingen worden mogelijk niet correct weergegeven.",
            folder, failures);
    }
    // Must follow the loop, since it copies the digit outlines loaded there.
    BuildNumbers(cache);
    return cache;
}

const GlyphCache& InstalledGlyphs() {
    // A local static is initialised once even if several threads arrive together; the others wait
    // for it.
    static const GlyphCache cache = [] {
        // Made when missing, open to every user, so that outlines of their own can go there.
        CreateSharedSubfolder(L"paths");
        // A folder made empty above must not hide the outlines that ship beside the program.
        return ImportGlyphOutlines(GetFolderPart(InstalledDataPath(JoinPath(L"paths", GlyphOutlineTable[0].fileName))));
    }();
    return cache;
}

const GraphicsPath& GetGlyphPath(Glyph glyph) {
    return InstalledGlyphs().glyphs[static_cast<size_t>(glyph)].path;
}

const RectF& GetGlyphBounds(Glyph glyph) {
    return InstalledGlyphs().glyphs[static_cast<size_t>(glyph)].bounds;
}

const GraphicsPath& GetNumberPath(int number) {
    return NumberEntry(number).path;
}

const RectF& GetNumberBounds(int number) {
    return NumberEntry(number).bounds;
}

}  // namespace varnelo
