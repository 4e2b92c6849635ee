/*
 * Keeps the font of the last text in three user settings, for face, style and size, converting
 * between the millimetres of a FontSpec and the whole points that are stored.
 */
#include "editor/dialogs/objects/text/last_text_font.h"

#include "score/model/base/defaults.h"
#include "vesk/core/geometry.h"
#include "vesk/core/user_setting.h"

namespace varnelo {
namespace {

constexpr float MillimetresPerPoint = 25.4f / 72;

constexpr UserSetting<WideString> Face{L"LastStaveBarTextFont"};
constexpr UserSetting<int> Style{L"LastStaveBarTextFontStyle"};
constexpr UserSetting<int> Points{L"LastStaveBarTextFontSizePoints", 11};

}  // namespace

FontSpec LoadLastTextFont() {
    const int stored = Points.Read();
    // A stored size below 1 counts as none and gives the fallback of 11 points, about 3.88 mm.
    const auto points = static_cast<float>(stored < 1 ? Points.fallback : stored);
    const FontSpec usual = DefaultTextFont(points * MillimetresPerPoint, static_cast<FontStyle>(Style.Read()));
    const WideString face = Face.Read();
    // Without a stored face the default font's face is used, still with the stored size and style.
    return face.empty() ? usual : FontSpec(face, usual.size, usual.sizeUnit, usual.style);
}

void SaveLastTextFont(const FontSpec& font) {
    Face.Write(font.face);
    Style.Write(static_cast<int>(font.style));
    // Rounding loses fractions: 4.4 mm is 12.47 points, is stored as 12 and loads as about 4.23
    // mm.
    Points.Write(RoundFloat(font.size / MillimetresPerPoint));
}

}  // namespace varnelo
