#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "score/model/theory/clef.h"
#include "score/model/theory/pitch.h"

namespace varnelo {

enum class NoteheadGroup : int32_t {
    Normal = 0,
    Cross = 1,
    Diamond = 2,
    TriangleUp = 3,
    TriangleDown = 4,
    Plus = 5,
    Circled = 6,
    ForwardSlashed = 7,
    BackSlashed = 8,
    None = 9
};

/// One instrument of a kit. An entry without a name is free.
struct DrumKitEntry {
    static constexpr uint8_t NoMidiNote = 255;

    uint8_t midiNote = NoMidiNote;
    WideString name;
    int position = 0;
    NoteheadGroup notehead = NoteheadGroup::Normal;
    /// The instrument that a click on its staff position enters.
    bool isDefault = false;

    bool IsDefined() const { return !name.empty() && midiNote < PitchCount; }
    bool operator==(const DrumKitEntry&) const = default;
};

/// Gives the MIDI notes of a percussion staff their names, positions and noteheads.
class DrumKit {
public:
    static constexpr int NoId = -1;
    static constexpr int StandardId = 0;
    /// Lower ids are reserved for built-in kits.
    static constexpr int FirstCustomId = 256;
    /// The highest id that a score file keeps.
    static constexpr int LastCustomId = 1'000'000'000;

    static bool IsBuiltInId(int id) { return id >= 0 && id < FirstCustomId; }
    /// Null when there is no such kit.
    static const DrumKit* BuiltIn(int id);

    /// Takes over the entries; the kit is left without id and name.
    void CopyFrom(const DrumKit& source);
    /// Ignored for a built-in kit and for an empty text.
    void SetName(std::wstring_view text);
    /// The same name and entries; the id is not compared.
    bool Equals(const DrumKit& other) const;

    /// A note out of range gives entry 0.
    const DrumKitEntry& GetNoteEntry(int note) const;
    /// A note out of range is ignored.
    void SetNoteEntry(int note, DrumKitEntry entry);
    /// The notes of the named entries at a staff position, ascending.
    std::vector<int> GetPositionEntry(int position) const;
    /// Nothing when the kit does not define the note.
    std::optional<int> StaffPosition(int note) const;

    int id = NoId;
    WideString name;

private:
    std::array<DrumKitEntry, PitchCount> entries_;
};

const DrumKit& DefaultDrumKit();

}  // namespace varnelo
