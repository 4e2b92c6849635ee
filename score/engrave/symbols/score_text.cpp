/*
 * Picks the face that texts start with, and measures or shortens text to a width. Measuring and
 * shortening rest on MeasureText; for a long text they try beginnings of doubling length first, so
 * that the cost follows the width that can be shown. Limits must be in the units of the font
 * passed in.
 */
#include "score/engrave/symbols/score_text.h"

#include <algorithm>
#include <ranges>

#include "vesk/core/features.h"
#include "vesk/graphics/fonts.h"

namespace varnelo {
namespace {

/// A text of up to this many units is measured whole; of a longer one, beginnings twice as long each time, until one
/// is too wide or the text ends.
constexpr size_t FirstMeasuredCharacters = 256;

std::wstring_view Beginning(std::wstring_view text, size_t characters) {
    return text.substr(0, UnitsForCharacters(text, characters));
}

}  // namespace

WideString PickDefaultTextFont(const StringList& installedFaces) {
    // In order of preference: the first of these that is installed wins, wherever it stands in the
    // list.
    for (const wchar_t* face : {L"Times New Roman", L"MS Shell Dlg 2", L"FreeSerif"}) {
        if (std::ranges::find(installedFaces, face) != installedFaces.end()) {
            return face;
        }
    }
    return {};
}

const WideString& GetDefaultTextFont() {
    // Initialised once, even when several threads make the first call together; later calls return
    // the same string.
    static const WideString face = PickDefaultTextFont(EnumerateFontFamilies());
    return face;
}

void InitModelDefaults() {
    ModelDefaults& defaults = ModelDefaults::Instance();
    // Without a suitable face the defaults keep the one they had.
    if (!GetDefaultTextFont().empty()) {
        defaults.textFace = GetDefaultTextFont();
    }
    defaults.showWatermarkOnScore = IsFeatureOn(Feature::Layoutwatermarkv2);
}

FontSpec ScaledFontSpec(const FontSpec& source, float factor) {
    FontSpec font = source;
    font.size *= factor;
    font.sizeUnit = FontSizeUnit::DrawingUnits;
    return font;
}

bool FontSpecSameSize(const FontSpec& a, const FontSpec& b) {
    // Sizes in different units count as different, even if they would come out equally large.
    return a.sizeUnit == b.sizeUnit && NearlyEqualEpsilon(a.size, b.size);
}

SizeF MeasureText(std::wstring_view text, const FontSpec& font) {
    return MeasureString(text, font);
}

float MeasureTextWidthUpTo(std::wstring_view text, const FontSpec& font, float limit) {
    // For 1000 units this tries 256 and 512 characters, then the whole text below.
    for (size_t count = FirstMeasuredCharacters; count < text.size(); count *= 2) {
        if (const float width = MeasureText(Beginning(text, count), font).width; width > limit) return width;
    }
    return MeasureText(text, font).width;
}

SizeF MeasurePaddedText(std::wstring_view text, const FontSpec& font) {
    const SizeF size = MeasureText(text, font);
    const float padding = font.size * TextPadding;
    return {size.width + padding, size.height + padding};
}

std::optional<WideString> TruncateTextToWidth(std::wstring_view text, const FontSpec& font, float maxWidth) {
    constexpr std::wstring_view dots = L"...";
    const float padding = font.size * TextPadding;
    // Once a beginning is wider than maxWidth less the padding, the text cannot fit, so measuring
    // may stop there.
    if (text.size() < 2 || MeasureTextWidthUpTo(text, font, maxWidth - padding) + padding <= maxWidth) {
        return std::nullopt;
    }
    const float room = maxWidth - MeasurePaddedText(dots, font).width;
    const auto fits = [&](size_t count) { return MeasurePaddedText(Beginning(text, count), font).width < room; };
    // The first beginning that does not fit bounds the search.
    size_t end = text.size();
    for (size_t count = FirstMeasuredCharacters; count < end; count *= 2) {
        if (!fits(count)) end = count;
    }
    const auto counts = std::views::iota(size_t{1}, end);
    // The search relies on widths that do not shrink as the text grows. Counts start at 1, so the
    // index of the first one too wide is the number of characters to keep: if 5 is too wide, its
    // index 4 keeps four; if 1 is, the dots stand alone.
    const auto firstTooWide = std::ranges::partition_point(counts, fits);
    return WideString(Beginning(text, static_cast<size_t>(firstTooWide - counts.begin()))).append(dots);
}

}  // namespace varnelo
