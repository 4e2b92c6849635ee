// Builds an event with its notes and all that is written on them.
#include "score/engrave/build/scene_writer.h"
#include "score/engrave/layout/note_geometry.h"
#include "score/engrave/layout/stems.h"
#include "score/engrave/objects/notes/bend_element.h"
#include "score/engrave/objects/notes/event_detail_objects.h"
#include "score/engrave/objects/notes/event_mark_objects.h"
#include "score/engrave/objects/notes/note_head_object.h"
#include "score/engrave/objects/notes/stem_object.h"
#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"
#include "score/engrave/symbols/symbol_metrics.h"

namespace varnelo {
namespace {

// The staff is 1 unit high from top line to bottom line, so a space between two of its five lines
// is 0.25. Staff positions count half spaces up from the bottom line at 0, which puts the top line
// at 8.
constexpr float Space = 0.25f;
constexpr int TopLinePosition = 8;

/// The ledger lines above the staff, or below it. Each reaches under the columns of heads that get as far.
void AddLedgerSegments(const Event& event, bool above, std::vector<LedgerSegment>& segments) {
    constexpr float Overhang = 0.75f;  // From the centre of a head, in head widths.
    int plainLines = 0;
    int displacedLines = 0;
    for (const Note& note : event.notes) {
        int& lines = note.displaced ? displacedLines : plainLines;
        // Two positions make one line and the division drops a half: position 11 needs (11 - 8) /
        // 2 = 1 line above, position 12 needs 2. Heads inside the staff give zero or less, and the
        // maximum keeps the count at 0.
        lines = std::max(lines, (above ? note.staffPosition - TopLinePosition : -note.staffPosition) / 2);
    }
    const float width = NoteheadWidth * EventScale(event);
    // A displaced head stands on the other side of the stem: to the left when the stem points
    // down, to the right when it points up.
    const float displacedX = event.StemPointsDown() ? -width : width;
    for (int line = 1; line <= std::max(plainLines, displacedLines); ++line) {
        const auto [left, right] =
            std::minmax({line <= plainLines ? 0 : displacedX, line <= displacedLines ? displacedX : 0});
        const float distance = Space * static_cast<float>(line);
        // y grows downwards from the top line, so the second line above is at -0.5 and the second
        // below at 1.5.
        segments.push_back({left - Overhang * width, right + Overhang * width, above ? -distance : 1 + distance});
    }
}

std::vector<LedgerSegment> LedgerSegments(const Event& event) {
    std::vector<LedgerSegment> segments;
    if (!event.IsRest() && event.GetStaffType() != StaffType::Tablature) {
        AddLedgerSegments(event, true, segments);
        AddLedgerSegments(event, false, segments);
    }
    return segments;
}

enum class FingeringSide { Left, Above, Below };

// Relies on the order of the Fingering values: those up to LeftThumb go left, those up to RightC
// above, the rest below. A new value must be put into the range of its side.
FingeringSide SideOf(Fingering fingering) {
    if (fingering <= Fingering::LeftThumb) return FingeringSide::Left;
    return fingering <= Fingering::RightC ? FingeringSide::Above : FingeringSide::Below;
}

PointF LeftMarkPosition(const Note& note) {
    constexpr float Baseline = 0.1875f;
    const float headWidth = GetGlyphBounds(NoteheadGlyph(note.event->durationCode)).Width();
    const float accidental = ShowsAccidental(note) ? AccidentalBounds(note).Width() : 0;
    // Half a head width reaches the left edge of the head, and one more keeps the mark away from
    // it. The accidental's width counts only when it is shown, but its offset and gap are always
    // taken off.
    return HeadOffset(note) +
           PointF{-(1.5f * headWidth + note.accidentalOffset + AccidentalGap + accidental), Baseline};
}

/// Clear of the chord and the staff; the marks of a chord keep the order of their notes.
PointF StackedMarkPosition(const Note& note, FingeringSide side) {
    constexpr float MarkDistance = 0.3125f;
    const Event& event = *note.event;
    const bool below = side == FingeringSide::Below;
    const PointF outer = HeadOffset(below ? event.notes.front() : event.notes.back());
    // The two are equal when the stem is on the side of the marks, both below or both above. The
    // marks must then clear the whole stem; on the other side one space from the outer head is
    // enough.
    const float reach = event.StemPointsDown() == below ? event.stemLength : Space;

    const int index = event.notes.IndexOf(note);
    float stack = 0;
    // Notes run from the lowest to the highest, so those between this one and the staff come after
    // it for marks below and before it for marks above. Each one marked on the same side moves
    // this mark out by one step.
    for (const Note& nearer : below ? event.notes.Slice(index + 1, AtEnd) : event.notes.Slice(0, index)) {
        if (SideOf(nearer.fingering) == side) stack += MarkDistance;
    }
    // The limit of one space outside the staff applies before the stack is added, so the steps
    // stay even. Above a chord whose top head is at -0.125 with its stem down, the first mark is
    // at -0.375 and the third at -1.
    return {outer.x, below ? std::max(outer.y + reach, 1 + Space) + stack : std::min(outer.y - reach, -Space) - stack};
}

/// Low dots lie under the underlines, all at the same height.
float OctaveDotsY(const Note& note) {
    constexpr float GraceTop = 0.1875f;
    constexpr float GraceBottom = 0.75f;
    const Event& event = *note.event;
    if (NumberedOctave(note) > 0) return event.IsGrace() ? GraceTop : 0;

    const auto mostFlags = [](const auto& events) {
        // The largest duration code is taken as the one with the most flags. The result is
        // dereferenced, so the list must not be empty; it holds at least the event itself.
        return FlagCount(std::ranges::max_element(events, {}, &Event::durationCode)->durationCode);
    };
    int underlines = 0;
    if (FlagCount(event.durationCode) > 0) {
        // A flagged note takes the deepest underlines in its voice, or among the graces of its
        // main event: an eighth beside a sixteenth counts 2, not 1. A note without flags keeps 0,
        // and its dots stand right at the bottom.
        underlines = event.IsGrace() ? mostFlags(event.MainEvent()->graces) : mostFlags(event.GetVoice()->events);
    }
    const float depth = (UnderlineThickness + BeamGap) * EventScale(event) * static_cast<float>(underlines);
    return (event.IsGrace() ? GraceBottom : 1) + depth;
}

/// Offsets are in staff units from the event's x on the top line.
class EventBuilder {
public:
    // The event's own group is made here, before anything else, since all its parts hang from it.
    // The event must already belong to a staff, which is dereferenced.
    EventBuilder(const SceneWriter& scene, Event& event, LayoutObject& staffGroup)
        : scene_(scene),
          event_(event),
          staff_(*event.GetStaff()),
          group_(scene.Put<LayoutObject>(event.layout, {staffGroup, {event.XFromMeasureStart(), 0}})) {}

