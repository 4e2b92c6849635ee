/*
 * Finds the side, the slant and the pieces of tuplet brackets, and the heights and ends of volta
 * brackets. Both kinds end up as pairs of anchors, one pair for each system that they touch. Stem
 * ends, stem directions and beams are read throughout, so the notes, stems and beams must be
 * settled before. Offsets are in staff units and grow downwards, so moving a bracket above the
 * staff away from it makes its y smaller.
 */
#include "score/engrave/layout/brackets.h"

#include "score/engrave/layout/beam_runs.h"
#include "score/engrave/layout/slanted_line.h"
#include "score/engrave/layout/stems.h"
#include "score/engrave/layout/system_breaks.h"
#include "score/engrave/objects/page/shown_staves.h"
#include "score/engrave/symbols/symbol_metrics.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

/// From the centre of a head to a bracket.
constexpr float HeadClearance = 0.25f;

EventRun EventsOf(const Tuplet& tuplet) {
    const std::vector<Chord*> chords = tuplet.Chords();
    return {chords.begin(), chords.end()};
}

// Rests inside the tuplet do not matter as long as they have flags, but one at either end does.
// The run must not be empty.
bool IsBeamable(const EventRun& events) {
    return !events.front()->IsRest() && !events.back()->IsRest() &&
           std::ranges::all_of(events, [](const Event* event) { return FlagCount(event->durationCode) > 0; });
}

/// On the side of the stems.
bool LiesBelow(const Tuplet& tuplet) {
    // A side that has been set wins over everything else. PlaceTuplet stores the side that it
    // finds without marking it as set, so the next call decides afresh.
    if (tuplet.placementSet) return tuplet.placement == Placement::Below;
    if (tuplet.first->GetStaffType() == StaffType::Numbered) return false;
    const EventRun events = EventsOf(tuplet);
    if (IsBeamable(events)) return tuplet.first->StemPointsDown();
    // Without a common beam the voice decides. Only when it leaves the direction open does the
    // height of the notes count: high notes put the bracket below.
    const StemDirection byVoice = VoiceStemDirection(*tuplet.first);
    return byVoice == StemDirection::Automatic ? LieHigh(events) : byVoice == StemDirection::Down;
}

/// One more than that of the deepest tuplet inside it on its side.
int NestingLevel(const Tuplet& tuplet, const EventRun& events, bool below) {
    int level = 1;
    const Tuplet* counted = nullptr;
    for (const Event* event : events) {
        const Tuplet* own = event->GetTuplet();
        // Skips chords directly in this tuplet, neighbours of a chord whose tuplet has just been
        // counted, and inner tuplets that lie on the other side.
        if (own == &tuplet || std::exchange(counted, own) == own || LiesBelow(*own) != below) continue;
        int depth = 1;
        for (const Tuplet* inner = own; inner && inner != &tuplet; inner = inner->enclosing) {
            if (LiesBelow(*inner) == below) ++depth;
        }
        level = std::max(level, depth);
    }
    return level;
}

/// The furthest that an event reaches on one side.
float OuterEdge(const Event& event, bool below) {
    // On the stem's side the stem is what reaches furthest; on the other side it is the head, with
    // room added.
    if (event.StemPointsDown() == below) return StemEndY(event);
    return OuterNoteY(event, below) + (below ? HeadClearance : -HeadClearance);
}

void FitBracket(Tuplet& tuplet, const EventRun& events, bool below) {
    // With the outer stems on the bracket's side, it runs straight from the first stem end to the
    // last, and so parallel to a beam that joins them.
    if (IsBeamable(events) && tuplet.first->StemPointsDown() == below && tuplet.last->StemPointsDown() == below) {
        tuplet.startY = StemEndY(*tuplet.first);
        tuplet.endY = StemEndY(*tuplet.last);
        return;
    }
    std::vector<PointF> edges = PointsAlong(events, [&](const Event& event) { return OuterEdge(event, below); });
    if (!below && tuplet.first->GetStaffType() == StaffType::Numbered) {
        // The largest room for octave dots lifts both ends alike: rooms of 0, 0.1 and 0.2 lift
        // each end by 0.2.
        float dots = 0;
        for (const Event* event : events) {
            if (const Note* top = event->LastNote()) dots = std::max(dots, OctaveDotsRoom(*top));
        }
        edges.front().y -= dots;
        edges.back().y -= dots;
    }
    SlantedLine line = SlantedLine::Following(edges, tuplet.first->GetStaff()->HeightFactor() / 2);
    // Following alone may cut through an event between the ends, so the line is then moved clear
    // of all the edges.
    line.Clear(edges, below);
    tuplet.startY = line.startY;
    tuplet.endY = line.At(edges.back().x);
}

