/*
 * Keeps a list of the events that are sounding, each at most once, and tells the owner of the note
 * heads when an event starts or stops.
 */
#include "editor/view/playback_display.h"

#include "editor/view/handles/staff_points.h"
#include "editor/view/score_editor_view.h"

namespace varnelo {

void PlaybackDisplay::SetSounding(Event& event, bool sounding) {
    std::erase(sounding_, &event);
    if (sounding) sounding_.push_back(&event);
    for (const Note& note : event.notes) {
        if (LayoutObject* head = FindObject(*view_.SceneRoot(), note.headLayout)) head->NotifyOwner();
    }
}

// SetSounding erases the event it is given, so each pass shortens the list until the loop ends.
void PlaybackDisplay::Clear() {
    while (!sounding_.empty()) SetSounding(*sounding_.back(), false);
}

void PlaybackDisplay::ScrollNoteIntoView(int bar) {
    const Score& score = view_.GetScore();
    const Measure* measure = score.GetMeasure(bar);
    if (measure && measure->IsLaidOut()) view_.ScrollIntoView(BarRect(*measure).Inflated(0, score.staffSize));
}

}  // namespace varnelo
