// Builds the markings that have a piece on each system that they touch.
#include "score/engrave/build/scene_writer.h"
#include "score/engrave/layout/curves.h"
#include "score/engrave/objects/lines/bracket_objects.h"
#include "score/engrave/objects/lines/curve_objects.h"
#include "score/engrave/objects/lines/note_line_objects.h"
#include "score/engrave/objects/lines/range_objects.h"
#include "score/engrave/objects/texts/lyric_object.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

/// Builds the markings that start in one staff-measure. Segment n of each lies n systems further on.
class SegmentBuilder {
public:
    // Holds references only, so the scene writer and the staff-measure must outlive it.
    SegmentBuilder(const SceneWriter& scene, const StaffMeasure& start) : scene_(scene), start_(start) {}

    void Build() const {
        for (const Voice& voice : start_.voices) {
            for (const Chord& chord : voice.events) {
                ForEachEvent(chord, [this](const Event& event) { BuildCurves(event); });
                for (TextItem& lyric : chord.lyrics) BuildLyric(lyric);
            }
            for (Tuplet& tuplet : voice.tuplets) BuildTuplet(tuplet);
        }
        for (const std::vector<RangeMarking*>& markings : start_.rangeMarkings) {
            for (RangeMarking* marking : markings) {
                // Only the staff-measure where a marking starts builds it. Otherwise segment 0
                // would be hung under the wrong system.
                if (marking->Start().staffMeasure == &start_ && marking->IsInScore()) BuildRangeMarking(*marking);
            }
        }
    }

private:
    const System& SystemOf(size_t segment) const {
        // From a start on system 3, segment 2 lies on system 5. The result is dereferenced
        // unchecked, so a record must not have more segments than there are systems left from its
        // start.
        return *start_.GetScore()->GetSystem(start_.measure->system->index + static_cast<int>(segment));
    }

    /// Null where the staff is not shown; the segment then loses its objects.
    LayoutObject* FrameFor(LayoutObjectList& list, size_t segment) const {
        const System& system = SystemOf(segment);
        // Null also comes back when the scene holds no object for the system. The list then keeps
        // what it has, and the callers skip the segment.
        if (system.ShowsStaff(start_.StaffIndex())) return scene_.Find(system.layout);
        list.Free();
        return nullptr;
    }

    // Hangs one piece last among the children of its system's object. The y is in staff units from
    // that object's position, and the segment number goes to the object's constructor, which runs
    // only when the scene has no object for the list yet.
    template <class Object, class Record>
    void PutSegment(Record& record, LayoutObjectList& list, size_t segment, float y = 0) const {
        if (LayoutObject* frame = FrameFor(list, segment)) {
            scene_.Put<Object>(list, {*frame, {0, y}, ChildOrder::Last}, record, segment);
        }
    }

    template <class Object, class Record>
    void PutSegments(Record* record) const {
        // A null record does nothing, which BuildLink relies on.
        for (size_t i = 0; record && i < record->segments.size(); ++i)
            PutSegment<Object>(*record, record->segments[i], i);
    }

    void BuildCurves(const Event& event) const {
        for (Slur* slur : event.slurs) {
            // A slur is built from its first event alone, however many events list it, so its
            // segments count from this system.
            if (slur->first == &event && slur->IsComplete()) PutSegments<SlurObject>(slur);
        }
        for (const Note& note : event.notes) {
            for (NoteLink* link : note.links) {
                // The same for a link: only its leading note builds it, and the other notes that
                // list it pass it by.
                if (link->IsInScore() && &LeadingNote(*link) == &note) BuildLink(*link, note);
            }
        }
    }

    void BuildLink(NoteLink& link, const Note& note) const {
        // On a numbered staff only the links of a chord's first note are shown. The others give up
        // their objects here, since an earlier build may have left some.
        if (start_.GetStaffType() == StaffType::Numbered && &note != note.event->notes.First()) {
            link.FreeLayout();
            return;
        }
        // A cast to a class that the link does not have gives null, and PutSegments passes over
        // null, so the kind of link needs no test of its own.
        PutSegments<GlissandoObject>(dynamic_cast<Link*>(&link));
        PutSegments<ShiftSlideElement>(dynamic_cast<ShiftSlide*>(&link));
        PutSegments<StringArticulationElement>(dynamic_cast<StringArticulationGroup*>(&link));
    }

    void BuildLyric(TextItem& lyric) const {
        if (lyric.text.empty()) {
            lyric.FreeLayout();
            return;
        }
        // The first piece has a list of its own, and the vector holds only the further ones, hence
        // the shift by one: segments[0] is segment 1 and lies on the next system.
        PutSegment<LyricObject>(lyric, lyric.layout, 0);
        for (size_t i = 0; i < lyric.segments.size(); ++i) PutSegment<LyricObject>(lyric, lyric.segments[i], i + 1);
    }

    void BuildTuplet(Tuplet& tuplet) const {
        for (size_t i = 0; i < tuplet.segments.size(); ++i) {
            // Tuplets are the one kind here that is set down at the top of the staff; the other
            // markings sit at the position of the system's object.
            PutSegment<TupletBracketObject>(tuplet, tuplet.segments[i], i, SystemOf(i).StaffTop(start_.StaffIndex()));
        }
    }

    void BuildRangeMarking(RangeMarking& marking) const {
        // Octave and pedal lines exist on standard staves only. Elsewhere all their segments lose
        // their objects, which matters when the staff has changed its type since the last build.
        const bool needsStandardStaff = marking.kind == RangeKind::OctaveLine || marking.kind == RangeKind::PedalLine;
        if (needsStandardStaff && start_.GetStaffType() != StaffType::Standard) {
            marking.FreeLayout();
            return;
        }
        for (size_t i = 0; i < marking.segments.size(); ++i) {
            LayoutObject* frame = FrameFor(marking.segments[i], i);
            if (!frame) continue;
            // The class of the object depends on the marking, so it comes from a factory instead
            // of a template argument. The factory is called only when the scene has no object for
            // this segment.
            const auto make = [&] { return CreateLayoutElement(marking, i); };
            // Placed in both cases, newly made or found, because the system may have moved since
            // the last build.
            scene_.Place(scene_.ObtainWith(marking.segments[i], *frame, ChildOrder::Last, make));
        }
    }

    const SceneWriter& scene_;
    const StaffMeasure& start_;
};

}  // namespace

void BuildSegments(const SceneWriter& scene, const StaffMeasure& staffMeasure) {
    SegmentBuilder(scene, staffMeasure).Build();
}

// Needs the anchors that PlaceVoltaBracket leaves, two for each segment: segment 1 runs from
// anchors[2] to anchors[3].
void BuildVoltaBracket(const SceneWriter& scene, MeasureSpan& span) {
    for (size_t i = 0; i < span.segments.size(); ++i) {
        // The system's object is dereferenced at once, so it has to be in the scene already. No
        // staff is asked whether it is shown, as the bracket belongs to measures and not to one
        // staff.
        scene.Put<VoltaBracketObject>(span.segments[i], {*scene.Find(span.anchors[2 * i].system->layout)}, span, i);
    }
}

}  // namespace varnelo
