/*
 * Gathers the addresses of the score's records into one set, then walks staves, markings and
 * measures, testing pointers against that set before reading through them. The gathering has to
 * come first, since an address not yet collected counts as outside the score. Markings are checked
 * from their own side in `CheckMarkings` and from the side of their ends under `CheckMeasure`;
 * only the two together show that both directions agree. Faults pile up as text, and a check stops
 * early where going on would rest on a pointer that has just failed.
 */
#include "score/model/consistency.h"

#include <algorithm>
#include <unordered_set>

#include "score/model/traversal.h"

namespace varnelo {

namespace {

// One entry exactly is wanted: a record listed twice is as much a fault as one not listed. A
// marking with both ends on the same record must therefore appear there once, not twice.
template <class Pointer>
bool Lists(const std::vector<Pointer*>& list, const Pointer& record) {
    return std::ranges::count(list, &record) == 1;
}

class Checker {
public:
    explicit Checker(const Score& score) : score_(score) {}

    std::vector<std::string> Run() {
        CollectRecords();
        CheckStaves();
        CheckMarkings();
        // `CheckMeasure` sets `place_`, so faults from the two steps above carry no location,
        // while those from here on name their measure.
        for (int index = 0; index < score_.MeasureCount(); ++index) CheckMeasure(score_.measures[index], index);
        return std::move(faults_);
    }

private:
    // Hands the condition back so that a caller can stop before code that relies on it.
    bool Expect(bool condition, const char* fault) {
        if (!condition) faults_.push_back(place_ + fault);
        return condition;
    }

    template <class Record>
    void Collect(const OwnedList<Record>& records) {
        for (const Record& record : records) known_.insert(&record);
    }

    // The pointer is compared, not followed. Null is never in the set, because the set is filled
    // from the addresses of existing records, and so it counts as unknown.
    bool IsKnown(const void* record) const { return known_.contains(record); }

    template <class Visitor>
    void ForEachNoteLink(Visitor visit) const {
        for (const NoteLink& link : score_.links) visit(link);
        for (const NoteLink& link : score_.shiftSlides) visit(link);
        for (const NoteLink& link : score_.stringArticulations) visit(link);
    }

    void CollectRecords() {
        Collect(score_.parts);
        Collect(score_.staves);
        Collect(score_.measures);
        Collect(score_.slurs);
        for (const OwnedList<RangeMarking>& markings : score_.rangeMarkings) Collect(markings);
        // A void pointer keeps no type, so the address is taken as a `NoteLink`, the type in which
        // the notes' lists hold it.
        ForEachNoteLink([&](const NoteLink& link) { known_.insert(&link); });
        for (const Measure& measure : score_.measures) Collect(measure.staffMeasures);
        ForEachVoice(score_, [&](const Voice& voice) {
            Collect(voice.events);
            Collect(voice.tuplets);
        });
        // Addresses go in as `Event`, the type in which slurs refer to their ends; one that is
        // already in the set adds nothing.
        ForEachEvent(score_, [&](const Event& event) {
            known_.insert(&event);
            Collect(event.notes);
        });
    }

    void CheckStaves() {
        // The index runs on across the parts: with two staves in the first part, the first staff
        // of the second must be number 2 in the score.
        int index = 0;
        for (const ScorePart& part : score_.parts) {
            Expect(part.score == &score_, "a part belongs to another score");
            for (const Staff* staff : part.staves) {
                // A mismatch ends the whole check of staves, because this pointer may lead
                // anywhere and the numbers after it would no longer line up.
                if (!Expect(staff == score_.GetStaff(index), "the parts and the score disagree about the staves"))
                    return;
                Expect(staff->part == &part && staff->index == index, "a staff does not know its place");
                for (const Staff* linked : staff->linkedStaves) {
                    Expect(IsKnown(linked) && linked != staff,
                           "a staff is linked to itself or to one outside the score");
                }
                ++index;
            }
        }
        Expect(index == score_.StaffCount(), "a staff is in no part");
        for (const System& system : score_.SystemRecords()) {
            Expect(system.staves.size() == score_.staves.size(), "a system has the wrong number of staves");
        }
    }

