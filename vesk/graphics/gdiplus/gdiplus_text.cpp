/*
 * Measures and draws strings through the GDI+ flat API and reads font data from it. Measuring and
 * drawing get their font and string format from the same two helpers, so a text is laid out under
 * the same settings in both. Measuring works at one fixed size, keeps its results in ems in a
 * cache shared by all callers under a mutex, and scales them to the font size asked for. Drawing
 * uses the real size and caches nothing.
 */
#include "gdiplus_text.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "gdiplus_objects.h"
#include "vesk/image/gdiplus_bitmap.h"

namespace vesk {
namespace {

using UniqueGpFamily = UniqueHandle<Gdiplus::GpFontFamily*, flat::GdipDeleteFontFamily>;
using UniqueGpFont = UniqueHandle<Gdiplus::GpFont*, flat::GdipDeleteFont>;
using UniqueGpFormat = UniqueHandle<Gdiplus::GpStringFormat*, flat::GdipDeleteStringFormat>;

/// Text is measured at this size and scaled, so that no rounding to pixels gets into the result.
constexpr float MeasuringSize = 512;
constexpr size_t MaxCachedSizes = 20000;
/// In ems: keeps a text that was measured to fit exactly from wrapping on a rounding error.
constexpr float WrapAllowance = 0.005f;

// A face name that GDI+ does not know leaves the family null, which makes the first GdipCreateFont
// fail, so that one check covers both a missing family and a style the family lacks. The size is
// in world units, so the transform of the target graphics scales the text.
UniqueGpFont MakeGpFont(const FontSpec& spec, float size) {
    const auto style = static_cast<INT>(spec.style);
    UniqueGpFont font;
    UniqueGpFamily family;
    flat::GdipCreateFontFamilyFromName(spec.face.c_str(), nullptr, family.put());
    if (flat::GdipCreateFont(family.get(), size, style, Gdiplus::UnitWorld, font.put()) != Gdiplus::Ok) {
        flat::GdipGetGenericFontFamilySansSerif(family.put());
        flat::GdipCreateFont(family.get(), size, style, Gdiplus::UnitWorld, font.put());
    }
    return font;
}

// Both branches end with the same settings from the format and differ only in where they start:
// the typographic one has no side padding, the other keeps the GDI+ default margins.
UniqueGpFormat MakeGpFormat(const TextFormat& format, TextSpacing spacing) {
    UniqueGpFormat made;
    INT flags = 0;
    if (spacing == TextSpacing::Typographic) {
        Gdiplus::GpStringFormat* shared = nullptr;
        flat::GdipStringFormatGetGenericTypographic(&shared);
        // GDI+ hands out one shared typographic format, so the flags are changed on a clone;
        // otherwise they would change for every other user of it.
        flat::GdipCloneStringFormat(shared, made.put());
        flat::GdipGetStringFormatFlags(made.get(), &flags);
        // The generic format comes with some of these flags set. They are cleared first so that
        // wrapping and clipping depend on the caller's format alone, and so that a last line that
        // fits only in part is not dropped.
        flags &= ~(Gdiplus::StringFormatFlagsLineLimit | Gdiplus::StringFormatFlagsNoWrap |
                   Gdiplus::StringFormatFlagsNoClip);
        // Without this flag the measured width would leave out spaces at the end of the text.
        flags |= Gdiplus::StringFormatFlagsMeasureTrailingSpaces;
    } else {
        flat::GdipCreateStringFormat(0, LANG_NEUTRAL, made.put());
    }
    flags |= format.wrap ? 0 : INT{Gdiplus::StringFormatFlagsNoWrap};
    flags |= format.clip ? 0 : INT{Gdiplus::StringFormatFlagsNoClip};
    flat::GdipSetStringFormatFlags(made.get(), flags);
    // This cast and the ones below pass the enum values on unchanged, so the numbering of these
    // enums must stay that of GDI+.
    flat::GdipSetStringFormatAlign(made.get(), static_cast<Gdiplus::StringAlignment>(format.hAlign));
    flat::GdipSetStringFormatLineAlign(made.get(), static_cast<Gdiplus::StringAlignment>(format.vAlign));
    flat::GdipSetStringFormatTrimming(made.get(), static_cast<Gdiplus::StringTrimming>(format.trimming));
    flat::GdipSetStringFormatHotkeyPrefix(made.get(), static_cast<INT>(format.hotkeyPrefix));
    return made;
}

/// The wrap width and the result are in ems.
SizeF MeasureInEms(std::wstring_view text, const FontSpec& font, TextSpacing spacing, float wrapWidth) {
    // GDI+ measures only against a graphics object, so a single pixel serves as its surface;
    // nothing is drawn on it.
    const RasterImage pixel(PixelFormat::Bgra32, 1, 1);
    const GdiPlusBitmap bitmap = ShareWithGdiPlus(pixel);
    UniqueGpGraphics graphics;
    flat::GdipGetImageGraphicsContext(bitmap.get(), graphics.put());
    // Antialiasing without grid fitting keeps the advance widths proportional to the size, which
    // scaling the result relies on.
    flat::GdipSetTextRenderingHint(graphics.get(), Gdiplus::TextRenderingHintAntiAlias);

    // A width or height of 0 means unbounded to GDI+. A wrap width of 10 ems becomes 5120 units
    // here, and the box is divided by the same 512 afterwards.
    const Gdiplus::RectF layout(0, 0, wrapWidth * MeasuringSize, 0);
    Gdiplus::RectF box;
    flat::GdipMeasureString(
        graphics.get(), text.data(), static_cast<INT>(text.size()), MakeGpFont(font, MeasuringSize).get(), &layout,
        MakeGpFormat({.wrap = wrapWidth > 0, .clip = false}, spacing).get(), &box, nullptr, nullptr);
    return {box.Width / MeasuringSize, box.Height / MeasuringSize};
}

}  // namespace

// The font size is not part of the key, since the cached sizes are in ems. A wrap width of 100 at
// size 10 and one of 200 at size 20 both give 10.005 ems and share an entry.
SizeF MeasureWithGdiPlus(std::wstring_view text, const FontSpec& worldFont, TextSpacing spacing, float wrapWidth) {
    using Key = std::tuple<WideString, WideString, FontStyle, TextSpacing, float>;
    static std::mutex mutex;
    static std::map<Key, SizeF> cache;

    // No wrapping must stay exactly 0; adding the allowance to it would turn it into a very narrow
    // column.
    const float wrapEms = wrapWidth > 0 ? wrapWidth / worldFont.size + WrapAllowance : 0;
    // The lock is held until the result has been computed, because another thread could otherwise
    // clear the map while the entry is still being read.
    const std::scoped_lock lock(mutex);
    // The whole cache is dropped at the limit, before the new entry goes in, so the entry used
    // below cannot be lost to the clearing.
    if (cache.size() >= MaxCachedSizes) {
        cache.clear();
    }
    const auto [entry, isNew] = cache.try_emplace(Key(text, worldFont.face, worldFont.style, spacing, wrapEms));
    if (isNew) {
        entry->second = MeasureInEms(text, worldFont, spacing, wrapEms);
    }
    return {entry->second.width * worldFont.size, entry->second.height * worldFont.size};
}

void DrawWithGdiPlus(Gdiplus::GpGraphics* graphics, Gdiplus::GpBrush* brush, std::wstring_view text,
                     const FontSpec& worldFont, const RectF& rect, const TextFormat& format, TextSpacing spacing) {
    // The same allowance as in measuring, in world units: 0.1 for a font of size 20. A rectangle
    // without width means unbounded text and has to keep its 0.
    const float allowance = rect.Width() > 0 ? WrapAllowance * worldFont.size : 0;
    const Gdiplus::RectF layout(rect.left, rect.top, rect.Width() + allowance, rect.Height());
    flat::GdipDrawString(graphics, text.data(), static_cast<INT>(text.size()),
                         MakeGpFont(worldFont, worldFont.size).get(), &layout, MakeGpFormat(format, spacing).get(),
                         brush);
}

std::optional<std::pair<float, float>> CellMetricsInEms(const WideString& face, FontStyle style) {
    UniqueGpFamily family;
    if (flat::GdipCreateFontFamilyFromName(face.c_str(), nullptr, family.put()) != Gdiplus::Ok) {
        return std::nullopt;
    }
    const auto gpStyle = static_cast<INT>(style);
    UINT16 em = 0;
    UINT16 ascent = 0;
    UINT16 descent = 0;
    flat::GdipGetEmHeight(family.get(), gpStyle, &em);
    flat::GdipGetCellAscent(family.get(), gpStyle, &ascent);
    flat::GdipGetCellDescent(family.get(), gpStyle, &descent);
    // Avoids a division by zero. Otherwise an ascent of 1854 in an em of 2048 design units gives
    // about 0.905.
    if (em == 0) {
        return std::pair(0.0f, 0.0f);
    }
    return std::pair(static_cast<float>(ascent) / em, static_cast<float>(descent) / em);
}

StringList EnumerateFontFamilies() {
    // The collection and its families belong to GDI+.
    Gdiplus::GpFontCollection* installed = nullptr;
    INT count = 0;
    flat::GdipNewInstalledFontCollection(&installed);
    flat::GdipGetFontCollectionFamilyCount(installed, &count);
    std::vector<Gdiplus::GpFontFamily*> families(count);
    // The call writes the number of families it really delivered back into the count, and only
    // that many entries are read below.
    if (flat::GdipGetFontCollectionFamilyList(installed, count, families.data(), &count) != Gdiplus::Ok) {
        return {};
    }
    StringList names;
    for (Gdiplus::GpFontFamily* family : std::span(families).first(count)) {
        wchar_t name[LF_FACESIZE] = {};
        if (flat::GdipGetFamilyName(family, name, LANG_NEUTRAL) == Gdiplus::Ok) {
            names.emplace_back(name);
        }
    }
    // A family that comes in several character sets can be listed more than once.
    std::ranges::sort(names, LessNoCase());
    // Only neighbours are compared, so the sort before it has to ignore case as well for repeats
    // to lie side by side.
    const auto repeats = std::ranges::unique(
        names, [](const WideString& left, const WideString& right) { return EqualsNoCase(left, right); });
    names.erase(repeats.begin(), repeats.end());
    return names;
}

}  // namespace vesk
