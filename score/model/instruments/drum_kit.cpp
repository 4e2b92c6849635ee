/*
 * Builds the standard drum kit and looks up or replaces entries, which lie in an array indexed by
 * MIDI note. The standard kit is made once from a table and shared as a constant, while `CopyFrom`
 * gives another kit its entries for editing. Lookups by note check the range before they touch the
 * array.
 */
#include "score/model/instruments/drum_kit.h"

#include "score/model/instruments/general_midi.h"

namespace varnelo {

namespace {

bool IsMidiNote(int note) {
    return note >= 0 && note < PitchCount;
}

DrumKit MakeStandardKit() {
    struct Row {
        uint8_t note;
        int position;
        NoteheadGroup notehead;
        bool isDefault;
    };
    using enum NoteheadGroup;
    // Notes may share a position, and at most one of them is its default: at position 1 that is
    // 35, not 36. A note without a row stays undefined.
    static constexpr Row Rows[]{
        {35, 1, Normal, true},      {36, 1, Normal, false},  {37, 5, Cross, false},   {38, 5, Normal, true},
        {40, 5, Normal, false},     {41, 3, Normal, false},  {42, 9, Cross, true},    {43, 3, Normal, true},
        {44, -1, Cross, true},      {45, 6, Normal, true},   {46, 7, Cross, false},   {47, 7, Normal, true},
        {48, 8, Normal, false},     {49, 10, Cross, true},   {50, 8, Normal, false},  {51, 8, Cross, true},
        {52, 11, Cross, false},     {53, 8, Diamond, false}, {54, 6, Diamond, false}, {55, 11, Cross, false},
        {56, 7, TriangleUp, false}, {57, 11, Cross, true},   {59, 6, Cross, false},   {63, 4, Cross, false},
        {64, 2, Cross, false},
    };

    DrumKit kit;
    kit.id = DrumKit::StandardId;
    // Set directly, because `SetName` does nothing once the id is a built-in one.
    kit.name = L"Standaardkaart";
    for (const auto& [note, position, notehead, isDefault] : Rows) {
        kit.SetNoteEntry(note, {note, WideString(DefaultPercussionName(note)), position, notehead, isDefault});
    }
    return kit;
}

}  // namespace

const DrumKit& DefaultDrumKit() {
    // Made at the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const DrumKit kit = MakeStandardKit();
    return kit;
}

const DrumKit* DrumKit::BuiltIn(int id) {
    return id == StandardId ? &DefaultDrumKit() : nullptr;
}

void DrumKit::CopyFrom(const DrumKit& source) {
    entries_ = source.entries_;
    // This id does not count as built-in, so `SetName` works on the copy.
    id = NoId;
    name.clear();
}

void DrumKit::SetName(std::wstring_view text) {
    if (!IsBuiltInId(id) && !text.empty()) name = text.substr(0, MaxShortTextLength);
}

bool DrumKit::Equals(const DrumKit& other) const {
    return name == other.name && entries_ == other.entries_;
}

const DrumKitEntry& DrumKit::GetNoteEntry(int note) const {
    return entries_[IsMidiNote(note) ? note : 0];
}

void DrumKit::SetNoteEntry(int note, DrumKitEntry entry) {
    // The index alone decides where the entry goes; its own `midiNote` is not compared with it.
    if (IsMidiNote(note)) entries_[note] = std::move(entry);
}

std::vector<int> DrumKit::GetPositionEntry(int position) const {
    std::vector<int> notes;
    if (position < LowestStaffPosition || position > HighestStaffPosition) return notes;
    for (int note = 0; note < PitchCount; ++note) {
        if (!entries_[note].name.empty() && entries_[note].position == position) notes.push_back(note);
    }
    return notes;
}

std::optional<int> DrumKit::StaffPosition(int note) const {
    // A name alone is not enough here: `IsDefined` also asks for a `midiNote` in range.
    if (!IsMidiNote(note) || !entries_[note].IsDefined()) return std::nullopt;
    return entries_[note].position;
}

}  // namespace varnelo