    /// A marking with both ends in the score must be listed by both. `CheckEvent` and `CheckStaffMeasure` see to it
    /// that no other is listed.
    void CheckMarkings() {
        for (const Slur& slur : score_.slurs) {
            // A slur with only one end in the score is passed over here; if an event of the score
            // still lists it, `CheckEvent` reports it.
            if (!IsKnown(slur.first) || !IsKnown(slur.last)) continue;
            Expect(Lists(slur.first->slurs, slur) && Lists(slur.last->slurs, slur), "an end does not list its slur");
        }
        ForEachNoteLink([&](const NoteLink& link) {
            // A link with neither end in the score is accepted, but one end alone is a fault at
            // once, unlike for a slur.
            if (!IsKnown(link.from) && !IsKnown(link.to)) return;
            if (!Expect(IsKnown(link.from) && IsKnown(link.to), "a note link leads out of the score")) return;
            Expect(Lists(link.from->links, link) && Lists(link.to->links, link), "a note does not list its link");
        });
        for (const OwnedList<RangeMarking>& markings : score_.rangeMarkings) {
            for (const RangeMarking& marking : markings) CheckRangeMarking(marking);
        }
        for (const MeasureSpan& span : score_.measureSpans) {
            // An empty span is accepted. With just one end set, the null one fails the test below.
            if (!span.first && !span.last) continue;
            Expect(IsKnown(span.first) && IsKnown(span.last), "a volta bracket leads out of the score");
        }
    }

    void CheckRangeMarking(const RangeMarking& marking) {
        if (!IsKnown(marking.Start().staffMeasure) || !IsKnown(marking.End().staffMeasure)) return;
        // When both ends lie in one staff-measure, the loop tests the same list twice, and a
        // single entry satisfies both rounds.
        for (const SpanAnchor* end : {&marking.Start(), &marking.End()}) {
            Expect(Lists(end->staffMeasure->rangeMarkings[marking.kind], marking), "an end does not list its marking");
            CheckGlue(*end, *end->staffMeasure);
        }
    }

    // Glue may not reach into another measure, but an event on another staff of the same measure
    // passes, since just the measures are compared.
    void CheckGlue(const Attachment& position, const StaffMeasure& owner) {
        if (!position.target || !Expect(IsKnown(position.target), "something is glued to an event outside the score")) {
            return;
        }
        Expect(position.target->GetMeasure() == owner.measure, "something is glued to an event of another measure");
    }

    void CheckMeasure(const Measure& measure, int index) {
        place_ = "measure " + std::to_string(index) + ": ";
        const Measure* previous = score_.GetMeasure(index - 1);
        Expect(measure.score == &score_ && measure.index == index, "it does not know its place");
        // The first measure has number 1 and each later one follows from its predecessor: number 5
        // with a bar count of 4 gives 9. The sum is taken in 64 bits so that a corrupt, very large
        // number does not overflow it.
        Expect(measure.barNumber == (previous ? int64_t{previous->barNumber} + previous->BarCount() : 1),
               "its bar number is wrong");
        Expect(measure.staffMeasures.size() == score_.staves.size(), "it has the wrong number of staves");
        for (const TempoChange& change : measure.tempoChanges) {
            const bool placed = change.measure == &measure && change.owner == measure.staffMeasures.First();
            // A null owner would pass the comparison above if the measure had no first staff
            // either, so it is tested again before it is followed.
            if (Expect(placed, "a tempo change is not on its first staff") && change.owner)
                CheckGlue(change, *change.owner);
        }
        // Runs to the measure's own count, not the score's, so that a wrong number of staves,
        // reported above, does not lead past the end of the list.
        for (int staff = 0; staff < measure.staffMeasures.Count(); ++staff) {
            place_ = "measure " + std::to_string(index) + ", staff " + std::to_string(staff) + ": ";
            const StaffMeasure& staffMeasure = measure.staffMeasures[staff];
            Expect(staffMeasure.measure == &measure && staffMeasure.staff == score_.GetStaff(staff),
                   "it does not know its place");
            CheckStaffMeasure(staffMeasure);
        }
    }

    void CheckStaffMeasure(const StaffMeasure& staffMeasure) {
        for (const AttachedObject* object : staffMeasure.AttachedObjects()) {
            Expect(object->owner == &staffMeasure, "an object has another owner");
            CheckGlue(*object, staffMeasure);
        }
        for (const std::vector<RangeMarking*>& markings : staffMeasure.rangeMarkings) {
            for (const RangeMarking* marking : markings) {
                Expect(
                    IsKnown(marking) && Joins(marking->Start().staffMeasure, marking->End().staffMeasure, staffMeasure),
                    "it lists a range marking that is not whole");
            }
        }
        const SimileMark* simile = staffMeasure.simileMark.get();
        Expect(!simile || simile->owner == &staffMeasure, "its simile mark has another owner");
        for (const Voice& voice : staffMeasure.voices) CheckVoice(voice);
    }

    /// Both ends are in the score, and one of them is the holder.
    template <class Record>
    bool Joins(const Record* first, const Record* last, const Record& holder) const {
        return IsKnown(first) && IsKnown(last) && (first == &holder || last == &holder);
    }

