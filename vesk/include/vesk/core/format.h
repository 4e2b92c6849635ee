#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "vesk/core/strings.h"

namespace vesk {

/// One argument of Format, with its type remembered.
class FormatArgument {
public:
    struct Integer {
        uint64_t bits;  // Sign-extended for signed types.
        uint8_t byteCount;
        bool isSigned;
    };
    using Value = std::variant<Integer, double, std::wstring_view, std::string_view>;

    template <std::integral T>
    FormatArgument(T number) : value_(Integer{static_cast<uint64_t>(number), sizeof(T), std::is_signed_v<T>}) {}
    template <class T>
    requires std::is_enum_v<T> FormatArgument(T code) : FormatArgument(static_cast<std::underlying_type_t<T>>(code)) {}
    FormatArgument(double number) : value_(number) {}
    FormatArgument(const void* address) : FormatArgument(reinterpret_cast<uintptr_t>(address)) {}
    FormatArgument(const wchar_t* text) : value_(std::wstring_view(text ? text : L"")) {}
    FormatArgument(const char* text) : value_(std::string_view(text ? text : "")) {}
    FormatArgument(std::wstring_view text) : value_(text) {}
    FormatArgument(std::string_view text) : value_(text) {}
    FormatArgument(const WideString& text) : value_(std::wstring_view(text)) {}
    FormatArgument(const ByteString& text) : value_(std::string_view(text)) {}

    const Value& Get() const { return value_; }

private:
    Value value_;
};

void AppendFormatted(WideString& target, std::wstring_view format, std::span<const FormatArgument> arguments);
void AppendFormatted(ByteString& target, std::string_view format, std::span<const FormatArgument> arguments);

/// printf formatting that is type-safe and ignores the locale. It never throws: the formatted text is appended as
/// AppendBounded does, and when memory runs out while formatting nothing is appended.
///
/// Flags, width and precision work as in printf; size prefixes (l, ll, I64, z...) are accepted and ignored, since each
/// argument knows its size. %s takes any string or view of either width, narrow text being UTF-8. Three more
/// conversions escape a text: %H for HTML, %J for a JSON string and %U for a URL. These four take the whole text:
/// width and precision do not apply to them.
template <class... Arguments>
void AppendFormat(WideString& target, std::wstring_view format, const Arguments&... arguments) {
    AppendFormatted(target, format, std::array<FormatArgument, sizeof...(Arguments)>{FormatArgument(arguments)...});
}

template <class... Arguments>
void AppendFormat(ByteString& target, std::string_view format, const Arguments&... arguments) {
    AppendFormatted(target, format, std::array<FormatArgument, sizeof...(Arguments)>{FormatArgument(arguments)...});
}

template <class... Arguments>
[[nodiscard]] WideString Format(std::wstring_view format, const Arguments&... arguments) {
    WideString text;
    AppendFormat(text, format, arguments...);
    return text;
}

template <class... Arguments>
[[nodiscard]] ByteString Format(std::string_view format, const Arguments&... arguments) {
    ByteString text;
    AppendFormat(text, format, arguments...);
    return text;
}

/// Escapes the five markup characters; a line break becomes "<br>" and an empty line "<p>".
WideString HtmlEscaped(std::wstring_view text);
ByteString HtmlEscaped(std::string_view text);
/// The inside of a JSON string, without the quotes.
WideString JsonEscaped(std::wstring_view text);
ByteString JsonEscaped(std::string_view text);
/// Percent-encodes all but letters, digits and "!-._~"; wide text goes through UTF-8.
WideString UrlEncoded(std::wstring_view text);
ByteString UrlEncoded(std::string_view text);

}  // namespace vesk
