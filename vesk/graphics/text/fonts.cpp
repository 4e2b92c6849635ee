/*
 * Measures text and fonts and turns text into outlines. MeasureString and AddTextToPath first
 * bring the font to world units, then lay the text out with LayOutText, or hand the measuring to
 * GDI+ when that engine is active. FontAscent and FontDescent instead scale cached family metrics
 * by the size as given, in whatever unit the font carries.
 */
#include "vesk/graphics/fonts.h"

#include <map>
#include <mutex>

#include "../gdiplus/gdiplus_text.h"
#include "text_layout.h"
#include "vesk/graphics/render_engine.h"

namespace vesk {

FontMetrics GetFontMetrics(const FontSpec& font) {
    return FontFace::Get(font).Metrics(InWorldUnits(font, ScreenDotsPerInch()).size);
}

namespace {

/// Ascent and descent in ems: of the face's family, or of the dialog face's where no family has that name.
std::pair<float, float> CellMetricsOrSubstitute(const FontSpec& font) {
    static constexpr wchar_t SubstituteFace[] = L"MS Shell Dlg 2";
    static constexpr std::pair<float, float> Fallback = {0.8f, 0.2f};
    static std::mutex mutex;
    static std::map<std::pair<WideString, FontStyle>, std::pair<float, float>> cache;
    const std::scoped_lock lock(mutex);
    // The fallback goes in first, so a family without usable metrics is looked up once and then
    // answered from the cache like the others. The lock covers the lookup too, as the entry is
    // changed after insertion.
    const auto [entry, isNew] = cache.try_emplace({font.face, font.style}, Fallback);
    if (isNew) {
        auto metrics = CellMetricsInEms(font.face, font.style);
        if (!metrics) {
            metrics = CellMetricsInEms(SubstituteFace, font.style);
        }
        // Metrics that add up to nothing would give text no height, so 0.8 and 0.2 stay.
        if (metrics && metrics->first + metrics->second > 0) {
            entry->second = *metrics;
        }
    }
    return entry->second;
}

}  // namespace

float FontAscent(const FontSpec& font) {
    return CellMetricsOrSubstitute(font).first * font.size;
}

float FontDescent(const FontSpec& font) {
    return CellMetricsOrSubstitute(font).second * font.size;
}

SizeF MeasureString(std::wstring_view text, const FontSpec& font, TextSpacing spacing, float wrapWidth) {
    const FontSpec worldFont = InWorldUnits(font, ScreenDotsPerInch());
    // Written as a negation so that a NaN size also ends here.
    if (text.empty() || !(worldFont.size > 0)) {
        return {};
    }
    // LayOutText takes a width of 0 as unbounded, so negative and unlimited widths become 0.
    const float boxWidth = wrapWidth > 0 && wrapWidth < UnlimitedWidth ? wrapWidth : 0;
    if (ActiveRenderEngine() == RenderEngine::GdiPlus) {
        return MeasureWithGdiPlus(text, worldFont, spacing, boxWidth);
    }
    return LayOutText(text, worldFont, {0, 0, boxWidth, 0}, {.clip = false}, spacing).size;
}

void AddTextToPath(GraphicsPath& path, std::wstring_view text, const FontSpec& font, const RectF& rect,
                   const TextFormat& format, TextSpacing spacing) {
    const FontSpec worldFont = InWorldUnits(font, ScreenDotsPerInch());
    AppendTextOutlines(path, LayOutText(text, worldFont, rect, format, spacing), worldFont);
}

const StringList& DefaultFallbackFaces() {
    // The order matters: the first face that has a character supplies it.
    static const StringList faces{L"Segoe UI", L"Segoe UI Symbol", L"Segoe UI Historic", L"Segoe UI Emoji", L"Ebrima",
                                  L"Nirmala UI", L"MV Boli", L"Leelawadee UI", L"Microsoft Himalaya",
                                  L"Microsoft JhengHei", L"Microsoft YaHei", L"Yu Gothic UI", L"Malgun Gothic",
                                  L"Microsoft Yi Baiti", L"Gadugi", L"Mongolian Baiti", L"Microsoft New Tai Lue",
                                  L"MS Shell Dlg 2",
                                  // Under Wine none of those need be installed.
                                  L"DejaVu Sans", L"FreeSerif"};
    return faces;
}

SizeF TextMeasureContext::MeasureCharacterRange(std::wstring_view text, size_t count) const {
    // An empty range is 0 wide but keeps the height of a line, where MeasureString would answer 0
    // for both.
    if (count == 0 || text.empty()) {
        return {0, MeasureString(L"A", font_).height};
    }
    return MeasureString(text.substr(0, count), font_);
}

float TextMeasureContext::MeasurePrefixWidth(std::wstring_view text, size_t count) const {
    return MeasureString(text.substr(0, count), font_).width;
}

}  // namespace vesk
