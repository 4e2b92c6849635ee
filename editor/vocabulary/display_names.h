#pragma once

#include <iterator>

#include "score/model/score.h"

// The names that menus, palettes, radial menus and dialogs show for values of the model, each spelled once.

namespace varnelo {

/// By `Key`: the major key and the minor key with the same signature.
inline constexpr const wchar_t* KeyNames[KeyCount]{
    L"C Majeur/A Mineur",   L"G Majeur/E Mineur",   L"D Majeur/B Mineur",   L"A Majeur/F# Mineur",
    L"E Majeur/C# Mineur",  L"B Majeur/G# Mineur",  L"F# Majeur/D# Mineur", L"C# Majeur/A# Mineur",
    L"F Majeur/D Mineur",   L"Bb Majeur/G Mineur",  L"Eb Majeur/C Mineur",  L"Ab Majeur/F Mineur",
    L"Db Majeur/Bb Mineur", L"Gb Majeur/Eb Mineur", L"Cb Majeur/Ab Mineur"};

/// Empty for a value that is no key.
constexpr const wchar_t* KeyName(Key key) {
    const auto index = static_cast<size_t>(key);
    return index < std::size(KeyNames) ? KeyNames[index] : L"";
}

/// By `JumpMark`.
inline constexpr const wchar_t* JumpMarkNames[]{L"Geen",
                                                L"Coda",
                                                L"Segno",
                                                L"Dal Segno",
                                                L"Da Capo",
                                                L"Dal Segno al Coda",
                                                L"Da Capo al Coda",
                                                L"Fine",
                                                L"Dal Segno al Fine",
                                                L"Da Capo al Fine",
                                                L"Naar Coda"};
static_assert(std::size(JumpMarkNames) == static_cast<size_t>(JumpMark::ToCoda) + 1);

constexpr const wchar_t* JumpMarkName(JumpMark mark) {
    return JumpMarkNames[static_cast<size_t>(mark)];
}

/// The order in which menus list the jump marks: the signs, then the jumps to the beginning, then those to the sign.
inline constexpr JumpMark JumpMarksInMenuOrder[]{JumpMark::None,           JumpMark::Coda,          JumpMark::Segno,
                                                 JumpMark::Fine,           JumpMark::ToCoda,        JumpMark::DaCapo,
                                                 JumpMark::DaCapoAlCoda,   JumpMark::DaCapoAlFine,  JumpMark::DalSegno,
                                                 JumpMark::DalSegnoAlCoda, JumpMark::DalSegnoAlFine};
static_assert(std::size(JumpMarksInMenuOrder) == std::size(JumpMarkNames));

/// By `OctaveLineType`.
inline constexpr const wchar_t* OctaveLineNames[]{L"8va (Één octaaf hoger)", L"8vb (Één octaaf lager)",
                                                  L"15ma (Twee octaven hoger)", L"15mb (Twee octaven lager)"};
static_assert(std::size(OctaveLineNames) == static_cast<size_t>(OctaveLineType::TwoOctavesDown) + 1);

constexpr const wchar_t* OctaveLineName(OctaveLineType type) {
    return OctaveLineNames[static_cast<size_t>(type)];
}

/// A rest that stands for several empty bars.
inline constexpr wchar_t MultiBarRestName[] = L"Multi-maat Rust";

}  // namespace varnelo
