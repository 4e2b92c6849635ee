/*
 * Holds the fingering data of chord symbols, compares and orders them, and works out from the
 * frets where a barre can lie. Reading goes through Frets(), which limits the array to the strings
 * in use.
 */
#include "score/model/markings/chord_symbol.h"

#include <algorithm>
#include <limits>

#include "score/model/score.h"

namespace varnelo {

namespace {

constexpr std::wstring_view RootLetters = L"CDEFGAB";
constexpr int NoRoot = static_cast<int>(RootLetters.size());

}  // namespace

ChordSymbolData ChordSymbolData::AddEntry() {
    ChordSymbolData entry;
    entry.name = L"Toevoegen";
    entry.displayFlags = ChordDisplay::Name | ChordDisplay::Diagram | ChordDisplay::AddEntry;
    return entry;
}

void ChordSymbolData::SetFrets(std::span<const int8_t> stringFrets) {
    stringCount = static_cast<uint8_t>(std::min(stringFrets.size(), frets.size()));
    // Entries past the new count keep their old values, which is why comparisons use Frets() and
    // not the whole array.
    std::copy_n(stringFrets.begin(), stringCount, frets.begin());
}

std::span<const int8_t> ChordSymbolData::Frets() const {
    return {frets.data(), std::min<size_t>(stringCount, frets.size())};
}

bool ChordSymbolData::HasPlayedString() const {
    return std::ranges::any_of(Frets(), [](int8_t fret) { return fret >= 0; });
}

bool ChordSymbolData::HasBarre(int row) const {
    // The bounds keep the shift within the eight bits of fretFlags; other rows simply have no
    // barre.
    return row >= 0 && row < std::numeric_limits<decltype(fretFlags)>::digits && (fretFlags >> row & 1) != 0;
}

std::optional<ChordSymbolData::FretRange> ChordSymbolData::FindFretRange(int row) const {
    // Starts out inverted, so no match leaves first above last and a single match makes them
    // equal; both give nothing. With baseFret 1, row 0 and frets 1 3 3 2 1 1, the result is 0 to
    // 5.
    FretRange range{MaxStrings, 0};
    for (int string = 0; string < std::ssize(Frets()); ++string) {
        if (frets[string] == baseFret + row) range = {std::min(range.first, string), string};
    }
    if (range.first >= range.last) return std::nullopt;
    return range;
}

// Letters rank from C, so "G" (4) precedes "A" (5), and names without a root letter (7) come last.
bool ChordSymbolData::NameLess(const ChordSymbolData& a, const ChordSymbolData& b) {
    const int rootA = ChordRootIndex(a.name);
    const int rootB = ChordRootIndex(b.name);
    return rootA != rootB ? rootA < rootB : a.name < b.name;
}

bool ChordSymbolData::operator==(const ChordSymbolData& other) const {
    return name == other.name && std::ranges::equal(Frets(), other.Frets()) && baseFret == other.baseFret &&
           fretFlags == other.fretFlags && displayFlags == other.displayFlags;
}

int ChordRootIndex(std::wstring_view name) {
    const size_t index = name.empty() ? RootLetters.npos : RootLetters.find(name.front());
    return index == RootLetters.npos ? NoRoot : static_cast<int>(index);
}

ChordSymbol::ChordSymbol(const Score& score, ChordSymbolData chord)
    : data(std::move(chord)), font(score.chordSymbolFont), color(score.chordSymbolColor) {}

}  // namespace varnelo
