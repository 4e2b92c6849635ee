#include "vesk/core/number_text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "vesk/core/format.h"

namespace vesk {
namespace {

constexpr std::wstring_view Digits = L"0123456789";

/// Numbers are written in ASCII; any other character becomes one that ends a number.
ByteString Narrowed(std::wstring_view text) {
    ByteString narrow(text.size(), '\0');
    std::ranges::transform(text, narrow.begin(),
                           [](wchar_t unit) { return unit < 0x80 ? static_cast<char>(unit) : '?'; });
    return narrow;
}

template <class Number>
struct LeadingNumber {
    Number value = 0;
    bool negative = false;
    bool outOfRange = false;
    bool isWholeText = false;
};

template <class Number>
LeadingNumber<Number> ReadLeadingNumber(std::string_view text) {
    text = Trim(text);
    if (text.starts_with('+') && !text.starts_with("+-")) {
        text.remove_prefix(1);
    }
    LeadingNumber<Number> number;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number.value);
    number.negative = text.starts_with('-');
    number.outOfRange = error == std::errc::result_out_of_range;
    number.isWholeText = error == std::errc{} && stop == end;
    // "inf" and "nan" are words to us.
    return std::isfinite(number.value) ? number : LeadingNumber<Number>{};
}

template <class Number>
std::optional<Number> ReadWholeNumber(std::string_view text) {
    const auto number = ReadLeadingNumber<Number>(text);
    return number.isWholeText ? std::optional(number.value) : std::nullopt;
}

}  // namespace

bool IsAllDigits(std::wstring_view text) {
    return !text.empty() && text.find_first_not_of(Digits) == text.npos;
}

bool IsDecimalText(std::wstring_view text) {
    if (text.empty()) {
        return false;
    }
    text.remove_prefix(text.starts_with(L'-') ? 1 : 0);
    const std::wstring_view whole = NextToken(text, L'.');
    return (whole.empty() || IsAllDigits(whole)) && (text.empty() || IsAllDigits(text));
}

int64_t ParseInt64(std::string_view text) {
    const auto number = ReadLeadingNumber<int64_t>(text);
    if (number.outOfRange) {
        return number.negative ? -INT64_MAX : INT64_MAX;
    }
    return std::max(number.value, -INT64_MAX);
}

int64_t ParseInt64(std::wstring_view text) {
    return ParseInt64(Narrowed(text));
}

int ParseInt(std::string_view text) {
    return static_cast<int>(std::clamp<int64_t>(ParseInt64(text), INT_MIN, INT_MAX));
}

int ParseInt(std::wstring_view text) {
    return ParseInt(Narrowed(text));
}

double ParseDouble(std::string_view text) {
    return ReadLeadingNumber<double>(text).value;
}

double ParseDouble(std::wstring_view text) {
    return ParseDouble(Narrowed(text));
}

std::optional<int> HexDigitValue(char32_t character) {
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    const char32_t lower = character | ('a' - 'A');
    return lower >= 'a' && lower <= 'f' ? std::optional<int>(lower - 'a' + 10) : std::nullopt;
}

uint32_t ParseHex(std::wstring_view text) {
    uint32_t value = 0;
    for (const wchar_t unit : text) {
        const auto digit = HexDigitValue(unit);
        if (!digit) {
            break;
        }
        value = value * 16 + *digit;
    }
    return value;
}

std::optional<int> TryParseInt(std::wstring_view text) {
    return ReadWholeNumber<int>(Narrowed(text));
}

std::optional<int64_t> TryParseInt64(std::wstring_view text) {
    return ReadWholeNumber<int64_t>(Narrowed(text));
}

std::optional<double> TryParseDouble(std::wstring_view text) {
    return TryParseDouble(Narrowed(text));
}

std::optional<double> TryParseDouble(std::string_view text) {
    return ReadWholeNumber<double>(text);
}

ByteString FormatDecimal(double value, int maxDecimals) {
    ByteString text = Format("%.*f", maxDecimals, std::isfinite(value) ? value : 0);
    if (text.find('.') != text.npos) {
        text.erase(text.find_last_not_of('0') + 1);
    }
    if (text.ends_with('.')) {
        text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

WideString FormatDecimalWide(double value, int maxDecimals) {
    const ByteString text = FormatDecimal(value, maxDecimals);
    return {text.begin(), text.end()};
}

ByteString FormatUnsigned(uint64_t value, int base) {
    constexpr std::string_view digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (base < 2 || base > std::ssize(digits)) return {};
    ByteString text;
    do {
        text += digits[value % static_cast<unsigned>(base)];
        value /= static_cast<unsigned>(base);
    } while (value != 0);
    std::ranges::reverse(text);
    return text;
}

ByteString ToHex(ByteSpan bytes) {
    ByteString text;
    for (const uint8_t byte : bytes) {
        AppendFormat(text, "%02x", byte);
    }
    return text;
}

}  // namespace vesk
