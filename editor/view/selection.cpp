/*
 * Keeps the selected objects in an unordered map with rising sequence numbers, next to an optional
 * bar range, and works out their order only when asked. A command that changes the selection makes
 * one call of `Changed`, which runs the owner's callback. While an edit runs, `OnObjectDestroyed`
 * drops dying entries and sets their notes aside; `Refresh`, called once the scene is rebuilt,
 * looks up the heads those notes have now. Neither of these two runs the callback.
 */
#include "editor/view/selection.h"

#include <algorithm>
#include <tuple>

#include "score/engrave/objects/notes/note_head_object.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

/// Bar, position and staff; -1 for what the object does not have.
std::tuple<int, float, int> PlaceInScore(const ElementObject& object) {
    // Tuples compare from the left, so position outranks staff: {3, 1.5, 1} sorts before {3, 4.0,
    // 0}.
    if (const Event* event = object.GetEvent()) return {event->MeasureIndex(), event->XPosition(), event->StaffIndex()};
    if (const StaffMeasure* place = object.GetStaffMeasure()) {
        return {place->MeasureIndex(), object.BarPosition(), place->StaffIndex()};
    }
    // `BarsOrBarOfObject` passes this -1 on as the staff, where it equals `BarRange::AllStaves`.
    return {object.BarIndex(), object.BarPosition(), -1};
}

/// Whether the object is something to cut or copy when it is selected alone.
bool IsContentByItself(const ElementObject& object) {
    using enum ObjectKind;
    if (const auto* head = object.As<NoteHeadObject>()) return head->GetEvent() && !head->GetEvent()->IsGrace();
    constexpr std::array dependent{Barline,  Slur,         Tie,           TupletBracket,
                                   Ornament, VoltaBracket, MetronomeMark, BreathMark};
    return std::ranges::find(dependent, object.Kind()) == dependent.end();
}

bool RangeHasContent(const Score& score, const BarRange& bars) {
    const bool empty = score.RangeIsEmpty(bars.ToScoreRange(), Content::EventsOrMarkings);
    if (bars.staff != BarRange::AllStaves && score.StaffCount() > 1) return !empty;
    // Whole bars can be taken out even when they are empty, but not the only one.
    const Measure& first = score.measures.front();
    return score.MeasureCount() > 1 || !empty || !first.tempoChanges.empty() || first.jumpMark != JumpMark::None;
}

}  // namespace

bool BarRange::Contains(const StaffMeasure& staffMeasure) const {
    const int bar = staffMeasure.MeasureIndex();
    return bar >= first && bar <= Last() && (staff == AllStaves || staff == staffMeasure.StaffIndex());
}

Selection::Selection(Score& score, LayoutObject& root, std::function<void()> onChanged)
    : score_(score), root_(root), onChanged_(std::move(onChanged)) {}

std::vector<ElementObject*> Selection::Objects() const {
    // The sequence number settles ties between objects at one place: the one selected first comes
    // first, and the map's own order never shows.
    std::vector<std::tuple<std::tuple<int, float, int>, unsigned, ElementObject*>> sorted;
    for (const auto& [key, entry] : entries_) {
        sorted.emplace_back(PlaceInScore(*entry.object), entry.sequence, entry.object);
    }
    std::ranges::sort(sorted);
    std::vector<ElementObject*> objects;
    for (const auto& [place, sequence, object] : sorted) objects.push_back(object);
    return objects;
}

ElementObject* Selection::SingleObject() const {
    return entries_.size() == 1 ? entries_.begin()->second.object : nullptr;
}

ElementObject* Selection::CurrentObject() const {
    const auto latest = std::ranges::max_element(entries_, {}, [](const auto& pair) { return pair.second.sequence; });
    return latest == entries_.end() ? nullptr : latest->second.object;
}

Note* Selection::CurrentNote() const {
    const auto latest = std::ranges::max_element(entries_, {}, [](const auto& pair) { return pair.second.sequence; });
    return latest == entries_.end() ? nullptr : latest->second.note;
}

Note* Selection::SingleNote() const {
    return entries_.size() == 1 ? entries_.begin()->second.note : nullptr;
}

std::vector<Note*> Selection::CollectSelectedNotes() const {
    return Records<NoteHeadObject>();
}

std::vector<Note*> Selection::CollectNotesInBarRange() const {
    std::vector<Note*> notes;
    if (!bars_) return notes;
    ForEachStaffMeasure(score_, bars_->ToScoreRange(), [&](const StaffMeasure& staffMeasure) {
        ForEachNote(staffMeasure, [&](Note& note) { notes.push_back(&note); });
    });
    return notes;
}

std::vector<Note*> Selection::TargetNotes() const {
    std::vector<Note*> notes = CollectSelectedNotes();
    // Selected objects other than notes do not stand in the way of the bar range.
    return notes.empty() ? CollectNotesInBarRange() : notes;
}

namespace {

/// The event of the first target note, or null; `single` tells whether every target note is of that event.
Event* SoleEvent(const std::vector<Note*>& notes, bool& single) {
    Event* first = notes.empty() ? nullptr : notes.front()->event;
    // True for an empty list too, so a caller that needs an event must also test the returned
    // pointer.
    single = std::ranges::all_of(notes, [first](const Note* note) { return note->event == first; });
    return first;
}

}  // namespace

bool Selection::HasAtMostOneEvent() const {
    bool single = false;
    SoleEvent(TargetNotes(), single);
    return single;
}

