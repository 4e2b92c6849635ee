#include "vesk/core/format.h"

#include <algorithm>
#include <charconv>

#include "vesk/core/diagnostics.h"
#include "vesk/core/geometry.h"

namespace vesk {
namespace {

constexpr int MaxWidth = 1 << 16;
constexpr int MaxRealPrecision = 100;
constexpr int DefaultRealPrecision = 6;
constexpr size_t MaxRealLength = 320 + MaxRealPrecision;

using Integer = FormatArgument::Integer;

/// Takes a text argument, which neither width nor precision changes.
constexpr bool IsTextConversion(char letter) {
    return letter == 's' || letter == 'S' || letter == 'H' || letter == 'J' || letter == 'U';
}

/// What stands between a percent sign and its letter.
struct Conversion {
    bool leftAligned = false;
    bool zeroPadded = false;
    bool alternate = false;
    char positiveSign = 0;
    size_t width = 0;
    std::optional<size_t> precision;
    char letter = 0;
};

Integer AsInteger(const FormatArgument& argument) {
    if (const auto* real = std::get_if<double>(&argument.Get())) {
        return {static_cast<uint64_t>(int64_t{RoundDouble(std::trunc(*real))}), sizeof(int), true};
    }
    const auto* integer = std::get_if<Integer>(&argument.Get());
    return integer ? *integer : Integer{0, sizeof(int), true};
}

double AsReal(const FormatArgument& argument) {
    if (const auto* real = std::get_if<double>(&argument.Get())) {
        return *real;
    }
    const Integer integer = AsInteger(argument);
    return integer.isSigned ? static_cast<double>(static_cast<int64_t>(integer.bits))
                            : static_cast<double>(integer.bits);
}

ByteString Decorated(const Conversion& conversion, ByteString prefix, ByteString digits) {
    if (conversion.zeroPadded && !conversion.leftAligned && prefix.size() + digits.size() < conversion.width) {
        prefix.resize(conversion.width - digits.size(), '0');
    }
    prefix += digits;
    if (conversion.letter <= 'Z') {
        for (char& digit : prefix) {
            digit = digit >= 'a' ? static_cast<char>(digit - 'a' + 'A') : digit;
        }
    }
    return prefix;
}

ByteString Sign(const Conversion& conversion, bool negative) {
    const char sign = negative ? '-' : conversion.positiveSign;
    return sign ? ByteString(1, sign) : ByteString();
}

ByteString IntegerText(Conversion conversion, Integer integer) {
    const char letter = conversion.letter;
    const int base = letter == 'x' || letter == 'X' || letter == 'p' ? 16 : letter == 'o' ? 8 : 10;
    uint64_t magnitude = integer.bits;
    ByteString prefix = conversion.alternate && base == 16 ? "0x" : "";
    if (base == 10 && letter != 'u') {
        const bool negative = integer.isSigned && static_cast<int64_t>(magnitude) < 0;
        magnitude = negative ? 0 - magnitude : magnitude;
        prefix = Sign(conversion, negative);
    } else {
        magnitude &= UINT64_MAX >> (64 - 8 * integer.byteCount);
    }
    std::array<char, 24> buffer;
    ByteString digits(buffer.begin(), std::to_chars(buffer.begin(), buffer.end(), magnitude, base).ptr);
    if (conversion.precision) {
        digits.insert(0, std::max(*conversion.precision, digits.size()) - digits.size(), '0');
        conversion.zeroPadded = false;
    }
    return Decorated(conversion, std::move(prefix), std::move(digits));
}

ByteString RealText(const Conversion& conversion, double value) {
    const char letter = conversion.letter;
    const auto style = letter == 'f' || letter == 'F'   ? std::chars_format::fixed
                       : letter == 'e' || letter == 'E' ? std::chars_format::scientific
                                                        : std::chars_format::general;
    const int precision =
        std::min(static_cast<int>(conversion.precision.value_or(DefaultRealPrecision)), MaxRealPrecision);
    std::array<char, MaxRealLength> buffer;
    char* const end = std::to_chars(buffer.begin(), buffer.end(), std::abs(value), style, precision).ptr;
    return Decorated(conversion, Sign(conversion, std::signbit(value)), ByteString(buffer.begin(), end));
}

template <class Char>
class Formatter {
public:
    using String = std::basic_string<Char>;
    using View = std::basic_string_view<Char>;

    Formatter(View format, std::span<const FormatArgument> arguments) : format_(format), arguments_(arguments) {}

