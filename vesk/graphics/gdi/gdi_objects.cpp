/*
 * Makes GDI brushes, pens, fonts and cursors, and turns existing pens and fonts back into
 * descriptions. Fonts begin as a LOGFONTW, built from a face, height and weight or read from a
 * handle or a window, which is changed in place and then passed to Create. The sign of lfHeight
 * matters throughout: a negative height is that of the letters, a positive one that of the whole
 * line cell, and zero asks for a default.
 */
#include "vesk/graphics/gdi_objects.h"

#include <commdlg.h>

#include "../text/text_layout.h"

namespace vesk {
namespace {

constexpr std::wstring_view DialogFace = L"MS Shell Dlg 2";

LOGFONTW DescribeFont(std::wstring_view face, int height, int weight) {
    LOGFONTW font{.lfHeight = height, .lfWeight = weight, .lfCharSet = DEFAULT_CHARSET, .lfPitchAndFamily = FF_SWISS};
    CopyToBuffer(font.lfFaceName, face);
    return font;
}

int WeightOf(bool bold) {
    return bold ? FW_BOLD : FW_NORMAL;
}

/// The 8-point dialog font for a handle that is no font.
LOGFONTW DescribeFont(HFONT handle) {
    LOGFONTW font{};
    // A null handle or a failed read falls through to the dialog font, so callers get a usable
    // description in either case.
    if (handle && GetObjectW(handle, sizeof font, &font) != 0) {
        return font;
    }
    return DescribeFont(DialogFace, -RoundFloat(InWorldUnits({}, ScreenDotsPerInch()).size), FW_NORMAL);
}

LOGFONTW DescribeWindowFont(HWND window) {
    // WM_GETFONT answers null for a window that uses the system font; like a null window, that
    // leads to the dialog font.
    return DescribeFont(window ? reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)) : nullptr);
}

UniqueFont Create(const LOGFONTW& font) {
    return UniqueFont(CreateFontIndirectW(&font));
}

TEXTMETRICW ScreenMetricsOf(const LOGFONTW& description) {
    const ClientDC screen;
    const UniqueFont font = Create(description);
    // Metrics can be read only from a font selected in a context. Being the last of the three,
    // this selection ends before the font is deleted and the screen context is released.
    const SelectedObject selected(screen.get(), font.get());
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen.get(), &metrics);
    return metrics;
}

}  // namespace

SolidBrush::SolidBrush(const Color& color) : color_(color), brush_(CreateSolidBrush(color.ColorRef())) {}

// A GDI brush cannot change its colour, so a new one takes its place. A handle obtained from
// Handle() before the call must not be used afterwards.
void SolidBrush::SetColor(COLORREF color) {
    *this = SolidBrush(Color::FromColorRef(color));
}

