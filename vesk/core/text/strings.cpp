#include "vesk/core/strings.h"

#include <windows.h>

#include <algorithm>

#include "vesk/core/memory.h"

namespace vesk {
namespace {

template <class Char>
using View = std::basic_string_view<Char>;

template <class Char>
constexpr bool IsBlank(Char unit) {
    return static_cast<std::make_unsigned_t<Char>>(unit) <= ' ';
}

template <class Text>
int Length(const Text& text) {
    return static_cast<int>(text.size());
}

template <class Char>
View<Char> WithoutLeadingBlanks(View<Char> text) {
    text.remove_prefix(std::ranges::find_if_not(text, IsBlank<Char>) - text.begin());
    return text;
}

template <class Char>
View<Char> WithoutTrailingBlanks(View<Char> text) {
    text.remove_suffix(std::find_if_not(text.rbegin(), text.rend(), IsBlank<Char>) - text.rbegin());
    return text;
}

template <class Char>
View<Char> TakeFront(View<Char>& cursor, size_t count) {
    const View<Char> front = cursor.substr(0, count);
    cursor.remove_prefix(front.size());
    return front;
}

template <class Char>
View<Char> TakeToken(View<Char>& cursor, Char delimiter) {
    const View<Char> token = TakeFront(cursor, cursor.find(delimiter));
    TakeFront(cursor, 1);
    return token;
}

template <class Char>
View<Char> TakeLine(View<Char>& cursor) {
    const auto isBreak = [](Char unit) { return unit == '\r' || unit == '\n'; };
    const View<Char> line = TakeFront(cursor, std::ranges::find_if(cursor, isBreak) - cursor.begin());
    const bool isPair = cursor.size() >= 2 && isBreak(cursor[1]) && cursor[1] != cursor[0];
    TakeFront(cursor, isPair ? 2 : 1);
    return line;
}

template <class Char>
std::basic_string<Char> Replaced(View<Char> text, View<Char> from, View<Char> to) {
    std::basic_string<Char> result;
    for (size_t at = text.find(from); !from.empty() && at != text.npos; at = text.find(from)) {
        result.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    return result.append(text);
}

template <class Char>
size_t CopyTerminated(std::span<Char> buffer, View<Char> text) {
    if (buffer.empty()) {
        return 0;
    }
    const size_t length = text.copy(buffer.data(), buffer.size() - 1);
    buffer[length] = 0;
    return length;
}

WideString MapCase(std::wstring_view text, DWORD mapping) {
    WideString mapped(text);
    if (!text.empty()) {
        LCMapStringW(LOCALE_INVARIANT, mapping, text.data(), Length(text), mapped.data(), Length(mapped));
    }
    return mapped;
}

}  // namespace

ByteString WideToCodePage(std::wstring_view text, unsigned codePage) {
    const auto convert = [&](char* target, int room) {
        return WideCharToMultiByte(codePage, 0, text.data(), Length(text), target, room, nullptr, nullptr);
    };
    ByteString bytes(text.empty() ? 0 : convert(nullptr, 0), '\0');
    if (!bytes.empty()) {
        convert(bytes.data(), Length(bytes));
    }
    return bytes;
}

WideString CodePageToWide(std::string_view text, unsigned codePage) {
    // No code page makes more than one unit of a byte.
    WideString wide(text.size(), L'\0');
    if (!text.empty()) {
        wide.resize(MultiByteToWideChar(codePage, 0, text.data(), Length(text), wide.data(), Length(wide)));
    }
    return wide;
}

ByteString WideToUtf8(std::wstring_view text) {
    return WideToCodePage(text, CP_UTF8);
}

WideString Utf8ToWide(std::string_view text) {
    return CodePageToWide(text, CP_UTF8);
}

ByteString WideToAnsi(std::wstring_view text) {
    return WideToCodePage(text, CP_ACP);
}

WideString AnsiToWide(std::string_view text) {
    return CodePageToWide(text, CP_ACP);
}

bool IsValidUtf8(std::string_view text) {
    return text.empty() ||
           MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), Length(text), nullptr, 0) > 0;
}

void AppendCodePoint(WideString& text, char32_t codePoint) {
    constexpr char32_t FirstPaired = 0x10000;
    constexpr char32_t Last = 0x10FFFF;
    if (codePoint < FirstPaired) {
        text += static_cast<wchar_t>(codePoint);
    } else if (codePoint <= Last) {
        text += static_cast<wchar_t>(HIGH_SURROGATE_START + ((codePoint - FirstPaired) >> 10));
        text += static_cast<wchar_t>(LOW_SURROGATE_START + (codePoint & 0x3FF));
    } else {
        text += L'\uFFFD';
    }
}

WideString ToLower(std::wstring_view text) {
    return MapCase(text, LCMAP_LOWERCASE);
}

WideString ToUpper(std::wstring_view text) {
    return MapCase(text, LCMAP_UPPERCASE);
}

