/*
 * Works out the anchors of slurs, arcs and straight lines between notes. A curve gets a side
 * unless one is fixed, is cut at the system breaks, and has its anchors read in pairs, the start
 * and end of one segment. Its outer ends come from the notes, those at a break from the staff, and
 * each segment is then shaped on its own to clear the events between. Straight lines need neither
 * side nor shaping. Heights grow downwards, so above means a smaller y.
 */
#include "score/engrave/layout/curves.h"

#include "score/engrave/layout/note_geometry.h"
#include "score/engrave/layout/stems.h"
#include "score/engrave/layout/system_breaks.h"
#include "score/engrave/scene/curve_geometry.h"
#include "score/engrave/symbols/symbol_metrics.h"

namespace varnelo {
namespace {

/// Between a head and the curve or line that leaves it.
constexpr float HeadGap = 0.1f;

bool IsNumbered(const Event& event) {
    return event.GetStaffType() == StaffType::Numbered;
}

/// Its x on its top line, from the origin of its system.
PointF OnSystem(const Event& event) {
    return event.GetStaffMeasure()->Origin() + PointF{event.XPosition(), 0};
}

PointF PointOf(const LinkAnchor& anchor) {
    return {anchor.x, anchor.y};
}

void MoveAnchor(LinkAnchor& anchor, PointF point) {
    anchor.x = point.x;
    anchor.y = point.y;
}

/// Below only where every stem points up, and not for a long phrase.
Placement AutomaticSide(const std::vector<Event*>& events) {
    constexpr size_t LongPhrase = 6;
    const auto hasStemDown = [](const Event* event) { return !event->IsGrace() && event->StemPointsDown(); };
    // An empty list, as between two voices, goes above; returning here also keeps `front` and
    // `back` from being asked of it. The stems of grace notes have no say.
    if (events.empty() || std::ranges::any_of(events, hasStemDown)) return Placement::Above;
    // Within one measure any number of events is short. Across a barline, five events still go
    // below and six go above.
    const bool isShort = events.front()->GetMeasure() == events.back()->GetMeasure() || events.size() < LongPhrase;
    return isShort ? Placement::Below : Placement::Above;
}

/// What a curve must not cross: the heads with their stem, and each accidental.
void AddObstacles(const Event& event, std::vector<RectF>& boxes) {
    constexpr float Clearance = 0.05f;
    if (event.notes.empty()) return;
    const PointF origin = OnSystem(event);
    RectF body = HeadBounds(event.notes.front());
    for (const Note& note : event.notes) {
        body.IncludeRect(HeadBounds(note));
        // Kept out of the body, whose side edges are where the curve gets tested.
        if (ShowsAccidental(note)) boxes.push_back(Moved(AccidentalBounds(note), origin + HeadOffset(note)));
    }
    if (HasStem(event)) body.IncludePoint(0, StemEndY(event));
    if (const float dots = IsNumbered(event) ? OctaveDotsRoom(event.notes.front()) : 0; dots > 0) {
        body.IncludePoint(0, OuterNoteY(event, true) - OctaveDotRoom - dots);
    }
    boxes.push_back(Moved(body.Inflated(0, Clearance), origin));
}

/// How much further the curve must bulge to clear the boxes; negative for downwards.
float PushToClear(const Bezier& curve, const std::vector<RectF>& boxes, bool below) {
    float push = 0;
    for (const RectF& box : boxes) {
        // Only the side edges are tested. For a box from 10 to 14 and a curve at 12, a curve above
        // needs 12 - 10 = 2 and one below 12 - 14 = -2. Merely touching the top or bottom needs no
        // push.
        for (const float x : {box.left, box.right}) {
            for (const float y : BezierYAtX(x, curve)) {
                if (y <= box.top || y >= box.bottom) continue;
                push = below ? std::min(push, y - box.bottom) : std::max(push, y - box.top);
            }
        }
    }
    return push;
}

/// A slur or arc before it is cut at the system breaks.
struct Curve {
    // The struct holds references, so the caller must keep the events alive until `PlaceCurve`
    // returns.
    const Event& first;
    const Event& last;
    /// From the first to the last; none when those lie in different voices.
    const std::vector<Event*>& events;
    bool below;
    // Each end is measured from the origin of its own system, so the two share no frame when the
    // systems differ.
    PointF start;
    PointF end;
    /// From the staff to where the curve breaks.
    float breakDistance;
};

constexpr float BreakDistance = 0.25f;

void ShapeSegment(LinkAnchor& start, LinkAnchor& end, const Curve& curve) {
    std::vector<RectF> boxes;
    const auto systemIndex = [](const Event* event) { return event->GetMeasure()->system->index; };
    // The search needs the events in score order, with system indices that never fall. An empty
    // list yields no obstacles, and the default curve stays.
    for (const Event* event : std::ranges::equal_range(curve.events, start.system->index, {}, systemIndex)) {
        if (event != &curve.first && event != &curve.last) AddObstacles(*event, boxes);
    }
    const CurveControls controls = DefaultCurveControls(PointOf(start), PointOf(end), curve.below);
    const Bezier plain = ControlPointsFromOffsets(PointOf(start), controls.start, PointOf(end), controls.end);
    const float push = PushToClear(plain, boxes, curve.below);
    // The control offsets take the whole push and the ends half of it: a push of 2 adds 2 to both
    // offsets and raises both ends by 1, while -2 lowers them by 1.
    for (const auto& [anchor, control] : {std::pair(&start, controls.start), std::pair(&end, controls.end)}) {
        anchor->curveT = control.x;
        anchor->curveH = control.y + push;
        anchor->y -= push / 2;
    }
}

void PlaceCurve(SegmentedLayout& marking, std::vector<LinkAnchor>& anchors, const Curve& curve) {
    CutAtSystemBreaks(marking, anchors, *curve.first.GetMeasure(), *curve.last.GetMeasure());
    const Staff& staff = *curve.first.GetStaff();
    const float breakY = curve.below ? staff.HeightFactor() + curve.breakDistance : -curve.breakDistance;
    // Every anchor first gets the height for a break, and then the outer two are overwritten. Of
    // six anchors, 1 to 4 keep the break height.
    for (LinkAnchor& anchor : anchors) anchor.y = anchor.system->StaffTop(staff.index) + breakY;
    MoveAnchor(anchors.front(), curve.start);
    MoveAnchor(anchors.back(), curve.end);
    for (size_t i = 0; i < anchors.size(); i += 2) ShapeSegment(anchors[i], anchors[i + 1], curve);
}

float SlurEndX(const Event& event, bool below, bool atStart) {
    float x = atStart ? HeadGap : -HeadGap;
    if (atStart && below && IsNumbered(event)) x += NoteheadWidth;
    // On the stem's side the end moves half a head towards the stem: left for a stem down, right
    // for a stem up.
    if (below == event.StemPointsDown()) x += below ? -NoteheadWidth / 2 : NoteheadWidth / 2;
    return x * EventScale(event);
}

float SlurEndY(const Event& event, bool below, float extraDistance) {
    constexpr float FromHead = 0.1875f;
    constexpr float DigitRoom = 0.25f;
    float distance = FromHead + extraDistance;
    if (IsNumbered(event)) {
        // Octave dots take room only from a curve above. Without dots and at full scale, that end
        // stands 0.1875 + 0.25 = 0.4375 from the note.
        const float dots = below || event.notes.empty() ? 0 : OctaveDotsRoom(event.notes.front());
        distance += (DigitRoom + dots) * EventScale(event);
    }
    return OuterNoteY(event, below) + (below ? distance : -distance);
}

PointF ArcEnd(const Note& note, bool below, bool atStart) {
    constexpr float OffCentre = 0.0625f;
    const float x = NoteheadWidth / 2 + (note.event->GetStaffType() == StaffType::Tablature ? 0 : HeadGap);
    return OnSystem(*note.event) + PointF{atStart ? x : -x, note.LineOffset() + (below ? OffCentre : -OffCentre)};
}

void PlaceNoteArc(StringArticulationGroup& arc, const Note& from, const Note& to) {
    const std::vector<Event*> events = CollectRange(*from.event, *to.event);
    // The choice is stored in the arc, and the ends and the shape below follow from it.
    if (!arc.HasFixedDirection()) arc.direction = AutomaticSide(events);
    const bool below = arc.direction == Placement::Below;
    PlaceCurve(
        arc, arc.anchors,
        {*from.event, *to.event, events, below, ArcEnd(from, below, true), ArcEnd(to, below, false), BreakDistance});
}

/// A glissando or shift slide, which keeps its slope through the system breaks.
void PlaceStraightLine(NoteLink& line, const Note& from, const Note& to) {
    const Event& first = *from.event;
    const Event& last = *to.event;
    std::vector<LinkAnchor>& anchors = line.anchors;
    CutAtSystemBreaks(line, anchors, *first.GetMeasure(), *last.GetMeasure());
    anchors.front().x = LineX(first) + HeadExtents(first).right + RightExtent(first) + HeadGap;
    anchors.back().x = LineX(last) + HeadExtents(last).left - (ArpeggioRoom(last) + AccidentalRoom(last) + HeadGap);

    const auto heightOn = [](const LinkAnchor& anchor, const Note& note) {
        // Both notes are measured on the system of the anchor, so a segment on any system heads
        // for the right height there.
        return anchor.system->StaffTop(note.event->StaffIndex()) + note.LineOffset();
    };
    float length = 0;
    for (size_t i = 0; i < anchors.size(); i += 2) length += anchors[i + 1].x - anchors[i].x;
    float covered = 0;
    for (size_t i = 0; i < anchors.size(); ++i) {
        // Only the end of a segment adds to the distance, so the next start repeats its share and
        // the slope carries on over the break. Segments of 30 and 10 give shares 0, 0.75, 0.75 and
        // 1.
        if (i % 2 != 0) covered += anchors[i].x - anchors[i - 1].x;
        // Without any length to divide by, starts take the height of the first note and ends that
        // of the last.
        const float share = IsNearZero(length) ? static_cast<float>(i % 2) : covered / length;
        anchors[i].y = std::lerp(heightOn(anchors[i], from), heightOn(anchors[i], to), share);
    }
}

}  // namespace

void PlaceSlur(Slur& slur) {
    constexpr float AtStemsDistance = 0.2f;
    const Event& first = *slur.first;
    const Event& last = *slur.last;
    const std::vector<Event*> events = CollectRange(first, last);
    if (!slur.HasFixedDirection()) {
        const bool atGrace = !IsNumbered(first) && (first.IsGrace() || last.IsGrace());
        slur.direction = atGrace ? Placement::Below : AutomaticSide(events);
    }
    const bool below = slur.direction == Placement::Below;
    // Added at the break as well as at both ends, which puts a break 0.25 + 0.2 = 0.45 from the
    // staff.
    const float extra = slur.atStems ? AtStemsDistance : 0;
    const PointF start = OnSystem(first) + PointF{SlurEndX(first, below, true), SlurEndY(first, below, extra)};
    const PointF end = OnSystem(last) + PointF{SlurEndX(last, below, false), SlurEndY(last, below, extra)};
    PlaceCurve(slur, slur.anchors, {first, last, events, below, start, end, BreakDistance + extra});
}

Note& LeadingNote(const NoteLink& link) {
    // When neither event is after the other, `from` leads.
    return link.from->event->IsAfter(*link.to->event) ? *link.to : *link.from;
}

void PlaceNoteLink(NoteLink& link) {
    const Note& from = LeadingNote(link);
    // Comparing addresses works because `LeadingNote` returns one of the link's own two notes, not
    // a copy.
    const Note& to = &from == link.from ? *link.to : *link.from;
    if (auto* arc = dynamic_cast<StringArticulationGroup*>(&link)) {
        PlaceNoteArc(*arc, from, to);
    } else {
        PlaceStraightLine(link, from, to);
    }
}

}  // namespace varnelo
