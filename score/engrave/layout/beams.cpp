/*
 * Replaces the beams of a voice and sets the direction and length of the stems under them. Runs of
 * events, found elsewhere, are trimmed of outer rests, and each that still has two events gets a
 * maker of its own. The maker first finds how far every stem must reach at least, then fits one
 * slanted line beyond those points, and takes the stem lengths and the heights of all further
 * beams from that line. Heights grow downwards, so a stem that points down has the larger y at its
 * end.
 */
#include "score/engrave/layout/beams.h"

#include "score/engrave/layout/beam_runs.h"
#include "score/engrave/layout/layout_writer.h"
#include "score/engrave/layout/slanted_line.h"
#include "score/engrave/layout/stems.h"
#include "score/engrave/objects/notes/stem_object.h"
#include "score/engrave/symbols/symbol_metrics.h"

namespace varnelo {
namespace {

using Events = std::span<Event* const>;

float ChordMiddleY(const Event& event) {
    return (OuterNoteY(event, true) + OuterNoteY(event, false)) / 2;
}

// The distance from the outer note to the beam. Eighths and sixteenths get 0.525, and each flag
// beyond a sixteenth's adds 0.125, so two more make 0.775. The lower limit of zero keeps an eighth
// from coming out shorter.
float GraceBeamDistance(const Event& event) {
    constexpr float ToUnderline = 0.25f;
    constexpr float Shortest = 0.525f;
    constexpr float PerFurtherBeam = 0.125f;
    if (event.GetStaffType() == StaffType::Numbered) return ToUnderline;
    const int furtherBeams = FlagCount(event.durationCode) - FlagCount(DurationCode::Sixteenth);
    return Shortest + PerFurtherBeam * static_cast<float>(std::max(furtherBeams, 0));
}

/// Where the beam would start if the notes let it: in the middle of the staff.
float RestingHeight(const Staff& staff) {
    // A staff with more lines than this counts as one of full height, so its beams rest at 0.5.
    constexpr int MostLines = 6;
    return (staff.lines <= MostLines ? staff.HeightFactor() : 1) / 2;
}

/// A lone short value leans on the note that it makes a beat with, else on the longer of its neighbours.
bool StubPointsBack(const Event& event, const Event& previous, const Event& next) {
    const int beat = event.GetMeasure()->timeSignature.BeatTicks();
    const int previousTicks = DurationToTicks(previous.GetDuration());
    // With a beat of 480 ticks, a value of 120 after one of 360 completes the beat and points
    // back. Where the sum is not a beat, neighbours of equal length make it point forward.
    return previousTicks + DurationToTicks(event.GetDuration()) == beat ||
           DurationToTicks(next.GetDuration()) < previousTicks;
}

Events WithoutOuterRests(Events events) {
    constexpr size_t MostEvents = 64;
    // The cut comes before the trimming, so a rest that it leaves at the end is dropped too. Rests
    // between chords stay.
    events = events.first(std::min(events.size(), MostEvents));
    while (!events.empty() && events.front()->IsRest()) events = events.subspan(1);
    while (!events.empty() && events.back()->IsRest()) events = events.first(events.size() - 1);
    return events;
}

/// The beams over one run of chords or of grace events.
class BeamMaker {
public:
    // Needs at least two events: the line is fitted over the distance between the first and the
    // last, and a stub needs a neighbour.
    BeamMaker(Voice& voice, Events events)
        : voice_(voice),
          events_(events),
          grace_(events.front()->IsGrace()),
          direction_(grace_ ? GraceStemDirection(*events.front()) : GroupStemDirection(events)),
          stemEnds_(PointsAlong(events, [this](const Event& event) { return ShortestStemEnd(event); })) {}

    void Make() {
        // Must come first, since every height below is read from the fitted line.
        FitLine();
        BeamGroup& primary = AddBeam(0, events_.size() - 1, BeamKind::Full, 0);
        // Only the primary beam determines the stems; the further beams lie at an offset from it.
        for (size_t i = 0; i < events_.size(); ++i) ReachBeam(*events_[i], HeightAt(i), primary);

        // Further beams lie towards the notes, but further underlines away from the digits.
        const bool numbered = voice_.owner->GetStaffType() == StaffType::Numbered;
        const float step = numbered ? UnderlineThickness + BeamGap : -Outwards() * (BeamThickness + BeamGap);
        float offset = 0;
        for (const DurationCode level :
             {DurationCode::Sixteenth, DurationCode::ThirtySecond, DurationCode::SixtyFourth}) {
            // The offset adds up from level to level: one step for sixteenths, two for
            // thirty-seconds, three for sixty-fourths, all at the scale of the first event.
            offset += step * EventScale(*events_.front());
            AddSecondaryBeams(level, offset);
        }
    }

private:
    bool IsDown() const { return direction_ == StemDirection::Down; }
    float Outwards() const { return IsDown() ? 1.0f : -1.0f; }
    float HeightAt(size_t index) const { return line_.At(stemEnds_[index].x); }

