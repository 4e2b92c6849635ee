#pragma once

#include "vesk/core/strings.h"

namespace vesk {

/// The name under which a setting's enciphered form is stored.
inline WideString ProtectedName(std::wstring_view name) {
    return WideString(L"_").append(name);
}

}  // namespace vesk