    void CheckVoice(const Voice& voice) {
        for (int index = 0; index < voice.EventCount(); ++index) {
            const Chord& chord = voice.events[index];
            // The neighbours are compared with the voice's own order and not followed, so a broken
            // chain shows at the chord where it breaks.
            Expect(chord.voice == &voice && chord.previous == voice.EventAt(index - 1) &&
                       chord.next == voice.EventAt(index + 1),
                   "a chord does not know its place");
            Expect(!chord.tuplet || IsKnown(chord.tuplet), "a chord is in a tuplet outside the score");
            for (const TextItem& lyric : chord.lyrics) Expect(lyric.target == &chord, "a lyric has another owner");
            for (const GraceEvent& grace : chord.graces) {
                // A round trip: the depth that the grace event reports must lead from the chord
                // back to the same grace event.
                Expect(grace.MainEvent() == &chord && chord.GraceAt(grace.GraceDepth()) == &grace,
                       "a grace event does not know its place");
            }
            ForEachEvent(chord, [&](const Event& event) { CheckEvent(event); });
        }
        for (const Tuplet& tuplet : voice.tuplets) CheckTuplet(tuplet, voice);
        for (const Tuplet* tuplet : voice.foreignTuplets) {
            // The order of the tests matters: the tuplet must be known before its end is read, and
            // the end before its voice is.
            Expect(IsKnown(tuplet) && IsKnown(tuplet->last) && tuplet->last->voice == &voice,
                   "a voice lists a tuplet that does not end in it");
        }
        // This list must be empty by the time the check runs, so an edit that still holds released
        // tuplets shows up as a fault.
        Expect(voice.releasedTuplets.empty(), "a tuplet has not been restored");
    }

    void CheckTuplet(const Tuplet& tuplet, const Voice& voice) {
        if (!Expect(IsKnown(tuplet.first) && IsKnown(tuplet.last), "a tuplet leads out of the score")) return;
        const Voice& lastVoice = *tuplet.last->voice;
        Expect(tuplet.first->voice == &voice, "a tuplet is not with its first chord");
        // A tuplet is kept by the voice of its first chord. If it ends in another voice, that
        // voice must list it once among its foreign tuplets; `CheckVoice` tests the opposite
        // direction.
        Expect(&lastVoice == &voice || Lists(lastVoice.foreignTuplets, tuplet), "a tuplet is not known where it ends");
        Expect(!tuplet.enclosing || (IsKnown(tuplet.enclosing) && tuplet.enclosing != &tuplet),
               "a tuplet is inside one outside the score");
        Expect(tuplet.first != tuplet.last && tuplet.Chords().back() == tuplet.last, "a tuplet never reaches its end");
        Expect(Reaches(*tuplet.first, tuplet) && Reaches(*tuplet.last, tuplet), "an end of a tuplet is not in it");
    }

    // Walks outwards through the enclosing tuplets: for a chord in tuplet B inside A it tries B,
    // then A. A chain without repeats cannot be longer than the number of known records, so the
    // limit never cuts a sound one short.
    bool Reaches(const Chord& chord, const Tuplet& wanted) const {
        // The count ends a chain that runs in a circle.
        const Tuplet* tuplet = chord.tuplet;
        for (size_t left = known_.size(); left > 0 && IsKnown(tuplet); --left, tuplet = tuplet->enclosing) {
            if (tuplet == &wanted) return true;
        }
        return false;
    }

    void CheckEvent(const Event& event) {
        for (const Slur* slur : event.slurs) {
            Expect(IsKnown(slur) && Joins(slur->first, slur->last, event), "an event lists a slur that is not whole");
        }
        for (const Articulation& articulation : event.articulations) {
            Expect(articulation.event == &event, "an articulation has another owner");
        }
        for (const Note& note : event.notes) {
            Expect(note.event == &event, "a note has another owner");
            Expect(!note.tie || note.tie->firstNote == &note, "a tie has another owner");
            Expect(!note.pitchBend || note.pitchBend->note == &note, "a bend has another owner");
            for (const NoteLink* link : note.links) {
                Expect(IsKnown(link) && Joins(link->from, link->to, note), "a note lists a link that is not whole");
            }
        }
    }

    const Score& score_;
    // Records of unlike types share this set, so being in it proves that a record belongs to the
    // score, not what type it has.
    std::unordered_set<const void*> known_;
    std::string place_;
    std::vector<std::string> faults_;
};

}  // namespace

std::vector<std::string> CheckConsistency(const Score& score) {
    return Checker(score).Run();
}

}  // namespace varnelo