int CompareNoCase(std::wstring_view a, std::wstring_view b) {
    const int order = ToLower(a).compare(ToLower(b));
    return (order > 0) - (order < 0);
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    const auto lower = [](char byte) { return byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte; };
    return std::ranges::equal(a, b, {}, lower, lower);
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool ContainsNoCase(std::wstring_view text, std::wstring_view part) {
    return ToLower(text).find(ToLower(part)) != WideString::npos;
}

std::wstring_view Trim(std::wstring_view text) {
    return TrimEnd(TrimStart(text));
}

std::wstring_view TrimStart(std::wstring_view text) {
    return WithoutLeadingBlanks(text);
}

std::wstring_view TrimEnd(std::wstring_view text) {
    return WithoutTrailingBlanks(text);
}

std::string_view Trim(std::string_view text) {
    return TrimEnd(TrimStart(text));
}

std::string_view TrimStart(std::string_view text) {
    return WithoutLeadingBlanks(text);
}

std::string_view TrimEnd(std::string_view text) {
    return WithoutTrailingBlanks(text);
}

std::wstring_view TrimCharacters(std::wstring_view text, std::wstring_view characters) {
    TakeFront(text, text.find_first_not_of(characters));
    return text.substr(0, text.find_last_not_of(characters) + 1);
}

std::wstring_view NextToken(std::wstring_view& cursor, wchar_t delimiter) {
    return TakeToken(cursor, delimiter);
}

std::string_view NextToken(std::string_view& cursor, char delimiter) {
    return TakeToken(cursor, delimiter);
}

std::string_view NextWord(std::string_view& cursor) {
    const std::string_view word = TakeFront(cursor, std::ranges::find_if(cursor, IsBlank<char>) - cursor.begin());
    cursor = TrimStart(cursor);
    return word;
}

std::wstring_view NextLine(std::wstring_view& cursor) {
    return TakeLine(cursor);
}

std::string_view NextLine(std::string_view& cursor) {
    return TakeLine(cursor);
}

bool SkipPastSubstring(std::string_view& cursor, std::string_view marker) {
    const size_t at = cursor.find(marker);
    const bool found = at != cursor.npos;
    cursor.remove_prefix(found ? at + marker.size() : cursor.size());
    return found;
}

StringList Split(std::wstring_view text, wchar_t delimiter) {
    const bool endsWithEmptyPiece = text.ends_with(delimiter);
    StringList pieces;
    while (!text.empty()) {
        pieces.emplace_back(NextToken(text, delimiter));
    }
    if (endsWithEmptyPiece) {
        pieces.emplace_back();
    }
    return pieces;
}

WideString Join(std::span<const WideString> pieces, std::wstring_view separator) {
    WideString text;
    for (const WideString& piece : pieces) {
        if (&piece != pieces.data()) {
            text += separator;
        }
        text += piece;
    }
    return text;
}

WideString ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to) {
    return Replaced(text, from, to);
}

ByteString ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    return Replaced(text, from, to);
}

WideString StripMenuAmpersands(std::wstring_view text) {
    WideString plain;
    while (!text.empty()) {
        plain += NextToken(text, L'&');
        plain += TakeFront(text, 1);
    }
    return plain;
}

size_t UnitsForCharacters(std::wstring_view text, size_t characters) {
    size_t units = 0;
    for (; characters > 0 && units < text.size(); --characters) {
        units += IS_HIGH_SURROGATE(text[units]) ? 2 : 1;
    }
    return std::min(units, text.size());
}

bool IsDirectionMark(wchar_t unit) {
    // The Arabic letter mark, the left-to-right and right-to-left marks, the embeddings, overrides and isolates.
    return unit == 0x061C || unit == 0x200E || unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) ||
           (unit >= 0x2066 && unit <= 0x2069);
}

bool WildcardMatch(std::string_view pattern, std::string_view text) {
    // After a mismatch only the latest "*" needs to take one more byte.
    std::optional<std::string_view> patternAfterStar;
    std::string_view textAfterStar;
    while (!text.empty()) {
        if (pattern.starts_with('*')) {
            pattern.remove_prefix(1);
            patternAfterStar = pattern;
            textAfterStar = text;
        } else if (pattern.starts_with('?') || pattern.starts_with(text.front())) {
            pattern.remove_prefix(1);
            text.remove_prefix(1);
        } else if (patternAfterStar) {
            pattern = *patternAfterStar;
            textAfterStar.remove_prefix(1);
            text = textAfterStar;
        } else {
            return false;
        }
    }
    return pattern.find_first_not_of('*') == pattern.npos;
}

size_t CopyToBuffer(std::span<wchar_t> buffer, std::wstring_view text) {
    return CopyTerminated(buffer, text);
}

size_t CopyToBuffer(std::span<char> buffer, std::string_view text) {
    return CopyTerminated(buffer, text);
}

namespace {

template <class Char>
bool AppendBoundedTo(std::basic_string<Char>& text, View<Char> more) noexcept {
    const size_t needed = text.size() + more.size();
    if (needed > text.capacity() && text.capacity() <= MaxBuiltTextLength &&
        MayAllocate(uint64_t{needed} * sizeof(Char))) {
        // The addition may be a piece of the text itself, which growing moves.
        const std::less_equal<const Char*> notAfter;
        const bool inside = notAfter(text.data(), more.data()) && notAfter(more.data(), text.data() + text.size());
        const size_t offset = inside ? static_cast<size_t>(more.data() - text.data()) : 0;
        try {
            text.reserve(needed);
        } catch (const std::exception&) {
            ReportAllocationFailure();
        }
        if (inside) more = View<Char>(text.data() + offset, more.size());
    }
    const size_t room = text.capacity() - text.size();
    text.append(more.substr(0, room));
    return more.size() <= room;
}

}  // namespace

bool AppendBounded(WideString& text, std::wstring_view more) noexcept {
    return AppendBoundedTo(text, more);
}

bool AppendBounded(ByteString& text, std::string_view more) noexcept {
    return AppendBoundedTo(text, more);
}

}  // namespace vesk
