#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "score/model/markings/attached_object.h"
#include "vesk/core/flags.h"

namespace varnelo {

enum class ChordDisplay : uint8_t { None = 0, Name = 1, Diagram = 2, TallBox = 4, AddEntry = 0x80 };
VESK_FLAGS(ChordDisplay);

/// A chord's name and its fingering grid.
struct ChordSymbolData {
    static constexpr size_t MaxNameLength = 31;
    static constexpr int MaxStrings = 12;
    static constexpr int8_t NotPlayed = -1;
    static constexpr int32_t NoPreset = -1;

    /// The strings at both ends of a barre.
    struct FretRange {
        int first = 0;
        int last = 0;
    };

    ChordSymbolData() { frets.fill(NotPlayed); }
    /// The entry of the chord palette that adds a chord.
    static ChordSymbolData AddEntry();

    /// Both keep as much as fits.
    void SetName(std::wstring_view text) { name = text.substr(0, MaxNameLength); }
    void SetFrets(std::span<const int8_t> stringFrets);
    /// The frets of the strings in use.
    std::span<const int8_t> Frets() const;

    bool HasPlayedString() const;
    bool HasBarre(int row) const;
    /// Nothing unless at least two strings are stopped on that row of the grid.
    std::optional<FretRange> FindFretRange(int row) const;

    /// By root from C to B, then by the rest of the name.
    static bool NameLess(const ChordSymbolData& a, const ChordSymbolData& b);
    /// The preset id is not compared.
    bool operator==(const ChordSymbolData& other) const;

    WideString name;
    /// Absolute fret numbers; 0 is an open string.
    std::array<int8_t, MaxStrings> frets;
    uint8_t stringCount = 6;
    /// The fret of the grid's first row.
    uint8_t baseFret = 1;
    /// Bit n: a barre on row n.
    uint8_t fretFlags = 0;
    ChordDisplay displayFlags = ChordDisplay::None;
    int32_t presetId = NoPreset;
};

/// 0 to 6 for a name that starts with C to B, else 7.
int ChordRootIndex(std::wstring_view name);

class ChordSymbol : public AttachedObject {
public:
    ChordSymbol() = default;
    /// In the score's style for new chord symbols.
    ChordSymbol(const Score& score, ChordSymbolData chord);

    ChordSymbolData data;
    FontSpec font = DefaultTextFont(0.4f);  ///< Sized in staff units.
    Color color;
};

}  // namespace varnelo
