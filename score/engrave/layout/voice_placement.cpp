#include "score/engrave/layout/voice_placement.h"

#include "score/engrave/layout/beams.h"
#include "score/engrave/layout/stems.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

/// A rest stays where the user put it, unless that is nowhere near the staff.
void PlaceRest(Note& rest) {
    constexpr int FurthestPosition = 100;
    if (rest.staffPosition < -FurthestPosition || rest.staffPosition > FurthestPosition) {
        rest.staffPosition = MiddleLinePosition;
    }
}

/// The string that the staff would choose or, when another note of the chord has that, the nearest free one below it.
int ChooseStringPosition(const Note& note, const Staff& staff) {
    const Event& event = *note.event;
    const int string = staff.ChooseStringForPitch(note.PlayedPitch(event.OctaveShift())).string;
    if (string < 0 || string >= staff.lines) return 0;
    for (int position = 2 * string; position >= 0; position -= 2) {
        const bool taken = event.notes.Find([&](const Note& other) { return other.string == position; });
        if (!taken && note.FitsStringAt(position)) return position;
    }
    return 2 * string;
}

/// A note keeps its string for as long as that can play it. The others get one from the highest note down.
void PlaceOnStrings(const Event& event, const Staff& staff) {
    std::vector<Note*> unplaced;
    for (Note& note : event.notes) {
        const int string = note.string / 2;
        const bool stays = note.string >= 0 && string < staff.lines && note.FitsStringAt(2 * string);
        note.string = stays ? 2 * string : Note::NoString;
        if (!stays) unplaced.push_back(&note);
    }
    std::ranges::stable_sort(unplaced, std::greater{}, &Note::step);
    for (Note* note : unplaced) note->string = ChooseStringPosition(*note, staff);
}

int StaffPositionOf(const Note& note, const StaffMeasure& staffMeasure) {
    switch (staffMeasure.GetStaffType()) {
        case StaffType::Tablature:
            return note.string;
        case StaffType::Percussion:
            return staffMeasure.staff->GetDrumKit().StaffPosition(note.MidiPitch()).value_or(0);
        case StaffType::Numbered:
            return 0;
        default:
            return StaffPositionOfStep(note.step, staffMeasure.clef);
    }
}

void PlaceNotes(Event& event, const StaffMeasure& staffMeasure) {
    if (event.IsRest()) {
        std::ranges::for_each(event.notes, PlaceRest);
        return;
    }
    if (staffMeasure.GetStaffType() == StaffType::Tablature) PlaceOnStrings(event, *staffMeasure.staff);
    for (Note& note : event.notes) note.staffPosition = StaffPositionOf(note, staffMeasure);
    // Stems run between the first and the last note, and a new string, kit or type of staff may have changed the order.
    event.notes.StableSort([&](const Note& a, const Note& b) { return event.NoteSortsBefore(a, b); });
}

}  // namespace

void PlaceVoice(Voice& voice) {
    ForEachEvent(voice, [&](Event& event) { PlaceNotes(event, *voice.owner); });
    BuildBeams(voice);
    ForEachEvent(voice, [](Event& event) { ComputeStem(event); });
    voice.dirty = false;
}

}  // namespace varnelo
