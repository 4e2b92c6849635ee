/*
 * Answers where a bar stands and what it holds, and changes its stored values while keeping layout
 * state in step. Neighbours are found through the score by index, so a bar that is out of the
 * score has no next one and cannot join endings. Setters write the value and then mark the bar,
 * and through it the score, as dirty; those that alter how the bar is drawn also mark its layout
 * lists. Endings are the exception to local edits: setting one rewrites the facing flags of the
 * bars on both sides.
 */
#include "score/model/structure/measure.h"

#include <algorithm>

#include "score/model/traversal.h"

namespace varnelo {

namespace {

// A layout list added to the class must be added here too, or neither `InvalidateLayout` nor
// `FreeLayoutLists` reaches it.
auto LayoutListsOf(Measure& measure) {
    return std::array{&measure.barlineLayout,       &measure.startBarlineLayout, &measure.jumpMarkLayout,
                      &measure.timeSignatureLayout, &measure.tempoMarkLayout,    &measure.multiMeasureRestLayout,
                      &measure.breakLayout,         &measure.barNumberLayout,    &measure.layout};
}

/// Opens or closes the side of a neighbour's ending that faces a measure. Answers whether the two are one ending.
bool JoinEndings(Measure* neighbour, EndingFlags facingSide, VoltaPasses passes) {
    // Two bars without any ending also compare as equal, which is harmless because `SetEnding`
    // then stores no flags.
    if (!neighbour) return false;
    const VoltaPasses theirs = neighbour->GetEndingPasses();
    if (theirs == passes) {
        neighbour->endingFlags = neighbour->endingFlags & ~facingSide;
    } else if (theirs != VoltaPasses{}) {
        neighbour->endingFlags = neighbour->endingFlags | facingSide;
    }
    return theirs == passes;
}

EndingFlags FlagIf(bool condition, EndingFlags flag) {
    return condition ? flag : EndingFlags::None;
}

}  // namespace

Measure* Measure::Next() const {
    return IsInScore() ? score->GetMeasure(index + 1) : nullptr;
}

Measure* Measure::Previous() const {
    return score->GetMeasure(index - 1);
}

Page* Measure::GetPage() const {
    return system ? system->page : nullptr;
}

bool Measure::IsFirstOnSystem() const {
    return system && IsInScore() && system->firstMeasure == index;
}

// Without a next bar the answer is yes, also for a measure that is out of the score, so callers
// check `system` first.
bool Measure::IsLastOnSystem() const {
    const Measure* next = Next();
    return !next || next->system != system;
}

bool Measure::HasEvents() const {
    return std::ranges::any_of(staffMeasures, &StaffMeasure::HasEvents);
}

bool Measure::HasFullVoice() const {
    return std::ranges::any_of(staffMeasures, &StaffMeasure::HasFullVoice);
}

// True when there are no staves at all.
bool Measure::AllStavesHaveKey(Key key) const {
    return std::ranges::all_of(staffMeasures, [&](const StaffMeasure& staffMeasure) {
        return staffMeasure.key == key || staffMeasure.GetStaffType() == StaffType::Percussion;
    });
}

float Measure::ShortestTicks() const {
    // Starting from the beat caps the result, and gives a bar without chords a usable length.
    auto shortest = static_cast<float>(timeSignature.BeatTicks());
    ForEachChord(*this, [&](const Chord& chord) { shortest = std::min(shortest, chord.TicksWithTuplets()); });
    return shortest;
}

float Measure::LongestVoiceTicks() const {
    auto longest = static_cast<float>(score->autoFormat ? timeSignature.MeasureTicks() : 0);
    ForEachVoice(*this, [&](const Voice& voice) { longest = std::max(longest, voice.TotalTicks()); });
    return longest;
}

void Measure::SetTimeSignature(const TimeSignature& signature) {
    Set(&Measure::timeSignature, signature);
    // Voices keep dirty flags of their own, which `Set` does not reach.
    for (StaffMeasure& staffMeasure : staffMeasures) staffMeasure.MarkAllVoicesDirty();
}

void Measure::SetMultiMeasureLength(int length) {
    Set(&Measure::multiMeasureLength, length);
    if (IsInScore()) score->RenumberBars(index);
}

void Measure::SetTempoMark(const TempoMark& mark) {
    static_cast<TempoMark&>(*this) = mark;
    if (tempoText.size() > MaxShortTextLength) tempoText.resize(MaxShortTextLength);
    // Index 0 is the score's first bar; a measure outside the score has -1 and leaves the score's
    // tempo alone.
    if (index == 0) score->tempo = tempo;
    InvalidateLayout();
}

void Measure::InheritTempo() {
    if (hasTempoMark) return;
    const Measure* source = Previous();
    while (source && !source->hasTempoMark) source = source->Previous();
    // The whole mark is copied, text and display flags included. Clearing `hasTempoMark`
    // afterwards keeps this bar a mere repeat, so later searches walk past it to the real source.
    if (source) {
        static_cast<TempoMark&>(*this) = *source;
        hasTempoMark = false;
    } else {
        tempo = score->tempo;
    }
}

// If the previous bar has the same passes and the next has others, the previous loses `Ends`, the
// next gains `Starts`, and this bar gets `Present` and `Ends`.
void Measure::SetEnding(VoltaPasses passes, bool openEnd) {
    endingPasses = passes;
    MarkDirty();
    // Out of the score there are no neighbours to join, so the flags stay as they were.
    if (!IsInScore()) return;
    const bool continuesPrevious = JoinEndings(Previous(), EndingFlags::Ends, passes);
    const bool continuesInNext = JoinEndings(Next(), EndingFlags::Starts, passes);
    const EndingFlags flags = EndingFlags::Present | FlagIf(openEnd, EndingFlags::OpenEnd) |
                              FlagIf(!continuesPrevious, EndingFlags::Starts) |
                              FlagIf(!continuesInNext, EndingFlags::Ends);
    endingFlags = FlagIf(passes != VoltaPasses{}, flags);
}

// A span sets `OpenEnd` on every bar it covers, but `Starts` and `Ends` just on its outer bars; a
// bar in the middle has neither.
EndingFlags Measure::GetEndingFlags() const {
    const MeasureSpan* span = score->FindMeasureSpan(*this);
    if (!span) return endingFlags;
    return EndingFlags::Present | FlagIf(span->first == this, EndingFlags::Starts) |
           FlagIf(span->last == this, EndingFlags::Ends) | FlagIf(span->openEnd, EndingFlags::OpenEnd);
}

VoltaPasses Measure::GetEndingPasses() const {
    const MeasureSpan* span = score->FindMeasureSpan(*this);
    return span ? span->passes : endingPasses;
}

void Measure::CopyBarSettingsFrom(const Measure& source) {
    SetEnding(source.endingPasses, HasFlag(source.GetEndingFlags(), EndingFlags::OpenEnd));
    tempo = source.tempo;
    barlineStyle = source.barlineStyle;
    // Comes last because it invalidates the layout, which also covers the tempo and bar line
    // written directly above.
    SetTimeSignature(source.timeSignature);
}

void Measure::CopySettingsFrom(const Measure& source) {
    CopyBarSettingsFrom(source);
    // Staves that the other measure lacks keep their own clef and key.
    for (int staff = 0; staff < std::min(staffMeasures.Count(), source.staffMeasures.Count()); ++staff) {
        staffMeasures[staff].SetClef(source.staffMeasures[staff].clef, false);
        staffMeasures[staff].SetKey(source.staffMeasures[staff].key);
    }
}

void Measure::MoveTextsFrom(Measure& source) {
    for (int staff = 0; staff < std::min(staffMeasures.Count(), source.staffMeasures.Count()); ++staff) {
        staffMeasures[staff].MoveObjectsFrom<StaffText>(source.staffMeasures[staff]);
    }
}

TempoChange& Measure::AttachTempoChange(std::unique_ptr<TempoChange> change, int listIndex) {
    change->measure = this;
    change->owner = staffMeasures.First();
    change->MarkDirty();
    // May widen the bar, but just when it is the last on its system.
    FitAttachment(change->XPosition());
    return tempoChanges.Insert(listIndex, std::move(change));
}

// Hands ownership back to the caller. A change that belongs to another measure is left untouched
// and null is returned.
std::unique_ptr<TempoChange> Measure::DetachTempoChange(TempoChange& change) {
    if (change.measure != this) return nullptr;
    change.MarkDirty();
    change.layout.Free();
    change.measure = nullptr;
    change.owner = nullptr;
    return tempoChanges.Take(change);
}

void Measure::MarkDirty() {
    dirty = true;
    if (IsInScore()) score->MarkDirty();
}

void Measure::InvalidateLayout() {
    for (const LayoutObjectList* list : LayoutListsOf(*this)) list->MarkAll();
    MarkDirty();
}

// Tempo changes carry layouts of their own, outside the measure's lists, so they are freed
// separately.
void Measure::FreeLayoutLists() {
    for (TempoChange& change : tempoChanges) change.layout.Free();
    for (LayoutObjectList* list : LayoutListsOf(*this)) list->Free();
}

}  // namespace varnelo
