// Builds what hangs directly under a staff-measure: beams, ties and attached objects.
#include "score/engrave/build/scene_writer.h"
#include "score/engrave/layout/note_geometry.h"
#include "score/engrave/objects/lines/curve_objects.h"
#include "score/engrave/objects/measure/measure_mark_objects.h"
#include "score/engrave/objects/notes/stem_object.h"
#include "score/engrave/objects/texts/chord_diagram_object.h"
#include "score/engrave/objects/texts/text_objects.h"
#include "score/engrave/symbols/symbol_metrics.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

// Endpoints are measured from the start of the measure, where the group has its x of 0. They come
// from the stems of the outer two events, so a sloping beam meets both stem ends.
void BuildBeam(const SceneWriter& scene, BeamGroup& beam, LayoutObject& group) {
    const float headWidth = NoteheadWidth * EventScale(*beam.first);
    PointF start{beam.first->XFromMeasureStart() + beam.first->StemXOffset(), beam.startY};
    PointF end{beam.last->XFromMeasureStart() + beam.last->StemXOffset(), beam.endY};
    if (beam.first->GetStaffType() == StaffType::Numbered) {
        // An underline runs under the whole of both digits.
        const float before = beam.first->IsGrace() ? 0 : headWidth / 2;
        // Either way the line grows by exactly one head width: half on each side for a normal
        // digit, all of it on the right for a grace note, whose x is not moved back.
        start.x -= before;
        end.x += headWidth - before;
    }
    const float width = std::abs(end.x - start.x);
    // A stub is one head width long and keeps the slope of the whole beam: a rise of 2 over a
    // width of 8 gives a stub of head width 1 a rise of 0.25. A beam without width would divide by
    // zero, so its stub is level.
    const PointF stub{headWidth, IsNearZero(width) ? 0 : (end.y - start.y) * headWidth / width};
    if (beam.kind == BeamKind::StubAtFirst) end = start + stub;
    if (beam.kind == BeamKind::StubAtLast) start = end - stub;

    auto& object = scene.Obtain<BeamObject>(beam.layout, group, ChildOrder::Last, beam);
    object.SetEndpoints(start, end);
    scene.Place(object);
}

void PutArc(const SceneWriter& scene, Tie& tie, LayoutObjectList& list, const Spot& start, SizeF size) {
    auto& arc = scene.Obtain<TieObject>(list, start.parent, start.order, tie);
    arc.SetArc(size.width, size.height);
    scene.Place(arc, start.offset);
}

void BuildTie(const SceneWriter& scene, Tie& tie, LayoutObject& group) {
    const Note& note = *tie.firstNote;
    // Of a chord in numbered notation only one note is drawn.
    if (!tie.SecondNote() || !scene.Find(note.headLayout)) {
        tie.FreeLayout();
        return;
    }
    const float y = note.LineOffset() + tie.yOffset;
    const float x = note.event->XFromMeasureStart() + HeadOffset(note).x + tie.xOffset;
    PutArc(scene, tie, tie.layout, {group, {x, y}}, {tie.length, tie.height});

    // The later system's staff group has to exist by now; BuildMeasures builds frames as far as a
    // measure reaches before it builds contents. A hidden staff has no group, so the second arc is
    // freed.
    LayoutObject* nextGroup = tie.continuation ? scene.Find(tie.continuation->layout) : nullptr;
    if (!nextGroup) {
        tie.continuationLayout.Free();
        return;
    }
    const float header = tie.continuation->measure->HeaderWidth();
    PutArc(scene, tie, tie.continuationLayout, {*nextGroup, {header + tie.continuationStart, y}},
           {tie.continuationEnd - header, tie.continuationHeight});
}

template <class Object, class Record>
void BuildAttached(const SceneWriter& scene, const OwnedList<Record>& records, LayoutObject& group) {
    for (Record& record : records) {
        // DrawX counts from the end of the header, but the group starts at the measure's left
        // edge, so the header is added.
        const float x = record.owner->measure->HeaderWidth() + record.DrawX();
        scene.Put<Object>(record.layout, {group, {x, record.y}}, record);
    }
}

/// In the middle of its measure, or on the bar line between its two.
void BuildSimileMark(const SceneWriter& scene, SimileMark& mark, LayoutObject& group) {
    const Measure& measure = *mark.owner->measure;
    const float notes = measure.width + measure.extraWidth;
    // With a header of 3 and 24 for the notes, a one-measure sign stands at 15 and a two-measure
    // sign at 27.
    const float x = measure.HeaderWidth() + (mark.kind == SimileKind::OneMeasure ? notes / 2 : notes);
    scene.PutIf<SimileMarkObject>(mark.kind != SimileKind::None && mark.owner->HasRoomForSimile(mark.kind), mark.layout,
                                  {group, {x, 0}}, mark);
}

}  // namespace

void BuildContents(const SceneWriter& scene, StaffMeasure& staffMeasure, LayoutObject& group) {
    FetchAhead(staffMeasure);
    for (const Voice& voice : staffMeasure.voices) {
        ForEachChordFetchingAhead(voice, [&](const Chord& chord) {
            ForEachEvent(chord, [&](Event& event) {
                // Before the ties of the same event, which look for the heads made here.
                BuildEvent(scene, event, group);
                for (const Note& note : event.notes) {
                    if (note.tie) BuildTie(scene, *note.tie, group);
                }
            });
        });
        for (BeamGroup& beam : voice.beams) BuildBeam(scene, beam, group);
    }
    BuildAttached<StaffTextObject>(scene, staffMeasure.texts, group);
    BuildAttached<DynamicObject>(scene, staffMeasure.dynamics, group);
    BuildAttached<ChordDiagramObject>(scene, staffMeasure.chordSymbols, group);
    BuildAttached<HandbellSymbolElement>(scene, staffMeasure.handbellMarks, group);
    if (staffMeasure.simileMark) BuildSimileMark(scene, *staffMeasure.simileMark, group);
}

}  // namespace varnelo
