#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

/// UTF-16 text.
using WideString = std::wstring;
/// UTF-8 or ANSI text, or the bytes of a text protocol.
using ByteString = std::string;
using ByteBuffer = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;
using StringList = std::vector<WideString>;

/// Keys compare ordinally; look-ups accept a view.
template <class Value>
using StringMap = std::map<WideString, Value, std::less<>>;

/// The most characters that a path, a font face or a stored short text holds.
inline constexpr size_t MaxShortTextLength = 259;

inline ByteSpan AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(ByteSpan bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Conversions. Malformed input becomes U+FFFD or the code page's default character.

ByteString WideToUtf8(std::wstring_view text);
WideString Utf8ToWide(std::string_view text);
ByteString WideToAnsi(std::wstring_view text);
WideString AnsiToWide(std::string_view text);
ByteString WideToCodePage(std::wstring_view text, unsigned codePage);
WideString CodePageToWide(std::string_view text, unsigned codePage);
[[nodiscard]] bool IsValidUtf8(std::string_view text);
/// Appends one Unicode code point, as a surrogate pair when it needs one.
void AppendCodePoint(WideString& text, char32_t codePoint);

// Letter case, independent of the user's language.

WideString ToLower(std::wstring_view text);
WideString ToUpper(std::wstring_view text);
/// Answers -1, 0 or 1.
int CompareNoCase(std::wstring_view a, std::wstring_view b);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
/// Folds ASCII letters only.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);
bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix);
bool ContainsNoCase(std::wstring_view text, std::wstring_view part);

struct LessNoCase {
    using is_transparent = void;
    bool operator()(std::wstring_view a, std::wstring_view b) const { return CompareNoCase(a, b) < 0; }
};

// Trims. A blank is a space or any control character. The answer is a view into the argument.

std::wstring_view Trim(std::wstring_view text);
std::wstring_view TrimStart(std::wstring_view text);
std::wstring_view TrimEnd(std::wstring_view text);
std::string_view Trim(std::string_view text);
std::string_view TrimStart(std::string_view text);
std::string_view TrimEnd(std::string_view text);
/// Removes only the given characters from both ends.
std::wstring_view TrimCharacters(std::wstring_view text, std::wstring_view characters);

// Scanning. A cursor is the text that is still to be read; each call shortens it.

/// The text before the next delimiter, or all that is left; the delimiter is passed over.
std::wstring_view NextToken(std::wstring_view& cursor, wchar_t delimiter);
std::string_view NextToken(std::string_view& cursor, char delimiter);
/// The text before the next blank; the blanks after it are passed over.
std::string_view NextWord(std::string_view& cursor);
/// The text before the next line break; CR LF and LF CR count as one break.
std::wstring_view NextLine(std::wstring_view& cursor);
std::string_view NextLine(std::string_view& cursor);
/// Moves just past the marker, or to the end when it does not occur.
bool SkipPastSubstring(std::string_view& cursor, std::string_view marker);

/// Every piece between delimiters, empty ones too; none for the empty text.
StringList Split(std::wstring_view text, wchar_t delimiter);
WideString Join(std::span<const WideString> pieces, std::wstring_view separator);
WideString ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to);
ByteString ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

/// Drops each single "&" and turns "&&" into "&".
WideString StripMenuAmpersands(std::wstring_view text);
/// The UTF-16 units that the first characters take, a surrogate pair being one character.
size_t UnitsForCharacters(std::wstring_view text, size_t characters);
/// Case-sensitive; "?" matches one byte and "*" any run.
bool WildcardMatch(std::string_view pattern, std::string_view text);
/// The invisible marks that turn the direction of the text around them, and so the order in which it reads.
bool IsDirectionMark(wchar_t unit);

/// A text that is built up piece by piece (formatted, escaped, written out as JSON or mail) stops growing once it
/// holds room for this many units: what comes after is dropped, and the text stays whole.
inline constexpr size_t MaxBuiltTextLength = size_t{1} << 29;

/// Appends what fits: all of it unless the text would have to grow past MaxBuiltTextLength, or more memory cannot be
/// had (that is reported, and a block larger than half of the memory left is not asked for). Answers whether all of
/// it went in. Never throws.
bool AppendBounded(WideString& text, std::wstring_view more) noexcept;
bool AppendBounded(ByteString& text, std::string_view more) noexcept;

/// Fills a fixed buffer of a system structure: cuts what does not fit, always terminates, answers the length.
size_t CopyToBuffer(std::span<wchar_t> buffer, std::wstring_view text);
size_t CopyToBuffer(std::span<char> buffer, std::string_view text);

}  // namespace vesk
