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

void PlaceOnString(Note& note, const Staff& staff, int octaveShift) {
    const int preferred = note.string < 0 ? Note::NoString : note.string / 2;
    const int string = staff.ChooseStringForPitch(note.PlayedPitch(octaveShift), preferred).string;
    note.string = string >= 0 && string < staff.lines ? 2 * string : 0;
    note.staffPosition = note.string;
}

void PlaceNotes(Event& event, const StaffMeasure& staffMeasure) {
    if (event.IsRest()) {
        std::ranges::for_each(event.notes, PlaceRest);
        return;
    }
    const Staff& staff = *staffMeasure.staff;
    const int octaveShift = staff.type == StaffType::Tablature ? event.OctaveShift() : 0;
    for (Note& note : event.notes) {
        switch (staff.type) {
            case StaffType::Tablature:
                PlaceOnString(note, staff, octaveShift);
                break;
            case StaffType::Percussion:
                note.staffPosition = staff.GetDrumKit().StaffPosition(note.MidiPitch()).value_or(0);
                break;
            case StaffType::Numbered:
                note.staffPosition = 0;
                break;
            default:
                note.staffPosition = StaffPositionOfStep(note.step, staffMeasure.clef);
        }
    }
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
