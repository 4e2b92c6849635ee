/*
 * Changes the shape of a score by inserting, moving and removing parts, staves, measures and
 * custom drum kits, and looks them up by index or id. A staff runs like a column through the
 * score, so a change to it touches the staff list, the part's own list, one staff-measure per
 * measure and one entry per pooled system, and ends in OnStavesRearranged. Removing a staff or a
 * run of measures yields a record of what came out and which links were cut. The matching
 * insertion puts the objects back first and reattaches the links afterwards.
 */
#include "score/model/score.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "score/model/traversal.h"

namespace varnelo {

namespace {

/// Call once the scope is out of the score.
template <class Scope>
void CutLinksIntoScore(const Scope& removed, std::vector<DetachedNoteLink>& cut) {
    // A link with both ends inside the removed scope stays whole and travels with it; only links
    // that still reach into the score are cut. The loop runs over a copy of the list, so detaching
    // may change the note's own list.
    ForEachNote(removed, [&](const Note& note) {
        for (NoteLink* link : std::vector(note.links)) {
            if (!link->from->IsInScore() && !link->to->IsInScore()) continue;
            cut.push_back({link, link->from, link->to});
            link->Detach();
        }
    });
}

/// Shrinks the volta brackets that start or end in a run of measures. Answers the changes that undo this.
std::vector<SpanChange> WithdrawSpans(const Score& score, int first, int last) {
    // Compares indices, so this has to run while the measures are still numbered and in the score.
    const auto inRun = [&](const Measure* measure) { return measure->index >= first && measure->index <= last; };
    std::vector<SpanChange> changes;
    for (MeasureSpan& span : score.measureSpans) {
        // A bracket that starts before the run and ends after it needs no change, because both its
        // ends survive.
        if (!span.IsPlaced() || (!inRun(span.first) && !inRun(span.last))) continue;
        // A bracket wholly inside the run keeps this change without ends. Otherwise just one of
        // the next two lines applies: for a bracket over measures 2 to 6, removing 5 to 8 leaves 2
        // to 4, and removing 0 to 3 leaves 4 to 6.
        SpanChange change{&span};
        if (!inRun(span.first)) change = {&span, span.first, score.GetMeasure(first - 1)};
        if (!inRun(span.last)) change = {&span, score.GetMeasure(last + 1), span.last};
        change.Exchange();
        changes.push_back(change);
    }
    return changes;
}

/// Gives the measure exactly one staff-measure for each staff.
void MatchStaves(Measure& measure, const OwnedList<Staff>& staves) {
    // Staff-measures are matched to staves by position alone: surplus ones at the end are
    // discarded and missing ones are appended blank. Three staff-measures going into a score of
    // two staves lose the third.
    OwnedList<StaffMeasure>& staffMeasures = measure.staffMeasures;
    while (staffMeasures.Count() > staves.Count()) staffMeasures.TakeAt(staves.Count());
    while (staffMeasures.Count() < staves.Count()) staffMeasures.Emplace(&measure, nullptr);
    for (Staff& staff : staves) staffMeasures[staff.index].staff = &staff;
}

// Has to be repeated whenever another staff may have become the first one.
void HangTempoChangesOnFirstStaff(const Measure& measure) {
    for (TempoChange& change : measure.tempoChanges) change.owner = measure.staffMeasures.First();
}

// Turns a place among the parts into a place among the staves, since the staves of a part lie
// together and in part order.
int StavesOfParts(OwnedList<ScorePart>::Range parts) {
    int count = 0;
    for (const ScorePart& part : parts) count += part.StaffCount();
    return count;
}

// Answers the size of the list when the staff is not in it.
int IndexIn(const std::vector<Staff*>& staves, const Staff& staff) {
    return static_cast<int>(std::ranges::find(staves, &staff) - staves.begin());
}

// Only the upper end is limited, so the position must not be negative. A list that has become
// shorter takes the staff at its end.
void InsertAt(std::vector<Staff*>& staves, int position, Staff& staff) {
    staves.insert(staves.begin() + std::min(position, static_cast<int>(staves.size())), &staff);
}

void UnglueTempoChanges(const Measure& measure, const Staff& staff, RemovedStaff& removed) {
    for (TempoChange& change : measure.tempoChanges) {
        if (change.target && change.target->GetStaff() == &staff) {
            removed.tempoChanges.push_back({&change, std::exchange(change.target, nullptr)});
        }
    }
}

}  // namespace

int Score::VisiblePartCount() const {
    return static_cast<int>(std::ranges::count(parts, true, &ScorePart::visible));
}

// Answers 0 also when no staff is visible.
int Score::FirstVisiblePartStaff() const {
    const Staff* first = staves.Find([](const Staff& staff) { return staff.IsVisible(); });
    return first ? first->index : 0;
}

bool Score::HasStaffOfType(StaffType type) const {
    return std::ranges::count(staves, type, &Staff::type) > 0;
}

// The spacing is in millimetres and the distance in staff units, hence the division. With a staff
// size of 8, a spacing of 4 and a distance of 2, the offset is 0.5 + 2 = 2.5.
float Score::DefaultStaffOffset(int staffIndex) const {
    return staffIndex == 0 ? systemDistance : staffSpacing / staffSize + staffDistance;
}

// Only the part itself goes in. Its staves follow through InsertStaff, which needs the part to be
// in this list to work out their index.
ScorePart& Score::InsertPart(std::unique_ptr<ScorePart> part, int position) {
    part->score = this;
    part->dirty = true;
    MarkAllDirty();
    return parts.Insert(position, std::move(part));
}

// Refuses with null, changing nothing, while the part still has staves or belongs to another
// score.
std::unique_ptr<ScorePart> Score::RemovePart(ScorePart& part) {
    if (part.score != this || !part.staves.empty()) return nullptr;
    part.score = nullptr;
    MarkAllDirty();
    return parts.Take(part);
}

int Score::MovePart(ScorePart& part, int offset) {
    const int position = parts.IndexOf(part);
    // The answer is the offset really applied. The second of four parts can move by -1 to 2, so a
    // request for 5 becomes 2.
    offset = std::clamp(offset, -position, PartCount() - 1 - position);
    if (offset == 0) return 0;
    // The staves move by the number of staves jumped over, counted before the parts change order.
    // With parts of 1, 2 and 3 staves, moving the first by 2 shifts its staff by 5, and moving the
    // last by -1 shifts its three staves by -2.
    const int distance = offset > 0 ? StavesOfParts(parts.Slice(position + 1, offset))
                                    : -StavesOfParts(parts.Slice(position + offset, -offset));
    const int firstStaff = StavesOfParts(parts.Slice(0, position));
    parts.Move(position, 1, offset);
    MoveStaves(firstStaff, part.StaffCount(), distance);
    return offset;
}

// A staff moves only within its part. The part's staves are adjacent in the score too, so the same
// offset serves both lists.
int Score::MoveStaff(Staff& staff, int offset) {
    ScorePart& part = *staff.part;
    const int position = IndexIn(part.staves, staff);
    offset = std::clamp(offset, -position, part.StaffCount() - 1 - position);
    if (offset == 0) return 0;
    MoveBlock(part.staves, position, 1, offset);
    MoveStaves(staff.index, 1, offset);
    return offset;
}

// The staves, the staff-measures of each measure and the hidden flags of each system have to be
// shifted alike, or an index would mean different staves in different places.
void Score::MoveStaves(int first, int count, int distance) {
    staves.Move(first, count, distance);
    for (Measure& measure : measures) measure.staffMeasures.Move(first, count, distance);
    for (System& system : systemPool_) {
        // A staff stays hidden wherever it goes, but the spacing belongs to the place.
        std::vector<SystemStaff> moved = system.staves;
        MoveBlock(moved, first, count, distance);
        for (size_t i = 0; i < moved.size(); ++i) system.staves[i].hidden = moved[i].hidden;
    }
    OnStavesRearranged();
}

Staff& Score::InsertStaff(std::unique_ptr<Staff> staff, ScorePart& part, int positionInPart) {
    // A new staff takes the same path as a restored one, with a record that holds no
    // staff-measures, system entries or links.
    return InsertStaff({std::move(staff), &part, positionInPart});
}

Staff& Score::InsertStaff(RemovedStaff removed) {
    ScorePart& part = *removed.part;
    const int position = std::clamp(removed.positionInPart, 0, part.StaffCount());
    // After parts of 2 and 1 staves, position 1 in this part gives index 2 + 1 + 1 = 4.
    const int index = StavesOfParts(parts.Slice(0, parts.IndexOf(part))) + position;
    Staff& staff = staves.Insert(index, std::move(removed.staff));
    staff.part = &part;
    InsertAt(part.staves, position, staff);

    // Whatever the record lacks is filled up with blank staff-measures, one for each measure of
    // the score.
    OwnedList<StaffMeasure>& staffMeasures = removed.staffMeasures;
    while (staffMeasures.Count() < MeasureCount()) staffMeasures.Emplace(nullptr, &staff);
    // Goes backwards so that taking one out does not shift those still to come. Staff-measure i
    // goes to measure i, so a restored staff fits only the order of measures it was removed from.
    for (int i = MeasureCount() - 1; i >= 0; --i) {
        measures[i].staffMeasures.Insert(index, staffMeasures.TakeAt(i)).measure = &measures[i];
    }
    // Systems without a recorded entry get a default one.
    removed.systemStaves.resize(systemPool_.size());
    for (System& system : systemPool_) {
        system.staves.insert(system.staves.begin() + index, removed.systemStaves[system.index]);
    }
    // The staff gets its index here, before any link is restored.
    OnStavesRearranged();

    ForEachStaffMeasure(staff, [](StaffMeasure& staffMeasure) { staffMeasure.RestoreLinks(); });
    for (const auto& [linking, listPosition] : removed.linkedFrom) InsertAt(linking->linkedStaves, listPosition, staff);
    for (const auto& [change, target] : removed.tempoChanges) change->target = target;
    for (const DetachedNoteLink& link : removed.cutLinks) link.Reattach();
    return staff;
}

RemovedStaff Score::RemoveStaff(Staff& staff) {
    const int index = staff.index;
    RemovedStaff removed{nullptr, staff.part, IndexIn(staff.part->staves, staff)};
    // Links are released while the staff is still in place; InsertStaff restores them once it is
    // back.
    ForEachStaffMeasure(staff, [](StaffMeasure& staffMeasure) { staffMeasure.ReleaseLinks(); });
    for (Measure& measure : measures) {
        UnglueTempoChanges(measure, staff, removed);
        removed.staffMeasures.Append(measure.staffMeasures.TakeAt(index)).measure = nullptr;
    }
    // Waits until all measures have given up their staff-measure. Otherwise a link between two
    // measures of this staff would look as if it still reached into the score, and would be cut.
    for (const StaffMeasure& staffMeasure : removed.staffMeasures) CutLinksIntoScore(staffMeasure, removed.cutLinks);
    for (System& system : systemPool_) {
        removed.systemStaves.push_back(system.staves[index]);
        system.staves.erase(system.staves.begin() + index);
    }
    for (Staff& other : staves) {
        // The position is read before erasing and recorded only if the staff was really in the
        // list, so that InsertStaff can restore the order.
        const int listPosition = IndexIn(other.linkedStaves, staff);
        if (std::erase(other.linkedStaves, &staff) > 0) removed.linkedFrom.push_back({&other, listPosition});
    }

    std::erase(staff.part->staves, &staff);
    staff.part = nullptr;
    staff.index = -1;
    removed.staff = staves.TakeAt(index);
    OnStavesRearranged();
    return removed;
}

// The common end of inserting, removing and moving staves. Indices come first; then layout lists,
// tempo change owners and system spacing are brought in line with the new order.
void Score::OnStavesRearranged() {
    for (int index = 0; index < StaffCount(); ++index) staves[index].index = index;
    for (Measure& measure : measures) {
        measure.FreeLayoutLists();
        HangTempoChangesOnFirstStaff(measure);
    }
    for (System& system : Systems()) {
        system.ComputeStaffSpacing();
        system.layout.MarkAll();
    }
    MarkAllDirty();
}

int Score::FreeDrumKitId() const {
    // Removing a kit does not lower lastDrumKitId, so a freed id is not handed out again until the
    // ids above are used up.
    if (lastDrumKitId < DrumKit::LastCustomId && !FindDrumKit(lastDrumKitId + 1)) return lastDrumKitId + 1;
    // The kits are sorted by id, so the first gap between them is the lowest free id.
    int candidate = DrumKit::FirstCustomId;
    // With kits at the first, second and fourth custom id, the candidate moves up twice and the
    // loop stops at the fourth, leaving the third as the answer.
    for (const DrumKit& kit : customDrumKits) {
        if (kit.id > candidate) break;
        if (kit.id == candidate) ++candidate;
    }
    return candidate <= DrumKit::LastCustomId ? candidate : DrumKit::NoId;
}

DrumKit* Score::AddDrumKit(std::unique_ptr<DrumKit> kit) {
    if (kit->id == DrumKit::NoId) kit->id = FreeDrumKitId();
    // The kit is discarded when its id is out of range or already taken.
    if (kit->id < DrumKit::FirstCustomId || kit->id > DrumKit::LastCustomId || FindDrumKit(kit->id)) return nullptr;
    lastDrumKitId = std::max(lastDrumKitId, kit->id);

    // Keeps the kits sorted by id, which FreeDrumKitId relies on.
    int position = customDrumKits.Count();
    while (position > 0 && customDrumKits[position - 1].id > kit->id) --position;
    // Staves may already name this id and have been using the default kit until now, so they need
    // a new layout.
    for (Staff* staff : StavesUsingKit(kit->id)) staff->MarkDirty();
    MarkDirty();
    return &customDrumKits.Insert(position, std::move(kit));
}

std::unique_ptr<DrumKit> Score::ReplaceDrumKit(std::unique_ptr<DrumKit> kit) {
    // The old kit has to go first, as AddDrumKit refuses an id in use. Without an old kit nothing
    // is added and the answer is null.
    std::unique_ptr<DrumKit> previous = RemoveDrumKit(kit->id);
    if (previous) AddDrumKit(std::move(kit));
    return previous;
}

std::unique_ptr<DrumKit> Score::RemoveDrumKit(int id) {
    const DrumKit* kit = FindDrumKit(id);
    if (!kit) return nullptr;
    // The staves keep the id, so they fall back on the default kit and pick this one up again if
    // it returns.
    for (Staff* staff : StavesUsingKit(id)) staff->MarkDirty();
    MarkDirty();
    return customDrumKits.Take(*kit);
}

DrumKit* Score::FindDrumKit(int id) const {
    return customDrumKits.Find([&](const DrumKit& kit) { return kit.id == id; });
}

const DrumKit& Score::GetDrumKit(int id) const {
    const DrumKit* kit = FindDrumKit(id);
    return kit ? *kit : DefaultDrumKit();
}

std::vector<Staff*> Score::StavesUsingKit(int id) const {
    std::vector<Staff*> users;
    for (Staff& staff : staves) {
        if (staff.drumKitId == id) users.push_back(&staff);
    }
    return users;
}

StaffMeasure* Score::GetStaffMeasureAt(int measureIndex, int staffIndex) const {
    const Measure* measure = GetMeasure(measureIndex);
    return measure ? measure->GetStaffMeasure(staffIndex) : nullptr;
}

Voice* Score::GetVoiceAt(int measureIndex, int staffIndex, int voiceNumber) const {
    StaffMeasure* staffMeasure = GetStaffMeasureAt(measureIndex, staffIndex);
    return staffMeasure ? staffMeasure->GetVoice(voiceNumber) : nullptr;
}

// Answers null as soon as the measure, staff or voice does not exist.
Chord* Score::FindEvent(const EventAddress& address) const {
    const Voice* voice = GetVoiceAt(address.measure, address.staff, address.voice);
    return voice ? voice->EventAt(address.event) : nullptr;
}

std::unique_ptr<Measure> Score::NewMeasure(float width) {
    auto measure = std::make_unique<Measure>(*this);
    measure->width = width;
    MatchStaves(*measure, staves);
    return measure;
}

// Staff-measures beyond the score's staves belong to no staff, and InsertMeasures drops or assigns
// them. A smaller staffCount does not reduce the measure below the score's own count.
std::unique_ptr<Measure> Score::NewMeasureForClipboard(int staffCount) {
    std::unique_ptr<Measure> measure = NewMeasure();
    while (measure->staffMeasures.Count() < staffCount) measure->staffMeasures.Emplace(measure.get(), nullptr);
    return measure;
}

std::unique_ptr<Measure> Score::CopyMeasure(const Measure& source) {
    std::unique_ptr<Measure> copy = NewMeasure();
    // Assigning through the two bases copies only their values, so the notes and other staff
    // contents of the source stay behind.
    static_cast<MeasureProperties&>(*copy) = source;
    static_cast<MeasureGeometry&>(*copy) = source;
    copy->layoutOrigin = {};
    copy->leadWidth = 0;
    copy->showStartBarline = false;
    copy->showBarNumber = false;
    copy->showTempoMark = false;
    copy->startBarlineStyle = BarlineStyle::Normal;
    copy->multiMeasureLength = 0;
    copy->endingFlags = EndingFlags::None;
    copy->endingPasses = {};
    // The source may have more or fewer staff-measures than the score has staves.
    for (int staff = 0; staff < std::min(StaffCount(), source.staffMeasures.Count()); ++staff) {
        copy->staffMeasures[staff].clef = source.staffMeasures[staff].clef;
        copy->staffMeasures[staff].key = source.staffMeasures[staff].key;
    }
    return copy;
}

Measure& Score::InsertMeasure(std::unique_ptr<Measure> measure, int index) {
    MeasureRun run;
    Measure& inserted = run.measures.Append(std::move(measure));
    InsertMeasures(std::move(run), index);
    return inserted;
}

void Score::InsertMeasures(MeasureRun run, int index) {
    // Counted now because the measures leave the run further down, while the count is still needed
    // for restoring links.
    const int count = run.measures.Count();
    if (count == 0) return;
    index = std::clamp(index, 0, MeasureCount());
    // The staves may have changed since these measures were made or removed.
    for (Measure& measure : run.measures) {
        MatchStaves(measure, staves);
        HangTempoChangesOnFirstStaff(measure);
    }
    // Appending disturbs nothing before it; anywhere else, markings may run across the new measures.
    if (index < MeasureCount()) MarkAllDirty();
    measures.Insert(index, std::move(run.measures));
    RenumberBars(index);

    if (Measure* previous = GetMeasure(index - 1)) previous->MarkDirty();
    ForEachStaffMeasure(*this, {index, count}, [](StaffMeasure& staffMeasure) { staffMeasure.RestoreLinks(); });
    for (const DetachedNoteLink& link : run.cutLinks) link.Reattach();
    // The brackets come last because their former ends may be measures that have only just
    // returned.
    for (SpanChange& change : run.spanChanges) change.Exchange();
    MarkDirty();
}

MeasureRun Score::RemoveMeasures(int first, int count) {
    MeasureRun run;
    if (!GetMeasure(first) || count <= 0) return run;
    // Of 10 measures, a request for 5 from index 8 removes 2.
    count = std::min(count, MeasureCount() - first);
    // Needs the old indices and the neighbours on both sides of the run, so it comes before the
    // measures are taken out.
    run.spanChanges = WithdrawSpans(*this, first, first + count - 1);
    ForEachStaffMeasure(*this, {first, count}, [](StaffMeasure& staffMeasure) { staffMeasure.ReleaseLinks(); });

    run.measures = measures.TakeRun(first, count);
    for (Measure& measure : run.measures) {
        measure.FreeLayoutLists();
        measure.index = -1;
        if (measure.system) measure.system->firstMeasure = -1;
    }
    RenumberBars(first);
    // Only now, with the whole run out, do links between two removed measures count as internal
    // and stay intact.
    for (const Measure& measure : run.measures) CutLinksIntoScore(measure, run.cutLinks);
    MarkAllDirty();
    return run;
}

void Score::RenumberBars(int start) {
    for (int index = std::max(start, 0); index < MeasureCount(); ++index) {
        const Measure* previous = GetMeasure(index - 1);
        // A measure can stand for several bars: after one that shows 12 and counts 4 comes 16. The
        // sum is made in 64 bits and capped below, so it cannot overflow.
        const int64_t number = previous ? int64_t{previous->DisplayedBarNumber()} + previous->BarCount() : 1;
        Measure& measure = measures[index];
        // Set before the early exit, because an index can change while the bar number stays the
        // same.
        measure.index = index;
        if (measure.barNumber == number) continue;
        measure.barNumber = static_cast<int>(std::min<int64_t>(number, std::numeric_limits<int>::max()));
        measure.barNumberLayout.MarkAll();
        measure.MarkDirty();
    }
}

// Steps back until enough bars are covered and may overshoot: going back 3 over measures of 1 and
// then 4 bars stops at the second. Answers -1 when the score begins too soon, and the measure
// itself for 0 bars.
int Score::MeasureIndexBack(int measureIndex, int bars) const {
    const Measure* measure = GetMeasure(measureIndex);
    while (measure && bars > 0) {
        measure = measure->Previous();
        if (measure) bars -= measure->BarCount();
    }
    return measure ? measure->index : -1;
}

// The first measure is left out: for first 4 and count 3 only measures 5 and 6 are checked.
bool Score::HasTempoMarkWithin(int first, int count) const {
    return count > 1 && std::ranges::any_of(measures.Slice(first + 1, count - 1), &Measure::hasTempoMark);
}

void Score::FixTempoMarkPositions() {
    for (Measure& measure : measures) {
        // A measure with a tempo mark keeps its height, even at zero.
        if (!measure.hasTempoMark && IsNearZero(measure.tempoMarkY)) measure.tempoMarkY = Measure::DefaultTempoMarkY;
    }
}

}  // namespace varnelo