    void Build() const {
        // In numbered notation a half note or longer is held by dashes. They share one object with
        // the augmentation dots, which is therefore needed even when the event has no dots.
        const bool hasDashes = IsNumbered() && event_.durationCode <= DurationCode::Half;
        BuildLedgerLines();
        scene_.PutIf<StemObject>(HasStem(event_), event_.stemLayout, {group_}, event_);
        scene_.PutIf<AugmentationDotsObject>(event_.dots > 0 || hasDashes, event_.dotsLayout, {group_}, event_);
        for (Note& note : event_.notes) {
            if (!IsNumbered() || &note == event_.notes.First()) {
                BuildNote(note);
            } else {
                // Layouts left from a time when this note was drawn must go, and a tie that starts
                // on it then finds no head.
                note.FreeLayout();
            }
        }
        for (Articulation& mark : event_.articulations) {
            scene_.Put<ArticulationObject>(mark.layout, {group_, ArticulationOffset(mark)}, mark);
        }
        BuildMarksAtTopNote();
        if (event_.tremolo) BuildTremolo(*event_.tremolo);
    }

private:
    bool IsNumbered() const { return staff_.type == StaffType::Numbered; }

    void BuildLedgerLines() const {
        std::vector<LedgerSegment> segments = LedgerSegments(event_);
        if (segments.empty()) {
            // An event that has moved back into the staff, or become a rest, must drop the lines
            // of an earlier build.
            event_.ledgerLayout.Free();
            return;
        }
        auto& lines = scene_.Obtain<LedgerLinesObject>(event_.ledgerLayout, group_, ChildOrder::First, event_);
        lines.SetSegments(std::move(segments));
        scene_.Place(lines);
    }

