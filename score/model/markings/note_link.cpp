/*
 * Connects two notes by registering the link in the lists of both, with RivalAt letting each class
 * name the link that a new one displaces.
 */
#include "score/model/markings/note_link.h"

#include "score/model/events/note.h"

namespace varnelo {

void NoteLink::Attach(Note& fromNote, Note& toNote) {
    Detach();
    if (NoteLink* rival = RivalAt(fromNote)) rival->Detach();
    from = &fromNote;
    to = &toNote;
    from->links.push_back(this);
    // A link from a note to itself is listed once.
    if (to != from) to->links.push_back(this);
    MarkDirty();
}

void NoteLink::Detach() {
    if (!from) return;
    // Has to precede the reset of the pointers, since MarkDirty reaches the notes through them.
    MarkDirty();
    FreeLayout();
    std::erase(from->links, this);
    std::erase(to->links, this);
    from = to = nullptr;
}

bool NoteLink::IsInScore() const {
    return from && from->IsInScore() && to->IsInScore();
}

void NoteLink::MarkDirty() {
    MarkLayout();
    if (!from) return;
    from->MarkDirty();
    to->MarkDirty();
}

NoteLink* Link::RivalAt(const Note& note) const {
    return note.GetLink();
}

NoteLink* ShiftSlide::RivalAt(const Note& note) const {
    return note.GetShiftSlide();
}

NoteLink* StringArticulationGroup::RivalAt(const Note& note) const {
    return note.GetStringArticulation();
}

void StringArticulationGroup::SetDirection(Placement placement) {
    ChooseDirection(placement);
    MarkDirty();
}

}  // namespace varnelo
