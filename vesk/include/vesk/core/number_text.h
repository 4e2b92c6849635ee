#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "vesk/core/strings.h"

// Numbers as text. Nothing here follows the user's locale: the decimal sign is a full stop.

namespace vesk {

/// Not empty, and only the digits 0 to 9.
bool IsAllDigits(std::wstring_view text);
/// Whether an edit field holds a number, or the beginning of one.
bool IsDecimalText(std::wstring_view text);

// Lenient: blanks, a sign, then as much as reads as a number. No digits give 0; too many saturate.

int64_t ParseInt64(std::wstring_view text);
int64_t ParseInt64(std::string_view text);
int ParseInt(std::wstring_view text);
int ParseInt(std::string_view text);
double ParseDouble(std::wstring_view text);
double ParseDouble(std::string_view text);
/// The leading hexadecimal digits, without prefix; more than eight wrap.
uint32_t ParseHex(std::wstring_view text);
/// 0 to 15, or nothing for another character.
std::optional<int> HexDigitValue(char32_t character);

// Strict: but for surrounding blanks the whole text is one finite number within range.

std::optional<int> TryParseInt(std::wstring_view text);
std::optional<int64_t> TryParseInt64(std::wstring_view text);
std::optional<double> TryParseDouble(std::wstring_view text);
std::optional<double> TryParseDouble(std::string_view text);

/// At most that many decimals, without trailing zeros, exponent or "-0": 1.50 gives "1.5".
ByteString FormatDecimal(double value, int maxDecimals);
WideString FormatDecimalWide(double value, int maxDecimals);
/// The digits of a number in a base from 2 to 36: 0 to 9, then capital letters. Nothing for another base.
ByteString FormatUnsigned(uint64_t value, int base = 10);
/// Two lower-case hexadecimal digits for each byte.
ByteString ToHex(ByteSpan bytes);

}  // namespace vesk
