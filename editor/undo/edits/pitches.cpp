/*
 * Turns staff positions into steps or drum notes, and notes into heard pitches, without changing
 * the score.
 */
#include "editor/undo/edits/pitches.h"

#include <algorithm>
#include "editor/undo/edits/note_edit.h"

namespace varnelo {

int StepAtPosition(const StaffMeasure& staffMeasure, int staffPosition) {
    if (staffMeasure.GetStaffType() != StaffType::Numbered) {
        return ClampStep(StepOfStaffPosition(staffPosition, staffMeasure.clef));
    }
    // Degree 1 is the tonic, and each sharp of the key puts that a fifth higher.
    constexpr int StepsInFifth = 4;
    // Adding an octave of steps before multiplying keeps the remainder from going negative: two
    // flats give (-2 + 7) * 4 % 7 = 6, the B above middle C. The position plays no part here.
    return MiddleCStep + (KeyFifths(staffMeasure.key) + StepsPerOctave) * StepsInFifth % StepsPerOctave;
}

std::optional<int> DefaultDrumAt(const Staff& staff, int staffPosition) {
    const DrumKit& kit = staff.GetDrumKit();
    const std::vector<int> notes = kit.GetPositionEntry(staffPosition);
    if (notes.empty()) return std::nullopt;
    const auto chosen = std::ranges::find_if(notes, [&](int note) { return kit.GetNoteEntry(note).isDefault; });
    return chosen == notes.end() ? notes.front() : *chosen;
}

int HeardPitch(const Note& note) {
    if (note.event->GetStaffType() == StaffType::Percussion) return note.MidiPitch();
    return DiatonicToMidi(note.step, note.event->OctaveShift(), SoundingAccidental(note));
}

}  // namespace varnelo
