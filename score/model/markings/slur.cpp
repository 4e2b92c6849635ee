/*
 * Keeps a slur and its end events in step, with first and last set and cleared together. Between
 * Release and Restore the leaving event alone lists the slur, so undo can rejoin the other end.
 */
#include "score/model/markings/slur.h"

#include "score/model/events/event.h"

namespace varnelo {

void Slur::Attach(Event& firstEvent, Event& lastEvent) {
    Detach();
    first = &firstEvent;
    last = &lastEvent;
    first->slurs.push_back(this);
    // A slur that begins and ends on one event is listed there once.
    if (last != first) last->slurs.push_back(this);
    MarkDirty();
}

void Slur::Detach() {
    if (!first) return;
    // Comes before the pointers are cleared, since the end events are reached through them.
    MarkDirty();
    FreeLayout();
    for (Event* end : {first, last}) {
        if (!releasedBy_ || releasedBy_ == end) std::erase(end->slurs, this);
    }
    first = last = releasedBy_ = nullptr;
}

bool Slur::IsComplete() const {
    return first && !releasedBy_ && first->IsInScore() && last->IsInScore();
}

bool Slur::IsOnStaffVoice(int staffIndex, int voiceNumber) const {
    return IsComplete() && first->StaffIndex() == staffIndex && first->VoiceIndex() == voiceNumber;
}

bool Slur::Covers(const Event& event) const {
    if (!IsOnStaffVoice(event.StaffIndex(), event.VoiceIndex())) return false;
    // The staff and voice check above also guarantees that both pointers are set.
    return &event == first || (!first->IsAfter(event) && last->IsAfter(event));
}

void Slur::SetDirection(Placement placement) {
    ChooseDirection(placement);
    MarkDirty();
}

void Slur::MarkDirty() {
    MarkLayout();
    if (!first || releasedBy_) return;
    first->MarkDirty();
    last->MarkDirty();
}

void Slur::Release(Event& leaving) {
    // Must run before releasedBy_ is set, because MarkDirty then skips the events.
    MarkDirty();
    FreeLayout();
    if (releasedBy_ || first == last) return;
    std::erase(OtherEnd(leaving).slurs, this);
    releasedBy_ = &leaving;
}

void Slur::Restore(Event& returning) {
    if (releasedBy_ != &returning) return;
    OtherEnd(returning).slurs.push_back(this);
    releasedBy_ = nullptr;
    MarkDirty();
}

void Slur::ReplaceEnd(const Event& oldEnd, Event& newEnd) {
    FreeLayout();
    for (Event** pointer : {&first, &last, &releasedBy_}) {
        if (*pointer == &oldEnd) *pointer = &newEnd;
    }
}

}  // namespace varnelo
