/*
 * Converts decibel values to and from text and maps them to pixel distances, saturating at the
 * limits instead of wrapping.
 */
#include "vesk/audioui/decibels.h"

#include <algorithm>

#include "vesk/core/format.h"
#include "vesk/core/geometry.h"

namespace vesk {

DbValue RoundToDb(double decibels) {
    return ClampDecibels(RoundDouble(decibels));
}

DbValue DbDifference(DbValue from, DbValue to) {
    return ClampDecibels(to - from);
}

// Only minus signs and digits count, wherever they stand: "-12dB" gives -12, and "--dB" gives
// SilentDb.
DbValue ParseDb(std::wstring_view text) {
    constexpr int Largest = -SilentDb;
    int magnitude = 0;
    bool negative = false;
    for (const wchar_t character : text) {
        if (character == L'-') {
            // "--dB" is how silence is written.
            if (negative) magnitude = Largest;
            negative = true;
        } else if (character >= L'0' && character <= L'9') {
            // Capping after each digit keeps a long run of digits from overflowing the int.
            magnitude = std::min(magnitude * 10 + (character - L'0'), Largest);
        }
    }
    return ClampDecibels(negative ? -magnitude : magnitude);
}

WideString FormatDb(DbValue value) {
    return value == NoSignalDb ? WideString(L"--dB") : Format(L"%ddB", int{value});
}

DbValue DbRange::Clamp(int value) const {
    return static_cast<DbValue>(std::max<int>(std::min<int>(value, maximum), minimum));
}

int DbRange::Span() const {
    // At least 1, because Position divides by it.
    return std::max(maximum - minimum, 1);
}

// Truncates: in a range from -60 to 0, -45 over 90 pixels gives 15 * 90 / 60 = 22.
int DbRange::Position(DbValue value, int length) const {
    return (Clamp(value) - minimum) * length / Span();
}

}  // namespace vesk