HBRUSH SolidBrush::Handle() const {
    // If the brush could not be created, the stock null brush stands in and paints nothing.
    return brush_ ? brush_.get() : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

UniquePen CreateGdiPen(int width, COLORREF color) {
    return UniquePen(CreatePen(PS_SOLID, width, color));
}

std::optional<PenDescription> GetPenStyle(HPEN pen) {
    LOGPEN logical{};
    // Pens made by ExtCreatePen have another object type and fill another structure, so they yield
    // no description, and neither does a null handle.
    if (GetObjectType(pen) != OBJ_PEN || GetObjectW(pen, sizeof logical, &logical) == 0) {
        return std::nullopt;
    }
    PenDescription description{Color::FromColorRef(logical.lopnColor), DashStyle::Solid,
                               static_cast<float>(logical.lopnWidth.x)};
    const UINT style = logical.lopnStyle & PS_STYLE_MASK;
    if (style == PS_NULL) {
        // A null pen draws nothing, which a fully transparent colour expresses.
        description.color.alpha = 0;
    } else if (style == PS_USERSTYLE) {
        description.dashStyle = DashStyle::Custom;
    } else if (style <= PS_DASHDOTDOT) {
        // The cast relies on DashStyle numbering its values like PS_SOLID to PS_DASHDOTDOT, 0 to
        // 4. Styles left over, such as PS_INSIDEFRAME, stay solid.
        description.dashStyle = static_cast<DashStyle>(style);
    }
    return description;
}

UniqueFont CreateGdiFont(std::wstring_view face, int height, bool bold, bool italic, bool underline) {
    LOGFONTW font = DescribeFont(face, height, WeightOf(bold));
    font.lfItalic = italic;
    font.lfUnderline = underline;
    return Create(font);
}

UniqueFont CreateGdiFontWeight(std::wstring_view face, int height, int weight, BYTE pitchAndFamily) {
    LOGFONTW font = DescribeFont(face, height, weight);
    font.lfPitchAndFamily = pitchAndFamily;
    return Create(font);
}

UniqueFont CreateGdiFontOfQuality(std::wstring_view face, int height, BYTE quality) {
    LOGFONTW font = DescribeFont(face, height, FW_NORMAL);
    font.lfQuality = quality;
    return Create(font);
}

UniqueFont CreateGdiFont(const FontSpec& spec, HDC dc) {
    const int pixels = RoundFloat(InWorldUnits(spec, static_cast<float>(GetDeviceCaps(dc, LOGPIXELSY))).size);
    // A size in drawing units is taken as the height of the line cell, one in any other unit as
    // that of the letters. Twelve points at 96 dots per inch are 16 pixels, so lfHeight becomes
    // -16.
    LOGFONTW font = DescribeFont(spec.face, spec.sizeUnit == FontSizeUnit::DrawingUnits ? pixels : -pixels,
                                 WeightOf(spec.Has(FontStyle::Bold)));
    font.lfItalic = spec.Has(FontStyle::Italic);
    font.lfUnderline = spec.Has(FontStyle::Underline);
    font.lfStrikeOut = spec.Has(FontStyle::StrikeOut);
    return Create(font);
}

FontSpec FontSpecFromGdiFont(HFONT handle) {
    const LOGFONTW font = DescribeFont(handle);
    int emSize = -font.lfHeight;
    // Neither a cell height nor zero tells the size of the letters, so the font is made and
    // measured. A cell of 16 with an internal leading of 3 gives 13.
    if (emSize <= 0) {
        const TEXTMETRICW metrics = ScreenMetricsOf(font);
        emSize = metrics.tmHeight - metrics.tmInternalLeading;
    }
    FontSpec spec(font.lfFaceName, static_cast<float>(emSize), FontSizeUnit::Pixels);
    // FontSpec is given only bold or not, so weights from 600 up count as bold and the exact
    // weight is lost.
    spec.Set(FontStyle::Bold, font.lfWeight >= FW_SEMIBOLD);
    spec.Set(FontStyle::Italic, font.lfItalic);
    spec.Set(FontStyle::Underline, font.lfUnderline);
    spec.Set(FontStyle::StrikeOut, font.lfStrikeOut);
    return spec;
}

UniqueFont CreateDialogFontScaled(HWND window, float scale, const FontChanges& changes) {
    LOGFONTW font = DescribeWindowFont(window);
    if (!changes.face.empty()) {
        // Another face keeps the height of a line, not that of the letters.
        if (font.lfHeight < 0) {
            // The height turns positive here, so the scaling below applies to the line cell: -11
            // with a measured cell of 13 becomes 13, and a scale of 2 makes it 26.
            font.lfHeight = ScreenMetricsOf(font).tmHeight;
        }
        CopyToBuffer(font.lfFaceName, changes.face);
    }
    font.lfHeight = RoundFloat(static_cast<float>(font.lfHeight) * scale);
    // A change that is not given keeps the window font's own value. Underline and strikeout can
    // only be taken away here, not added.
    font.lfWeight = changes.bold ? WeightOf(*changes.bold) : font.lfWeight;
    font.lfItalic = changes.italic.value_or(font.lfItalic);
    font.lfUnderline = font.lfUnderline && !changes.clearUnderline;
    font.lfStrikeOut = font.lfStrikeOut && !changes.clearStrikeout;
    return Create(font);
}

UniqueFont CreateDialogFontOffset(HWND window, int extraHeight, bool bold, bool underline) {
    LOGFONTW font = DescribeWindowFont(window);
    // The letters grow under either sign: with 2 extra, -11 becomes -13 and 13 becomes 15. Zero is
    // treated like a negative height and becomes -2.
    font.lfHeight += font.lfHeight < 1 ? -extraHeight : extraHeight;
    font.lfWeight = bold ? FW_BOLD : font.lfWeight;
    font.lfUnderline = font.lfUnderline || underline;
    return Create(font);
}

SIZE MeasureTextExtent(HFONT font, std::wstring_view text) {
    const ClientDC screen;
    const SelectedObject selected(screen.get(), font);
    SIZE size{};
    // Measures a single line in screen pixels; line breaks in the text start no new line. If the
    // call fails, the size stays zero.
    GetTextExtentPoint32W(screen.get(), text.data(), static_cast<int>(text.size()), &size);
    return size;
}

void SetHandCursor() {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
}

void SetResourceCursor(int resourceId) {
    // A null name means the program's executable, so the cursor must be among its resources. The
    // loaded cursor is shared and must not be destroyed.
    SetCursor(LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId)));
}

bool ChooseColour(COLORREF& color, HWND owner) {
    // Static, so the custom colours the user mixes are still there when the dialog opens again,
    // whichever caller opens it.
    static std::array<COLORREF, 16> customColours{};
    CHOOSECOLORW dialog{.lStructSize = sizeof dialog,
                        .hwndOwner = owner,
                        .rgbResult = color,
                        .lpCustColors = customColours.data(),
                        .Flags = CC_RGBINIT | CC_SOLIDCOLOR};
    if (!ChooseColorW(&dialog)) {
        // Cancelling and failure look the same to the caller, and both leave its colour untouched.
        return false;
    }
    color = dialog.rgbResult;
    return true;
}

}  // namespace vesk
