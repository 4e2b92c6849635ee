#include "score/engrave/build/scene_build.h"

#include "score/engrave/build/scene_writer.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/engrave/layout/line_breaking.h"
#include "score/engrave/layout/note_geometry.h"
#include "score/engrave/objects/page/page_object.h"
#include "score/engrave/objects/page/system_frame_object.h"

namespace varnelo {
namespace {

void BuildPages(const SceneWriter& scene, const Score& score, LayoutObject& root) {
    for (Page& page : score.Pages()) {
        auto& sheet = scene.Obtain<PageObject>(page.layout, root, ChildOrder::Last, page);
        if (sheet.stale) sheet.Place(page.Origin());
        for (System& system : page.Systems()) {
            auto& frame = scene.Obtain<SystemFrameObject>(system.layout, sheet, ChildOrder::Last, system);
            if (frame.stale) frame.Place(PagePosition(system));
        }
    }
}

/// In millimetres on the first page.
PointF HeadingPosition(const ScoreHeading& heading, const Score& score) {
    constexpr float GapBelowTitle = 1;
    const float titleHeight = score.Heading(HeadingKind::Title).height;
    const float belowTitle = score.titleTop + (IsNearZero(titleHeight) ? 0 : titleHeight + GapBelowTitle);
    const float centred = (score.pageWidth - heading.width) / 2;
    switch (heading.kind) {
        case HeadingKind::Left:
            return {score.leftMargin, belowTitle};
        case HeadingKind::Right:
            return {score.pageWidth - score.rightMargin - heading.width, belowTitle};
        case HeadingKind::Footer:
            return {centred, FooterTop(score)};
        default:
            return {centred, score.titleTop};
    }
}

void BuildHeadings(const SceneWriter& scene, Score& score) {
    const Page* page = score.GetPage(0);
    if (!page) return;
    for (ScoreHeading& heading : score.headings) {
        auto& text =
            scene.Obtain<HeadingTextObject>(heading.layout, *scene.Find(page->layout), ChildOrder::First, heading);
        if (text.stale) text.Place(page->Origin() + HeadingPosition(heading, score));
    }
}

bool IsStale(const SceneWriter& scene, const Measure& measure) {
    const LayoutObject* group = scene.Find(measure.layout);
    return !group || group->stale;
}

/// The measures to its right that a measure's contents and markings go into, up to the end of the system where the
/// last of them stands: a tie that goes on in a later system draws there, and a marking that crosses systems adds
/// segments to each system's frame after the measures of that system.
const Measure& LastMeasureReached(const Score& score, const Measure& measure) {
    const int reached = std::min(measure.index + measure.layoutReach + 1, score.MeasureCount() - 1);
    return *score.measures[reached].system->LastMeasure();
}

void BuildMeasures(const SceneWriter& scene, const Score& score) {
    for (MeasureSpan& span : score.measureSpans) {
        if (span.IsPlaced() && IsStale(scene, *span.first)) BuildVoltaBracket(scene, span);
    }
    std::vector<Measure*> rebuilt;
    for (Measure& measure : score.measures) {
        if (IsStale(scene, measure)) rebuilt.push_back(&measure);
    }
    // Each frame is built just before the first contents that need it, so that a measure's frame and contents are
    // built while both are in the cache; what stands in each object list comes in the same order as when all frames
    // come first.
    size_t framed = 0;
    for (const Measure* measure : rebuilt) {
        const int reached = LastMeasureReached(score, *measure).index;
        for (; framed < rebuilt.size() && rebuilt[framed]->index <= reached; ++framed) {
            BuildMeasureFrame(scene, *rebuilt[framed]);
        }
        for (StaffMeasure& staffMeasure : measure->staffMeasures) {
            if (LayoutObject* group = scene.Find(staffMeasure.layout)) BuildContents(scene, staffMeasure, *group);
            BuildSegments(scene, staffMeasure);
        }
        // Now, while its objects are still in the cache: the pass at the end then visits only the upper levels. A
        // later measure that adds to this one invalidates what it changes.
        if (const LayoutObject* group = scene.Find(measure->layout)) group->UpdateBounds();
    }
}

}  // namespace

void BuildScene(Score& score, LayoutObject& root) {
    RelayoutIfDirty(score);
    const SceneWriter scene(root, score.staffSize);
    BuildPages(scene, score, root);
    BuildHeadings(scene, score);
    BuildMeasures(scene, score);
    root.UpdateBounds();
}

}  // namespace varnelo