/// A beam over exactly its notes shows the extent of a tuplet that is not nested.
bool NeedsBracket(const Tuplet& tuplet) {
    const BeamGroup* beam = tuplet.first->GetBeamGroup();
    // The first chord may belong directly to an inner tuplet. The beam then does not tell which of
    // the two it stands for, so the bracket stays.
    return !beam || beam->first != tuplet.first || beam->last != tuplet.last || tuplet.enclosing ||
           tuplet.first->tuplet != &tuplet || tuplet.first->GetStaffType() == StaffType::Numbered;
}

void CutBracket(Tuplet& tuplet) {
    tuplet.anchors.clear();
    // A tuplet over three systems gets six anchors and three segments. The four inner anchors keep
    // the x of the breaks, while the outermost two are set to 0 below.
    for (const System* system : SystemsSpanned(*tuplet.first->GetMeasure(), *tuplet.last->GetMeasure())) {
        StaffMeasure* origin = system->FirstMeasure()->GetStaffMeasure(tuplet.first->StaffIndex());
        tuplet.anchors.push_back({origin, ResumeX(*system)});
        tuplet.anchors.push_back({origin, BreakX(*system)});
    }
    tuplet.anchors.front().x = 0;
    tuplet.anchors.back().x = 0;
    tuplet.segments.resize(tuplet.anchors.size() / 2);
}

/// Above the system's top staff and the notes on it, from the top of the system.
float VoltaHeight(const System& system, const MeasureSpan& span) {
    constexpr float AboveStaff = 1;
    const std::vector<ShownStaff> staves = ShownStaves(&system);
    if (staves.empty()) return -AboveStaff;
    float height = -AboveStaff;
    for (const Measure& measure : system.Measures()) {
        // Notes of the same system outside the span do not raise the bracket.
        if (span.PositionOf(measure) == SpanPosition::Outside) continue;
        ForEachChord(measure.staffMeasures[staves.front().staff->index], [&](const Chord& chord) {
            const bool stemUp = HasStem(chord) && !chord.StemPointsDown();
            // The height only ever goes up from 1 above the staff: a note at -0.5 would ask for
            // -0.75 and changes nothing, while a stem end at -1.2 gives -1.45.
            height = std::min(height, (stemUp ? StemEndY(chord) : OuterNoteY(chord, false)) - HeadClearance);
        });
    }
    return staves.front().top + height;
}

}  // namespace

void PlaceTuplet(Tuplet& tuplet) {
    constexpr float LevelDistance = 0.3f;
    const EventRun events = EventsOf(tuplet);
    const bool below = LiesBelow(tuplet);
    tuplet.placement = below ? Placement::Below : Placement::Above;
    // Modes that have been set are kept; the others are worked out again on every call, after the
    // beams may have changed.
    if (!tuplet.bracketModeSet) tuplet.bracketMode = NeedsBracket(tuplet) ? TupletBracket::Square : TupletBracket::None;
    if (!tuplet.numberModeSet) {
        // A triplet of 3 in the time of 2 shows the count alone, as does 5 in the time of 4, but 5
        // in the time of 3 shows the ratio.
        tuplet.numberMode = tuplet.actual - 1 > tuplet.normal ? TupletNumber::Ratio : TupletNumber::Count;
    }

    FitBracket(tuplet, events, below);
    tuplet.nestingLevel = NestingLevel(tuplet, events, below);
    // The level is at least 1, so even a tuplet with nothing inside it stands 0.3 clear of the
    // fitted line.
    const float shift = static_cast<float>(tuplet.nestingLevel) * (below ? LevelDistance : -LevelDistance);
    tuplet.startY += shift;
    tuplet.endY += shift;
    CutBracket(tuplet);
}

void PlaceVoltaBracket(MeasureSpan& span) {
    std::vector<LinkAnchor>& anchors = span.anchors;
    CutAtSystemBreaks(span, anchors, *span.first, *span.last);
    for (size_t i = 0; i < anchors.size(); i += 2) {
        // Both ends of a piece share one height, which keeps it level, but each system finds its
        // own.
        anchors[i].y = anchors[i + 1].y = VoltaHeight(*anchors[i].system, span);
        anchors[i + 1].x += BreakGap;  // Right up to the bar line.
    }
    // The true ends are written after the loop, so that they replace the break positions there,
    // including the gap just added to the last one. The bracket stops at the left edge of the
    // closing bar line.
    anchors.front().x = span.first->startOffset;
    anchors.back().x = span.last->startOffset + span.last->TotalWidth() - BarlineWidth(span.last->barlineStyle);
}

}  // namespace varnelo
