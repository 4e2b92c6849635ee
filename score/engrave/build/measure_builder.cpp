// Builds what stands for a measure as a whole, and what opens each of its staves.
#include "score/engrave/build/scene_writer.h"
#include "score/engrave/layout/measure_header.h"
#include "score/engrave/objects/measure/barline_object.h"
#include "score/engrave/objects/measure/measure_mark_objects.h"
#include "score/engrave/objects/measure/metronome_mark.h"
#include "score/engrave/objects/measure/signature_objects.h"
#include "score/engrave/objects/texts/text_objects.h"

namespace varnelo {
namespace {

/// The staff position of the line that a clef names.
int ClefLinePosition(Clef clef) {
    // Indexed by the value of Clef, so the entries must keep the order of that enum. A value past
    // the end, or a negative one that the cast makes huge, gives the bottom line.
    constexpr std::array PositionByClef{2, 6, 4, 6, 2};
    const auto index = static_cast<size_t>(clef);
    return index < PositionByClef.size() ? PositionByClef[index] : 0;
}

float ClefY(const StaffMeasure& staffMeasure) {
    const Staff& staff = *staffMeasure.staff;
    switch (staff.type) {
        case StaffType::Tablature:
            // Moves the clef down by half of what the staff has beyond one unit of height: a
            // factor of 1.5 gives 0.25, and 1 gives 0.
            return (staff.HeightFactor() - 1) / 2;
        case StaffType::Percussion:
            return staff.HeightFactor() / 2;
        default:
            return staff.LineOffset(ClefLinePosition(staffMeasure.clef));
    }
}

void BuildStaffFrame(const SceneWriter& scene, StaffMeasure& staffMeasure, LayoutObject& measureGroup) {
    const Measure& measure = *staffMeasure.measure;
    if (!measure.system->ShowsStaff(staffMeasure.StaffIndex())) {
        // Without this group BuildScene skips the contents of the staff, and a tie that continues
        // here drops its second arc.
        staffMeasure.layout.Free();
        return;
    }
    // Origins are in the units of the layout and offsets in staff units: an origin 30 below the
    // measure's with a staff size of 10 gives 3.
    const float top = (staffMeasure.originY - measure.layoutOrigin.y) / measure.score->staffSize;
    auto& group = scene.Put<LayoutObject>(staffMeasure.layout, {measureGroup, {0, top}});

    // Inside a system, only the staves that change show their clef or key.
    const StaffMeasure* before = measure.IsFirstOnSystem() ? nullptr : staffMeasure.Previous();
    const Clef clef = staffMeasure.EffectiveClef();
    const bool showsClef = measure.showClef && clef != Clef::Numbered && (!before || before->EffectiveClef() != clef);
    const bool showsKey = measure.showKey && staffMeasure.GetStaffType() == StaffType::Standard &&
                          (!before || before->key != staffMeasure.key);
    scene.PutIf<ClefObject>(showsClef, staffMeasure.clefLayout, {group, {SignatureGap, ClefY(staffMeasure)}},
                            staffMeasure);
    // The clef width is that of the whole measure, so keys line up across the staves even where
    // one of them shows no clef.
    scene.PutIf<KeySignatureObject>(showsKey, staffMeasure.keyLayout, {group, {measure.clefWidth + SignatureGap, 0}},
                                    staffMeasure);
}

// Bar lines hang from the system's frame and not from the measure's group, so the measure's start
// has to be added to their x.
void BuildBarlines(const SceneWriter& scene, Measure& measure, LayoutObject& frame) {
    const float left = measure.startOffset;
    scene.Put<BarlineObject>(measure.barlineLayout, {frame, {left + measure.TotalWidth(), 0}}, measure, false);
    scene.PutIf<BarlineObject>(measure.showStartBarline, measure.startBarlineLayout,
                               {frame, {left + measure.HeaderWidth(), 0}}, measure, true);
}

/// What stands above the top staff.
void BuildSigns(const SceneWriter& scene, Measure& measure, LayoutObject& group) {
    constexpr float JumpMarkRise = 1;
    constexpr float BarNumberGap = 0.25f;
    const float staffTop = measure.system->FirstVisibleStaffOffset();

    scene.PutIf<BreakMarkerObject>(measure.breakKind != BreakKind::None, measure.breakLayout, {group}, measure);
    // The lower limit is applied last and wins in a narrow measure. With a margin of 1, an offset
    // of 14 in a width of 10 becomes 9, and in a width of 1.5 it becomes 1.
    const float jumpX = std::max(std::min(measure.jumpMarkOffset, measure.TotalWidth() - MeasureMargin), MeasureMargin);
    scene.PutIf<NavigationObject>(measure.jumpMark != JumpMark::None, measure.jumpMarkLayout,
                                  {group, {jumpX, staffTop - JumpMarkRise}}, measure);
    scene.PutIf<MetronomeMark>(measure.hasTempoMark, measure.tempoMarkLayout,
                               {group, {measure.tempoMarkX, measure.tempoMarkY}}, measure);
    // The number's top lies its font size and a gap above the top visible staff, before the
    // measure's own offset moves it.
    const PointF number{0, staffTop - measure.score->barNumberFont.size - BarNumberGap};
    scene.PutIf<MeasureNumberElement>(measure.showBarNumber, measure.barNumberLayout,
                                      {group, number + measure.barNumberOffset}, measure);
    for (TempoChange& change : measure.tempoChanges) {
        scene.Put<BarTextObject>(change.layout, {group, {measure.HeaderWidth() + change.DrawX(), staffTop + change.y}},
                                 change);
    }
}

}  // namespace

void BuildMeasureFrame(const SceneWriter& scene, Measure& measure) {
    // The system's frame must already be in the scene, as it is dereferenced unchecked; BuildPages
    // makes it before any measure is built.
    LayoutObject& frame = *scene.Find(measure.system->layout);
    auto& group = scene.Put<LayoutObject>(measure.layout, {frame, {measure.startOffset, 0}});
    BuildBarlines(scene, measure, frame);
    BuildSigns(scene, measure, group);
    scene.PutIf<TimeSignatureObject>(measure.showTime, measure.timeSignatureLayout,
                                     {group, {measure.clefWidth + measure.keyWidth + SignatureGap, 0}}, measure);
    scene.PutIf<MultiRestObject>(measure.multiMeasureLength > 0, measure.multiMeasureRestLayout, {group}, measure);
    // Staff groups are children of the measure's group, so they come after it, and they must exist
    // before BuildContents can fill them.
    for (StaffMeasure& staffMeasure : measure.staffMeasures) BuildStaffFrame(scene, staffMeasure, group);
}

}  // namespace varnelo
