#include "score/engrave/layout/accidentals.h"

#include "score/engrave/layout/note_geometry.h"
#include "score/engrave/layout/voice_placement.h"
#include "score/engrave/scene/curve_geometry.h"
#include "score/engrave/symbols/symbol_metrics.h"

namespace varnelo {
namespace {

/// From the outside in: the highest, the lowest, the highest of the rest, and so on.
std::vector<Note*> InStackingOrder(const Event& event) {
    std::vector<Note*> notes;
    for (Note& note : event.notes) {
        if (ShowsAccidental(note)) notes.push_back(&note);
    }
    bool highest = true;
    for (auto place = notes.begin(); place != notes.end(); ++place, highest = !highest) {
        const auto chosen = highest ? std::ranges::max_element(place, notes.end(), {}, &Note::staffPosition)
                                    : std::ranges::min_element(place, notes.end(), {}, &Note::staffPosition);
        std::rotate(place, chosen, chosen + 1);
    }
    return notes;
}

void StackAccidentals(const Event& event) {
    std::vector<RectF> placed;
    for (Note* note : InStackingOrder(event)) {
        const RectF unshifted = Moved(AccidentalBounds(*note), HeadOffset(*note));
        RectF box = unshifted;
        if (const Note* head = event.notes.Find([&](const Note& other) { return HeadBounds(other).Intersects(box); })) {
            box.Offset(-HeadBounds(*head).Width(), 0);
        }
        for (const RectF& earlier : placed) {
            if (earlier.Intersects(box)) box.Offset(earlier.left - AccidentalGap - box.right, 0);
        }
        placed.push_back(box);
        note->accidentalOffset = (unshifted.left - box.left) / EventScale(event);
    }
}

}  // namespace

std::vector<float> PlaceAccidentals(Event& event) {
    // Which heads are in the way follows from their positions and their stem.
    const bool inScore = event.IsInScore();
    if (inScore && event.GetVoice()->dirty) PlaceVoice(*event.GetVoice());

    std::vector<float> previous;
    for (Note& note : event.notes) previous.push_back(std::exchange(note.accidentalOffset, 0.0f));
    if (!inScore) return previous;
    // Numbered notation draws only one note of a chord.
    if (event.GetStaffType() != StaffType::Numbered) StackAccidentals(event);
    event.GetStaffMeasure()->MarkDirty();
    return previous;
}

}  // namespace varnelo
