#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vesk {

inline constexpr float MillimetresPerInch = 25.4f;

/// Scores store these numbers.
enum class PaperId : int32_t {
    Invalid = 0,
    A0 = 1,
    A1 = 2,
    A2 = 3,
    A3 = 4,
    A4 = 5,
    A5 = 6,
    A6 = 7,
    A7 = 8,
    B0 = 9,
    B1 = 10,
    B2 = 11,
    B3 = 12,
    B4 = 13,
    B5 = 14,
    B6 = 15,
    B7 = 16,
    Statement = 17,
    Letter = 18,
    Legal = 19,
    Ledger = 20,
    Tabloid = 21,
    Manual = 22,
    Thermal56 = 23,
    Thermal57 = 24,
    Thermal58 = 25,
    Thermal80 = 26,
};

enum class PaperFamily { None, IsoA, IsoB, UnitedStates, Manual, ThermalRoll };

struct PaperSize {
    PaperId id = PaperId::Invalid;
    double width = 0;  // Millimetres, portrait.
    double height = 0;
    PaperFamily family = PaperFamily::None;
    std::wstring_view key;
    std::wstring_view name;
};

struct PaperPoints {
    int width = 0;
    int height = 0;
};

/// Every size, by ascending id.
std::span<const PaperSize> PaperSizeTable();
/// Those that a chooser offers: the ISO and US sizes.
std::span<const PaperSize> ChoosablePaperSizes();
/// An unknown id gives 0 by 0 and no name.
const PaperSize& GetPaperSize(PaperId id);
/// In whole points, rounded down.
std::optional<PaperPoints> GetPaperSizeInPoints(PaperId id);

}  // namespace vesk
