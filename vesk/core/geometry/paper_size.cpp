#include "vesk/core/paper_size.h"

#include <algorithm>

namespace vesk {
namespace {

using enum PaperId;
using Family = PaperFamily;

constexpr double RollLength = 5000;  // A roll counts as one very long page.

constexpr PaperSize Sizes[] = {
    {A0, 841, 1189, Family::IsoA, L"a0", L"A0"},
    {A1, 594, 841, Family::IsoA, L"a1", L"A1"},
    {A2, 420, 594, Family::IsoA, L"a2", L"A2"},
    {A3, 297, 420, Family::IsoA, L"a3", L"A3"},
    {A4, 210, 297, Family::IsoA, L"a4", L"A4"},
    {A5, 148, 210, Family::IsoA, L"a5", L"A5"},
    {A6, 105, 148, Family::IsoA, L"a6", L"A6"},
    {A7, 74, 105, Family::IsoA, L"a7", L"A7"},
    {B0, 1000, 1414, Family::IsoB, L"b0", L"B0"},
    {B1, 707, 1000, Family::IsoB, L"b1", L"B1"},
    {B2, 500, 707, Family::IsoB, L"b2", L"B2"},
    {B3, 353, 500, Family::IsoB, L"b3", L"B3"},
    {B4, 250, 353, Family::IsoB, L"b4", L"B4"},
    {B5, 176, 250, Family::IsoB, L"b5", L"B5"},
    {B6, 125, 176, Family::IsoB, L"b6", L"B6"},
    {B7, 88, 125, Family::IsoB, L"b7", L"B7"},
    {Statement, 140, 216, Family::UnitedStates, L"usstatement", L"Verklaring"},
    {Letter, 216, 279, Family::UnitedStates, L"usletter", L"Brief"},
    {Legal, 216, 356, Family::UnitedStates, L"uslegal", L"Legaal"},
    {Ledger, 279, 432, Family::UnitedStates, L"usledger", L"Kasboek"},
    {Tabloid, 279, 432, Family::UnitedStates, L"ustabloid", L"Tabloid"},
    {Manual, 127.54, 178.54, Family::Manual, L"orvikmanual", L"Handleiding"},
    {Thermal56, 56, RollLength, Family::ThermalRoll, L"thermal56", L"Thermisch papier - 56mm"},
    {Thermal57, 57, RollLength, Family::ThermalRoll, L"thermal57", L"Thermisch papier - 57mm"},
    {Thermal58, 58, RollLength, Family::ThermalRoll, L"thermal58", L"Thermisch papier - 58mm"},
    {Thermal80, 80, RollLength, Family::ThermalRoll, L"thermal80", L"Thermisch papier - 80mm"},
};

constexpr PaperSize Unknown{Invalid, 0, 0, Family::None, L"invalid", L""};

}  // namespace

std::span<const PaperSize> PaperSizeTable() {
    return Sizes;
}

std::span<const PaperSize> ChoosablePaperSizes() {
    return {Sizes, &GetPaperSize(Manual)};
}

const PaperSize& GetPaperSize(PaperId id) {
    const auto found = std::ranges::find(Sizes, id, &PaperSize::id);
    return found == std::end(Sizes) ? Unknown : *found;
}

std::optional<PaperPoints> GetPaperSizeInPoints(PaperId id) {
    constexpr double PointsPerMillimetre = 72 / 25.4;
    const PaperSize& size = GetPaperSize(id);
    if (size.id == Invalid) {
        return std::nullopt;
    }
    return PaperPoints{static_cast<int>(size.width * PointsPerMillimetre),
                       static_cast<int>(size.height * PointsPerMillimetre)};
}

}  // namespace vesk