    /// The head lies over its stem and ledger lines.
    void BuildNote(Note& note) const {
        const PointF head = HeadOffset(note);
        scene_.Put<NoteHeadObject>(note.headLayout, {group_, head, ChildOrder::Last}, note);
        const bool showsAccidental = ShowsAccidental(note);
        // The arguments are worked out whether or not the object is wanted, so the offset is asked
        // for only when there is an accidental.
        scene_.PutIf<AccidentalObject>(showsAccidental, note.accidentalLayout,
                                       {group_, head + PointF{showsAccidental ? AccidentalOffset(note) : 0, 0}}, note);
        BuildFingering(note);
        if (note.pitchBend) {
            const PointF start{BendStartX(note), note.LineOffset()};
            scene_.Put<BendElement>(note.pitchBend->layout, {group_, start}, *note.pitchBend);
        }
        const bool hasDots = IsNumbered() && !note.IsRest() && NumberedOctave(note) != 0;
        // OctaveDotsY takes any octave that is not above zero as a low one, so it is called only
        // when there are dots to place.
        scene_.PutIf<NumberedOctaveDots>(hasDots, note.octaveDotsLayout,
                                         {group_, {head.x, hasDots ? OctaveDotsY(note) : 0}}, note);
    }

    /// A head that a second puts beside the stem moves its bend on by a head less a stem, whichever way the stem
    /// points; a note so marked on tablature moves its bend back by as much.
    float BendStartX(const Note& note) const {
        constexpr float BesideStem = NoteheadWidth - ThinLineWidth;
        const float aside = staff_.type == StaffType::Tablature ? -BesideStem : BesideStem;
        return (note.displaced ? aside : 0) + RightExtent(event_) + NoteheadWidth;
    }

    void BuildFingering(Note& note) const {
        if (note.fingering == Fingering::None || note.IsRest()) {
            note.fingeringLayout.Free();
            return;
        }
        const FingeringSide side = SideOf(note.fingering);
        const PointF offset = side == FingeringSide::Left ? LeftMarkPosition(note) : StackedMarkPosition(note, side);
        scene_.Put<FingeringElement>(note.fingeringLayout, {group_, offset}, note);
    }

    void BuildMarksAtTopNote() const {
        constexpr float OrnamentRise = 0.375f;
        constexpr PointF BreathDistance{0.195f, 0.5f};
        // An event without notes, such as a rest, has its marks placed from its own x on the top
        // line.
        const PointF top = event_.LastNote() ? HeadOffset(*event_.LastNote()) : PointF{};

        // A head above the staff pushes the ornament up, while one inside leaves it at the top
        // line: a top of -0.25 gives -0.625, and 0.5 gives -0.375. The wavy trill gets no extra
        // rise.
        const float ornamentY = std::min(top.y, 0.0f) - (event_.ornament == Ornament::TrillWave ? 0 : OrnamentRise);
        scene_.PutIf<OrnamentObject>(event_.ornament != Ornament::None, event_.ornamentLayout,
                                     {group_, {top.x, ornamentY}}, event_);
        if (BreathMark* mark = event_.breathMark.get()) {
            // Half a unit below the top head, but never lower than the top line. The mark's own
            // offset is added after that limit and can move it anywhere. Vertical distances follow
            // the staff's scale, horizontal ones do not.
            const PointF offset{top.x + BreathDistance.x + mark->offsetX,
                                std::min(top.y + BreathDistance.y * staff_.scale, 0.0f) + mark->offsetY * staff_.scale};
            scene_.PutIf<BreathMarkObject>(mark->kind != BreathMarkKind::None, mark->layout, {group_, offset}, *mark);
        }
        if (event_.arpeggio) BuildArpeggio(*event_.arpeggio, top);
        if (event_.slideIn) BuildSlide(*event_.slideIn, top);
        if (event_.slideOut) BuildSlide(*event_.slideOut, top);
    }

    void BuildArpeggio(Arpeggio& mark, PointF top) const {
        constexpr PointF Distance{0.18f, 0.125f};
        // The sign stands to the left of both the heads and the room their accidentals take, so it
        // moves out when an accidental appears.
        const PointF offset{HeadExtents(event_).left - AccidentalRoom(event_) - Distance.x + mark.offsetX,
                            top.y + (mark.offsetY - Distance.y) * staff_.scale};
        scene_.PutIf<ArpeggioObject>(mark.kind != ArpeggioKind::None, mark.layout, {group_, offset}, mark);
    }