    void AppendTo(String& target) noexcept {
        try {
            AppendBounded(target, Build());
        } catch (const std::exception&) {
            // Out of memory while building: the target stays as it was.
            ReportAllocationFailure();
        }
    }

private:
    /// Apart from the target, because an argument may be a view of it.
    String Build() {
        String output;
        while (!format_.empty()) {
            output += NextToken(format_, Char{'%'});
            if (format_.empty()) {
                break;
            }
            const Conversion conversion = ReadConversion();
            const String text = conversion.letter == '%' ? String(1, '%') : Convert(conversion, NextArgument());
            // A text goes in as it is, whatever width the format asks for.
            const size_t width = IsTextConversion(conversion.letter) ? 0 : conversion.width;
            const size_t padding = width - std::min(width, text.size());
            output.append(conversion.leftAligned ? 0 : padding, ' ');
            output.append(text);
            output.append(conversion.leftAligned ? padding : 0, ' ');
        }
        return output;
    }

    FormatArgument NextArgument() { return nextArgument_ < arguments_.size() ? arguments_[nextArgument_++] : ""; }

    /// Passes over the next character when it is one of these, and answers it; else 0.
    char AcceptOneOf(std::string_view characters) {
        const auto found = format_.empty() ? characters.end() : std::ranges::find(characters, format_.front());
        if (found == characters.end()) {
            return 0;
        }
        format_.remove_prefix(1);
        return *found;
    }

    size_t ReadCount() {
        if (AcceptOneOf("*")) {
            return static_cast<size_t>(std::clamp<double>(AsReal(NextArgument()), 0, MaxWidth));
        }
        int count = 0;
        while (const char digit = AcceptOneOf("0123456789")) {
            count = std::min(count * 10 + digit - '0', MaxWidth);
        }
        return count;
    }

    Conversion ReadConversion() {
        Conversion conversion;
        while (const char flag = AcceptOneOf("-0#+ ")) {
            conversion.leftAligned |= flag == '-';
            conversion.zeroPadded |= flag == '0';
            conversion.alternate |= flag == '#';
            conversion.positiveSign = flag == '+' || flag == ' ' ? flag : conversion.positiveSign;
        }
        conversion.width = ReadCount();
        if (AcceptOneOf(".")) {
            conversion.precision = ReadCount();
        }
        while (AcceptOneOf("hlLzjtI6432")) {
        }
        conversion.letter = AcceptOneOf("%sSHJUcdiuxXopeEfFgG");
        return conversion;
    }

    static String Ascii(const ByteString& text) { return {text.begin(), text.end()}; }

    static String OwnWidth(std::wstring_view text) {
        if constexpr (std::is_same_v<Char, char>) {
            return WideToUtf8(text);
        } else {
            return String(text);
        }
    }

    static String OwnWidth(std::string_view text) {
        if constexpr (std::is_same_v<Char, char>) {
            return String(text);
        } else {
            return Utf8ToWide(text);
        }
    }

    static String AsString(const FormatArgument& argument) {
        const FormatArgument::Value& value = argument.Get();
        if (const auto* wide = std::get_if<std::wstring_view>(&value)) {
            return OwnWidth(*wide);
        }
        if (const auto* narrow = std::get_if<std::string_view>(&value)) {
            return OwnWidth(*narrow);
        }
        Conversion plain;
        plain.letter = std::holds_alternative<double>(value) ? 'g' : 'd';
        return Convert(plain, argument);
    }

    static String Convert(const Conversion& conversion, const FormatArgument& argument) {
        switch (conversion.letter) {
            case 0:
                return {};
            case 's':
            case 'S':
                return AsString(argument);
            case 'H':
                return HtmlEscaped(AsString(argument));
            case 'J':
                return JsonEscaped(AsString(argument));
            case 'U':
                return UrlEncoded(AsString(argument));
            case 'c':
                return String(1, static_cast<Char>(AsInteger(argument).bits));
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
                return Ascii(RealText(conversion, AsReal(argument)));
            default:
                return Ascii(IntegerText(conversion, AsInteger(argument)));
        }
    }

    View format_;
    std::span<const FormatArgument> arguments_;
    size_t nextArgument_ = 0;
};

}  // namespace

void AppendFormatted(WideString& target, std::wstring_view format, std::span<const FormatArgument> arguments) {
    Formatter<wchar_t>(format, arguments).AppendTo(target);
}

void AppendFormatted(ByteString& target, std::string_view format, std::span<const FormatArgument> arguments) {
    Formatter<char>(format, arguments).AppendTo(target);
}

}  // namespace vesk
