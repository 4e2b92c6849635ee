#pragma once

#include <string_view>

#include "vesk/core/strings.h"

namespace vesk {

/// Reads the comma-separated field at the cursor and moves the cursor past it and the comma that ends it. A field in
/// double quotes keeps its commas, and two quotes in it stand for one; an unquoted field ends at the next comma and
/// loses its trailing blanks.
WideString ReadCsvField(std::wstring_view& cursor);

}  // namespace vesk
