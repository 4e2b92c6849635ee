/*
 * Keeps the passes of an ending in one integer and converts them from and to text. SetPass turns a
 * lone pass into a set, so ParsePassList answers a set even for "3"; it compares unequal to the
 * plain value 3, though Contains treats both alike. Text formatted without dots can be parsed
 * again, text with dots cannot.
 */
#include "score/model/theory/volta_passes.h"

#include <bit>
#include <string>

namespace varnelo {

namespace {

// The sign bit marks a set, which leaves bits 0 to 30 for the passes 1 to 31.
constexpr uint32_t SetFlag = 0x80000000;

uint32_t BitOf(int pass) {
    return pass >= 1 && pass <= VoltaPasses::MaxPass ? 1u << (pass - 1) : 0;
}

bool Skip(std::wstring_view& cursor, wchar_t expected) {
    if (!cursor.starts_with(expected)) return false;
    cursor.remove_prefix(1);
    return true;
}

/// A number of at most 31, after any blanks.
std::optional<int> ReadNumber(std::wstring_view& cursor) {
    cursor = TrimStart(cursor);
    std::optional<int> number;
    for (; !cursor.empty() && cursor.front() >= L'0' && cursor.front() <= L'9'; cursor.remove_prefix(1)) {
        number = number.value_or(0) * 10 + (cursor.front() - L'0');
        // Checked after each digit, so a long number cannot overflow.
        if (*number > VoltaPasses::MaxPass) return std::nullopt;
    }
    return number;
}

/// A pass or a range of passes, and the comma after it.
bool ReadItem(std::wstring_view& cursor, VoltaPasses& passes) {
    const int first = ReadNumber(cursor).value_or(0);
    cursor = TrimStart(cursor);
    const int last = Skip(cursor, L'-') ? ReadNumber(cursor).value_or(0) : first;
    if (first == 0 || last == 0) return false;
    for (int pass = first; pass <= last; ++pass) passes.SetPass(pass, true);
    return cursor.empty() || Skip(cursor, L',');
}

}  // namespace

bool VoltaPasses::Contains(int pass) const {
    return IsSet() ? (static_cast<uint32_t>(value) & BitOf(pass)) != 0 : pass > 0 && pass == value;
}

int VoltaPasses::HighestPass() const {
    // For the passes 1 and 3 the bits are 101, whose width is 3.
    return IsSet() ? static_cast<int>(std::bit_width(static_cast<uint32_t>(value) & ~SetFlag)) : value;
}

void VoltaPasses::SetPass(int pass, bool played) {
    const uint32_t bits = IsSet() ? static_cast<uint32_t>(value) : SetFlag | BitOf(value);
    value = static_cast<int32_t>(played ? bits | BitOf(pass) : bits & ~BitOf(pass));
}

std::optional<VoltaPasses> ParsePassList(std::wstring_view text) {
    VoltaPasses passes;
    // A lone 0 is caught first because ReadItem refuses it; reading from a copy leaves the text
    // whole for the loop.
    if (std::wstring_view lone = text; ReadNumber(lone) == 0 && TrimStart(lone).empty()) return passes;
    while (!TrimStart(text).empty()) {
        if (!ReadItem(text, passes)) return std::nullopt;
    }
    return passes;
}

WideString FormatPassList(VoltaPasses passes, bool withDots) {
    const auto passText = [&](int pass) { return std::to_wstring(pass) + (withDots ? L"." : L""); };
    if (passes.value > 0) return passText(passes.value);

    WideString text;
    for (int pass = 1; pass <= VoltaPasses::MaxPass; ++pass) {
        if (!passes.Contains(pass)) continue;
        // A run opens where the pass before is absent and closes where the next one is: 1, 2, 3
        // and 5 add "1", nothing, "-3" and ", 5". A set never contains 0 or 32, so runs also open
        // at 1 and close at 31.
        if (!passes.Contains(pass - 1)) {
            if (!text.empty()) text += withDots ? L" " : L", ";
            text += passText(pass);
        } else if (!passes.Contains(pass + 1)) {
            text += L"-" + passText(pass);
        }
    }
    return text;
}

}  // namespace varnelo