bool Selection::HasOneBeamableEvent() const {
    bool single = false;
    const Event* event = SoleEvent(TargetNotes(), single);
    return single && event && event->durationCode >= DurationCode::Eighth &&
           event->durationCode <= DurationCode::SixtyFourth;
}

bool Selection::HasContent() const {
    if (bars_ ? !RangeHasContent(score_, *bars_) : entries_.empty()) return false;
    return !SingleObject() || IsContentByItself(*SingleObject());
}

void Selection::Clear() {
    // During an edit the entries may already be gone while their notes wait here. Clearing these
    // before the early return keeps `Refresh` from selecting them again.
    displacedNotes_.clear();
    if (IsEmpty()) return;
    Reset();
    Changed();
}

void Selection::Select(const std::vector<ElementObject*>& objects) {
    Reset();
    Add(objects);
}

void Selection::SelectNotes(const std::vector<Note*>& notes) {
    Reset();
    for (Note* note : notes) InsertNote(*note);
    Changed();
}

void Selection::SelectSingleNote(Note& note, bool transient) {
    Reset();
    InsertNote(note);
    // The mark lasts until the next `Changed`, whose default argument takes it away.
    Changed(transient);
}

void Selection::Add(const std::vector<ElementObject*>& objects) {
    for (ElementObject* object : objects) Insert(*object);
    Changed();
}

void Selection::Toggle(ElementObject& object) {
    if (entries_.erase(&object) > 0) {
        object.SetState(ObjectState::Normal);
    } else {
        Insert(object);
    }
    Changed();
}

void Selection::SelectBarRange(BarRange range) {
    Reset();
    bars_ = range;
    anchorBar_ = range.first;
    ClampBarRange();
    Changed();
}

std::optional<BarRange> Selection::BarsOrBarOfObject() const {
    const ElementObject* object = SingleObject();
    if (bars_ || !object) return bars_;
    const auto [bar, x, staff] = PlaceInScore(*object);
    if (bar < 0) return std::nullopt;
    return BarRange{bar, 1, staff};
}

void Selection::SelectBarOfObject() {
    if (bars_) return;
    const std::optional<BarRange> bars = BarsOrBarOfObject();
    if (!bars) return;
    bars_ = bars;
    anchorBar_ = bars->first;
    ClampBarRange();
    Changed();
}

void Selection::ExtendBarRange(int bar, int staff) {
    if (!bars_) return SelectBarRange({bar, 1, staff});
    // `Refresh` may have shortened the range without touching `anchorBar_`: an anchor at bar 9
    // becomes 7 when only bars 5 to 7 are left.
    const int anchor = std::clamp(anchorBar_, bars_->first, bars_->Last());
    // With the anchor at 4, bar 2 gives first 2 and count 3, and bar 6 after that gives first 4
    // and count 3. A range that has gone over to all staves stays so, as no real staff number
    // equals -1.
    SelectBarRange(
        {std::min(anchor, bar), std::abs(bar - anchor) + 1, staff == bars_->staff ? staff : BarRange::AllStaves});
    // `SelectBarRange` has just moved the anchor to the first bar. Without this, extending to the
    // left and then to the right would start from the wrong end.
    anchorBar_ = anchor;
}

// Has to run before the object's memory goes, since `Reset` calls `SetState` on each entry that is
// left.
void Selection::OnObjectDestroyed(const LayoutObject& object) {
    const auto found = entries_.find(&object);
    if (found == entries_.end()) return;
    if (found->second.note) displacedNotes_.push_back(found->second.note);
    entries_.erase(found);
}

void Selection::Refresh() {
    // A note that left the score is still alive: the action that took it out holds it.
    for (Note* note : std::exchange(displacedNotes_, {})) {
        // The note gets a fresh sequence number, so it counts as selected later than objects that
        // outlived the edit. One that has no head now is dropped for good, as the list is already
        // emptied.
        if (note->IsInScore()) InsertNote(*note);
    }
    ClampBarRange();
}

void Selection::Insert(ElementObject& object) {
    auto* head = object.As<NoteHeadObject>();
    // An object that is already selected keeps its entry and its old sequence number, so adding it
    // again does not make it the current one.
    entries_.try_emplace(&object, Entry{&object, head ? &head->Element() : nullptr, nextSequence_++});
    object.SetState(ObjectState::Selected);
}

void Selection::InsertNote(Note& note) {
    if (LayoutObject* head = FindObject(root_, note.headLayout)) Insert(*head->AsElement());
}

void Selection::Reset() {
    for (const auto& [key, entry] : std::exchange(entries_, {})) entry.object->SetState(ObjectState::Normal);
    displacedNotes_.clear();
    bars_.reset();
}

void Selection::ClampBarRange() {
    if (!bars_) return;
    // Taken before `first` is raised, so bars outside the score are cut off, not shifted in: first
    // -1 with count 3 becomes first 0 with count 2. In a score of 10 bars, first 8 with count 5
    // keeps count 2.
    const int last = std::min(bars_->Last(), score_.MeasureCount() - 1);
    bars_->first = std::max(bars_->first, 0);
    bars_->count = last - bars_->first + 1;
    if (bars_->count <= 0 || bars_->staff >= score_.StaffCount()) bars_.reset();
}

void Selection::Changed(bool transient) {
    transientSelection_ = transient;
    onChanged_();
}

}  // namespace varnelo
