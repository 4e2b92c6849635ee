#include "score/engrave/symbols/score_text.h"

#include <algorithm>
#include <ranges>

#include "vesk/core/features.h"
#include "vesk/graphics/fonts.h"

namespace varnelo {

WideString PickDefaultTextFont(const StringList& installedFaces) {
    for (const wchar_t* face : {L"Times New Roman", L"MS Shell Dlg 2", L"FreeSerif"}) {
        if (std::ranges::find(installedFaces, face) != installedFaces.end()) {
            return face;
        }
    }
    return {};
}

const WideString& GetDefaultTextFont() {
    static const WideString face = PickDefaultTextFont(EnumerateFontFamilies());
    return face;
}

void InitModelDefaults() {
    ModelDefaults& defaults = ModelDefaults::Instance();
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
    return a.sizeUnit == b.sizeUnit && NearlyEqualEpsilon(a.size, b.size);
}

SizeF MeasureText(std::wstring_view text, const FontSpec& font) {
    return MeasureString(text, font);
}

SizeF MeasurePaddedText(std::wstring_view text, const FontSpec& font) {
    const SizeF size = MeasureText(text, font);
    const float padding = font.size * TextPadding;
    return {size.width + padding, size.height + padding};
}

std::optional<WideString> TruncateTextToWidth(std::wstring_view text, const FontSpec& font, float maxWidth) {
    constexpr std::wstring_view dots = L"...";
    if (text.size() < 2 || MeasurePaddedText(text, font).width <= maxWidth) {
        return std::nullopt;
    }
    const float room = maxWidth - MeasurePaddedText(dots, font).width;
    const auto beginning = [text](size_t count) { return text.substr(0, UnitsForCharacters(text, count)); };
    const auto counts = std::views::iota(size_t{1}, text.size());
    const auto firstTooWide = std::ranges::partition_point(
        counts, [&](size_t count) { return MeasurePaddedText(beginning(count), font).width < room; });
    return WideString(beginning(static_cast<size_t>(firstTooWide - counts.begin()))).append(dots);
}

}  // namespace varnelo