    float ShortestStemEnd(const Event& event) const {
        // All grace events take the distance of the last one, so they share one shortest stem
        // length.
        const float length = grace_ ? GraceBeamDistance(*events_.back()) : StemLength(event, true);
        return OuterNoteY(event, IsDown()) + Outwards() * length;
    }

    void FitLine() {
        const float base = grace_ ? stemEnds_.back().y : RestingHeight(*voice_.owner->staff);
        // The line follows the middles of the chords, and is only then moved clear of the shortest
        // stem ends.
        line_ = SlantedLine::Following(PointsAlong(events_, ChordMiddleY), base);
        line_.Clear(stemEnds_, IsDown());

        // The last stem reaches the middle of the staff as well.
        const float width = stemEnds_.back().x;
        // Turns the line about its start until its end is at the base. For stems down with a base
        // of 0.5, a start at 0.6 and an end at 0.4 over a width of 2, the slope becomes -0.05. The
        // end moves outwards only, so the line still clears the stems.
        if (!grace_ && (line_.At(width) - base) * Outwards() < 0) line_.slope = (base - line_.startY) / width;
    }

    void ReachBeam(Event& event, float beamY, BeamGroup& beam) const {
        // The address of the primary beam is handed out before the secondary beams are added, so
        // the voice's beams must stay where they are while their list grows.
        LayoutWriter::SetBeamGroup(event, &beam);
        event.stemDirection = direction_;
        // Positive when the beam lies on the stem's side of the note: a stem up from 0.75 to a
        // beam at 0 is 0.75 long.
        event.stemLength = (beamY - OuterNoteY(event, IsDown())) * Outwards();
    }

    BeamGroup& AddBeam(size_t first, size_t last, BeamKind kind, float offset) {
        return voice_.beams.Emplace(BeamGroup{events_[first], events_[last], HeightAt(first) + offset,
                                              HeightAt(last) + offset, kind, direction_});
    }

    void AddSecondaryBeams(DurationCode level, float offset) {
        // Shorter values have higher codes, so an event of thirty-seconds belongs to the sixteenth
        // level as well.
        const auto belongs = [&](size_t i) { return !events_[i]->IsRest() && events_[i]->durationCode >= level; };
        for (size_t first = 0; first < events_.size(); ++first) {
            if (!belongs(first)) continue;
            size_t last = first;
            // A break is stored with the event that starts the new part, so the following event is
            // asked. Of four sixteenths with a break at the third, two beams of two are made.
            while (last + 1 < events_.size() && belongs(last + 1) &&
                   !BreaksBeamAt(events_[last + 1]->beamBreak, level)) {
                ++last;
            }
            if (last > first) {
                AddBeam(first, last, BeamKind::Full, offset);
            } else {
                AddStub(first, offset);
            }
            first = last;
        }
    }

    // A stub is stored with a neighbour as its other end, which gives it the slope of the line.
    // The first event can only point forward and the last only back.
    void AddStub(size_t index, float offset) {
        const bool isLast = index + 1 == events_.size();
        if (isLast || (index > 0 && StubPointsBack(*events_[index], *events_[index - 1], *events_[index + 1]))) {
            AddBeam(index - 1, index, BeamKind::StubAtLast, offset);
        } else {
            AddBeam(index, index + 1, BeamKind::StubAtFirst, offset);
        }
    }

    Voice& voice_;
    // The order of these members counts, as they are initialised in it: the direction reads
    // grace_, and the stem ends read events_, grace_ and direction_.
    const Events events_;
    const bool grace_;
    const StemDirection direction_;
    const std::vector<PointF> stemEnds_;
    SlantedLine line_;
};

void BeamRuns(Voice& voice, const std::vector<EventRun>& runs) {
    for (const EventRun& run : runs) {
        if (const Events beamed = WithoutOuterRests(run); beamed.size() > 1) BeamMaker(voice, beamed).Make();
    }
}

}  // namespace

void BuildBeams(Voice& voice) {
    // Beams of chords and of grace events share this one list, so it is cleared once, before
    // either kind is added.
    voice.ClearBeams();
    BeamRuns(voice, FindBeamRuns(voice));
    for (const Chord& chord : voice.events) BeamRuns(voice, FindGraceBeamRuns(chord));
}

}  // namespace varnelo
