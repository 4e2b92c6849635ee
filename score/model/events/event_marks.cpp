/*
 * Puts signs on an event, changes them and takes them off again. Breath mark, arpeggio and tremolo
 * are set by kind through SetKind, which turns to Replace when the slot is empty; the Attach
 * methods and DetachSlide pass whole objects through Replace and give back what the slot held.
 * Articulations live in a list and are looked up by kind. A changed sign also marks its event
 * dirty, so that callers need not.
 */
#include "score/model/events/event_marks.h"

#include <utility>

#include "score/model/events/event.h"

namespace varnelo {

namespace {

// The previous mark goes to the caller, who then owns it; a null mark just empties the slot. The
// old layout is freed while the slot still holds the mark.
template <class Mark>
std::unique_ptr<Mark> Replace(Event& event, std::unique_ptr<Mark>& slot, std::unique_ptr<Mark> mark) {
    if (slot) slot->layout.Free();
    if (mark) mark->event = &event;
    event.MarkDirty();
    return std::exchange(slot, std::move(mark));
}

template <class Kind>
void SetKind(Event& event, std::unique_ptr<EventMarkOf<Kind>>& slot, Kind kind) {
    // An empty slot counts as None, so setting None there creates nothing, and repeating the
    // present kind keeps the layout. Setting None on a filled slot keeps the object, and with it
    // the user's offsets.
    if (kind == (slot ? slot->kind : Kind::None)) return;
    if (!slot) Replace(event, slot, std::make_unique<EventMarkOf<Kind>>(kind));
    slot->kind = kind;
    slot->layout.Free();
    event.MarkDirty();
}

}  // namespace

void EventMark::SetOffset(float x, float y) {
    offsetX = x;
    offsetY = y;
    layout.MarkAll();
    if (event) event->MarkDirty();
}

int TremoloStrokeCount(TremoloKind kind) {
    using enum TremoloKind;
    switch (kind) {
        case Eighth:
        case TwoNoteEighth:
        case BuzzRoll:
            return 1;
        case Sixteenth:
        case TwoNoteSixteenth:
            return 2;
        case ThirtySecond:
        case TwoNoteThirtySecond:
            return 3;
        case SixtyFourth:
        case TwoNoteSixtyFourth:
            return 4;
        default:
            return 0;
    }
}

Articulation* Event::FindArticulation(ArticulationKind kind) const {
    return articulations.Find([&](const Articulation& articulation) { return articulation.kind == kind; });
}

void Event::AddArticulationKind(ArticulationKind kind) {
    // Both 0 and 13, one past DownBow, are ignored, and so is a kind the event already has.
    const bool known = kind > ArticulationKind::None && kind <= ArticulationKind::DownBow;
    if (known && !FindArticulation(kind)) AddArticulation(std::make_unique<Articulation>(kind));
}

Articulation& Event::AddArticulation(std::unique_ptr<Articulation> articulation, int index) {
    articulation->event = this;
    MarkDirty();
    return articulations.Insert(index, std::move(articulation));
}

std::unique_ptr<Articulation> Event::RemoveArticulation(Articulation& articulation) {
    articulation.layout.Free();
    MarkDirty();
    return articulations.Take(articulation);
}

void Event::SetBreathMark(BreathMarkKind kind) {
    SetKind(*this, breathMark, kind);
}

void Event::SetArpeggio(ArpeggioKind kind) {
    SetKind(*this, arpeggio, kind);
}

void Event::SetTremolo(TremoloKind kind) {
    // A tremolo of its own takes the event out of a pair.
    if (Tremolo* incoming = IncomingTremolo(); incoming && kind != TremoloKind::None) incoming->layout.Free();
    SetKind(*this, tremolo, kind);
}

void Event::SetSlide(SlideKind kind, SlideStyle style) {
    if (FindSlide(kind, style)) return;
    Slide* slide = (IsSlideIn(kind) ? slideIn : slideOut).get();
    if (!slide) {
        AttachSlide(std::make_unique<Slide>(kind, style));
        return;
    }
    // Changing the slide in place keeps its offsets. It cannot end up on the wrong side, because
    // the slot was picked by the new kind.
    slide->kind = kind;
    slide->style = style;
    slide->layout.MarkAll();
    MarkDirty();
}

std::unique_ptr<BreathMark> Event::AttachBreathMark(std::unique_ptr<BreathMark> mark) {
    return Replace(*this, breathMark, std::move(mark));
}

std::unique_ptr<Arpeggio> Event::AttachArpeggio(std::unique_ptr<Arpeggio> mark) {
    return Replace(*this, arpeggio, std::move(mark));
}

std::unique_ptr<Slide> Event::AttachSlide(std::unique_ptr<Slide> slide) {
    std::unique_ptr<Slide>& slot = IsSlideIn(slide->kind) ? slideIn : slideOut;
    return Replace(*this, slot, std::move(slide));
}

std::unique_ptr<Slide> Event::DetachSlide(Slide& slide) {
    std::unique_ptr<Slide>& slot = slideIn.get() == &slide ? slideIn : slideOut;
    // A slide that sits in neither slot gives null and leaves the event untouched. Slide is
    // spelled out because the template argument cannot be deduced from nullptr.
    return slot.get() == &slide ? Replace<Slide>(*this, slot, nullptr) : nullptr;
}

Slide* Event::FindSlide(SlideKind kind, SlideStyle style) const {
    Slide* slide = (IsSlideIn(kind) ? slideIn : slideOut).get();
    return slide && slide->kind == kind && slide->style == style ? slide : nullptr;
}

}  // namespace varnelo