    void BuildSlide(Slide& slide, PointF top) const {
        constexpr PointF Distance{0.2125f, 0.0625f};
        const float accidentals = AccidentalRoom(event_);
        // A slide into the note ends before any accidentals, with a gap only if there are some; a
        // slide out starts after whatever widens the note on its right.
        const float x = IsSlideIn(slide.kind) ? -(Distance.x + (accidentals > 0 ? accidentals + AccidentalGap : 0))
                                              : Distance.x + ComputeNoteExtraWidth(event_);
        const bool high = slide.kind == SlideKind::InFromAbove || slide.kind == SlideKind::OutUpwards;
        const PointF offset{x + slide.offsetX, (high ? -Distance.y : Distance.y) + slide.offsetY};
        scene_.Put<SlideObject>(slide.layout, {group_, top + offset}, slide);
    }

    void BuildTremolo(Tremolo& tremolo) const {
        const bool twoNotes = IsTwoNoteTremolo(tremolo.kind);
        // Only the first event of a pair draws the bars for both. StartsTremoloPair is checked
        // before Following is dereferenced in the next branch.
        if (tremolo.kind == TremoloKind::None || event_.IsRest() || IsNumbered() ||
            (twoNotes && !event_.StartsTremoloPair())) {
            tremolo.layout.Free();
        } else if (twoNotes) {
            BuildTremoloBars(tremolo, *event_.Following());
        } else {
            // Strokes begin one space past the beams or flags at the stem's end. A whole note has
            // no stem, so its strokes are centred on the head's x.
            const float inset = (event_.GetBeamGroup() ? BeamRoom(event_) : FlagRoom(event_)) + Space;
            const float x = event_.durationCode == DurationCode::Whole ? 0 : event_.StemXOffset();
            scene_.Put<TremoloStrokesObject>(tremolo.layout, {group_, {x, TopStrokeY(event_, inset)}}, tremolo);
        }
    }

    /// The tremolo's strokes keep a distance from the end of a stem.
    float TopStrokeY(const Event& event, float inset) const {
        // The topmost stroke is returned for either stem direction, as strokes are added downwards
        // from it. Three strokes have two gaps, so with a stem down the first lies the inset plus
        // two distances above the stem's end. The count is that of this builder's event, also when
        // the partner is measured.
        const float height = TremoloStrokeDistance * static_cast<float>(TremoloStrokeCount(event_.tremolo->kind) - 1);
        return StemEndY(event) + (event.StemPointsDown() ? -(inset + height) : inset);
    }

    void BuildTremoloBars(Tremolo& tremolo, const Event& partner) const {
        const auto atStem = [&](const Event& event) {
            const float inset = BeamThickness / 2 + (event_.GetBeamGroup() ? BeamRoom(event) + BeamGap : 0);
            // The bars hang in the first event's group, so the partner's x is taken relative to
            // that event.
            return PointF{event.XPosition() - event_.XPosition() + event.StemXOffset(), TopStrokeY(event, inset)};
        };
        auto& bars = scene_.Obtain<TremoloBeamsObject>(tremolo.layout, group_, ChildOrder::Last, tremolo);
        // The object may be kept from an earlier build, and its old bars would otherwise stay
        // beside the new ones.
        bars.ClearBars();
        const PointF from = atStem(event_);
        const PointF to = atStem(partner);
        // A space is left free at each stem, so stems no more than two spaces apart leave no room
        // for a bar. The test also keeps the division below from zero. When it fails, the object
        // stays but has no bars.
        if (partner.StemPointsDown() == event_.StemPointsDown() && to.x - from.x > 2 * Space) {
            // One space along the slope: between stems 1.5 apart with a drop of 0.3 the gap is
            // {0.25, 0.05}, and the bar runs from x 0.25 to 1.25.
            const PointF gap = (to - from) * (Space / (to.x - from.x));
            for (int stroke = 0; stroke < TremoloStrokeCount(tremolo.kind); ++stroke) {
                const PointF drop{0, TremoloStrokeDistance * static_cast<float>(stroke)};
                bars.AddBar(from + gap + drop, to - gap + drop);
            }
        }
        scene_.Place(bars);
    }

    const SceneWriter& scene_;
    Event& event_;
    const Staff& staff_;
    LayoutObject& group_;
};

}  // namespace

void BuildEvent(const SceneWriter& scene, Event& event, LayoutObject& staffGroup) {
    EventBuilder(scene, event, staffGroup).Build();
}

}  // namespace varnelo
