#pragma once

#include "score/model/structure/staff.h"

// How the dialogs call parts and staves.

namespace varnelo {

inline constexpr wchar_t NamelessPart[] = L"(naamloze stem)";

/// By StaffType.
inline constexpr const wchar_t* StaffTypeNames[] = {L"Standaard", L"Tablatuur", L"Percussie", L"Genummerd"};

inline const wchar_t* StaffTypeName(StaffType type) {
    return StaffTypeNames[static_cast<int>(type)];
}

}  // namespace varnelo
