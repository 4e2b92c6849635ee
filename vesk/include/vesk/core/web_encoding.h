#pragma once

#include <map>

#include "vesk/core/flags.h"
#include "vesk/core/strings.h"

namespace vesk {

enum class Base64Options : uint32_t { None = 0, NoPadding = 1, NoLineBreaks = 2 };
VESK_FLAGS(Base64Options);

/// Unless told otherwise, with CR LF after every full line of 76 characters.
ByteString Base64EncodeLines(ByteSpan bytes, Base64Options options = Base64Options::None);
/// Passes over blanks; padding is optional. Nothing when another character is not of the alphabet.
std::optional<ByteBuffer> Base64Decode(std::string_view text);

/// "%41" becomes "A"; a character after '%' that is no hexadecimal digit counts as 0, and an escape cut short by the
/// end of the text ends it.
ByteString PercentDecoded(std::string_view text);
/// As in a form: '+' is a space, escapes spell UTF-8, and a zero byte is dropped.
WideString PercentDecodeToWide(std::string_view text);

/// The fields of a form; a name may occur several times.
using FormFields = std::multimap<WideString, WideString, std::less<>>;

/// Reads "name=value&..." with "+" for a space and percent escapes of UTF-8.
FormFields ParseFormQuery(std::string_view query);
FormFields ParseFormQuery(std::wstring_view query);
/// The first value of that name.
WideString GetValueOr(const FormFields& fields, std::wstring_view name, std::wstring_view fallback = {});

}  // namespace vesk
