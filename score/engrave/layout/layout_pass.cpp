#include "score/engrave/layout/layout_pass.h"

#include <unordered_set>

#include "score/engrave/layout/brackets.h"
#include "score/engrave/layout/curves.h"
#include "score/engrave/layout/line_breaking.h"
#include "score/engrave/layout/part_labels.h"
#include "score/engrave/layout/range_lines.h"
#include "score/engrave/layout/ties.h"
#include "score/engrave/layout/voice_placement.h"
#include "score/engrave/symbols/score_text.h"
#include "score/model/traversal.h"

// Every marking belongs to the measure where it starts, and is placed and built with it. A measure is placed again when
// it is dirty, or when one is that it depends on: its two neighbours, and those that its markings reach.

namespace varnelo {
namespace {

/// The voices are placed whether dirty or not (`PlaceDirtyVoices`), which spares a visit to each of them here.
void MarkEverythingDirty(Score& score) {
    for (Measure& measure : score.measures) measure.dirty = true;
    for (Page& page : score.Pages()) page.layout.MarkAll();
}

void MeasureHeadings(Score& score) {
    const float oldTitleHeight = score.Heading(HeadingKind::Title).height;
    for (ScoreHeading& heading : score.headings) {
        const SizeF size = heading.text.empty() ? SizeF{} : MeasurePaddedText(heading.text, heading.font);
        heading.width = size.width;
        heading.height = size.height;
    }
    // The others stand under the title.
    if (score.Heading(HeadingKind::Title).height == oldTitleHeight) return;
    for (ScoreHeading& heading : score.headings) heading.layout.MarkAll();
}

/// What the visit that orders marking ends finds while it has a measure's chords in the cache: which measures have any
/// marking to place, and which voices have chords with a tie, slur, note link or lyric. Placing the markings then
/// walks only those, where a second walk through every chord of a large score would read it all from memory again.
/// A measure that the first visit did not see is walked whole.
class MarkingCarriers {
public:
    explicit MarkingCarriers(size_t measureCount) : seen_(measureCount), carries_(measureCount) {}

    void Saw(const Measure& measure) { seen_[measure.index] = true; }
    void AddMeasure(const Measure& measure) { carries_[measure.index] = true; }
    void AddVoice(const Voice& voice) { voices_.insert(&voice); }

    bool MayCarry(const Measure& measure) const { return !seen_[measure.index] || carries_[measure.index]; }
    bool MayCarry(const Measure& measure, const Voice& voice) const {
        return !seen_[measure.index] || voices_.contains(&voice);
    }

private:
    std::vector<bool> seen_;
    std::vector<bool> carries_;
    std::unordered_set<const Voice*> voices_;
};

bool CarriesMarkings(const Chord& chord) {
    if (!chord.lyrics.empty()) return true;
    for (const Note& note : chord.notes) {
        if (note.tie) return true;
    }
    return false;
}

bool CarriesMarkings(const Event& event) {
    if (!event.slurs.empty()) return true;
    for (const Note& note : event.notes) {
        if (!note.links.empty()) return true;
    }
    return false;
}

/// An edit may have moved one end of a marking past the other. Adds the measures that such markings start in now.
void OrderMarkingEnds(const StaffMeasure& staffMeasure, std::vector<Measure*>& newStarts, MarkingCarriers& carriers) {
    FetchAhead(staffMeasure);
    bool measureCarries = false;
    for (const std::vector<RangeMarking*>& markings : staffMeasure.rangeMarkings) {
        measureCarries = measureCarries || !markings.empty();
        for (RangeMarking* marking : markings) {
            if (!marking->IsInScore() || !marking->End().IsBefore(marking->Start())) continue;
            std::swap(marking->Start(), marking->End());
            newStarts.push_back(marking->Start().staffMeasure->measure);
        }
    }
    bool carries = false;
    const auto orderEnds = [&](const Event& event) {
        carries = carries || CarriesMarkings(event);
        for (Slur* slur : event.slurs) {
            if (!slur->IsComplete() || !slur->first->IsAfter(*slur->last)) continue;
            std::swap(slur->first, slur->last);
            newStarts.push_back(slur->first->GetMeasure());
        }
        for (const Note& note : event.notes) {
            for (const NoteLink* link : note.links) {
                if (link->IsInScore()) newStarts.push_back(LeadingNote(*link).event->GetMeasure());
            }
        }
    };
    for (const Voice& voice : staffMeasure.voices) {
        carries = false;
        ForEachChordFetchingAhead(voice, [&](const Chord& chord) {
            carries = carries || CarriesMarkings(chord);
            ForEachEvent(chord, orderEnds);
        });
        if (carries) carriers.AddVoice(voice);
        measureCarries = measureCarries || carries || !voice.tuplets.empty();
    }
    if (measureCarries) carriers.AddMeasure(*staffMeasure.measure);
}

/// In a full layout every voice is placed.
void PlaceDirtyVoices(const Measure& measure, bool all) {
    for (StaffMeasure& staffMeasure : measure.staffMeasures) {
        for (Voice& voice : staffMeasure.voices) {
            if (voice.dirty || all) PlaceVoice(voice);
        }
        staffMeasure.dirty = false;
    }
}

/// Both steps in one visit to each measure, while its events are still in the cache: neither looks at what the other
/// does to other measures. A measure that becomes dirty only through the ends of a marking gets its voices afterwards.
void OrderMarkingEndsAndPlaceVoices(Score& score, MarkingCarriers& carriers, bool full) {
    std::vector<Measure*> newStarts;
    for (const Measure& measure : score.measures) {
        if (!measure.dirty) continue;
        carriers.Saw(measure);
        for (const StaffMeasure& staffMeasure : measure.staffMeasures) {
            OrderMarkingEnds(staffMeasure, newStarts, carriers);
        }
        PlaceDirtyVoices(measure, full);
    }
    std::ranges::sort(newStarts, {}, &Measure::index);
    for (Measure* measure : newStarts) {
        if (measure->dirty) continue;
        measure->dirty = true;
        PlaceDirtyVoices(*measure, full);
    }
}

/// By the index of the measure.
std::vector<bool> FindAffectedMeasures(const Score& score) {
    std::vector<bool> affected(score.measures.size());
    std::optional<int> nextDirty;
    for (int index = score.MeasureCount() - 1; index >= 0; --index) {
        const Measure& measure = score.measures[index];
        if (measure.dirty) nextDirty = index;
        // What reaches the end of the score goes on into a measure that is appended, hence one further.
        affected[index] = (nextDirty && *nextDirty - index <= measure.layoutReach + 1) ||
                          (index > 0 && score.measures[index - 1].dirty);
    }
    return affected;
}

void PlaceCurvesFrom(const Event& event) {
    for (Slur* slur : event.slurs) {
        if (slur->first == &event && slur->IsComplete()) PlaceSlur(*slur);
    }
    for (const Note& note : event.notes) {
        for (NoteLink* link : note.links) {
            if (link->IsInScore() && &LeadingNote(*link) == &note) PlaceNoteLink(*link);
        }
    }
}

void PlaceMarkings(const StaffMeasure& staffMeasure, const MarkingCarriers& carriers) {
    FetchAhead(staffMeasure);
    for (const Voice& voice : staffMeasure.voices) {
        if (carriers.MayCarry(*staffMeasure.measure, voice)) {
            ForEachChordFetchingAhead(voice, [](const Chord& chord) {
                PlaceTies(chord);
                ForEachEvent(chord, PlaceCurvesFrom);
                for (TextItem& lyric : chord.lyrics) PlaceLyricLine(lyric);
            });
        }
        for (Tuplet& tuplet : voice.tuplets) PlaceTuplet(tuplet);
    }
    for (const std::vector<RangeMarking*>& markings : staffMeasure.rangeMarkings) {
        for (RangeMarking* marking : markings) {
            if (marking->Start().staffMeasure == &staffMeasure && marking->IsInScore()) SplitBySystems(*marking);
        }
    }
}

void PlaceAffectedMeasures(Score& score, const MarkingCarriers& carriers) {
    const std::vector<bool> affected = FindAffectedMeasures(score);
    for (Measure& measure : score.measures) {
        if (!affected[measure.index]) continue;
        measure.layoutReach = 0;
        if (carriers.MayCarry(measure)) {
            for (const StaffMeasure& staffMeasure : measure.staffMeasures) PlaceMarkings(staffMeasure, carriers);
        }
        measure.layout.MarkAll();
        measure.dirty = false;
    }
    for (MeasureSpan& span : score.measureSpans) {
        if (span.IsPlaced() && affected[span.first->index]) PlaceVoltaBracket(span);
    }
}

}  // namespace

void Layout(Score& score, const BeforeAltering& beforeAltering) {
    const bool full = score.needsFullLayout;
    if (full) MarkEverythingDirty(score);
    MeasureHeadings(score);
    MeasurePartLabels(score);
    BreakIntoSystems(score, beforeAltering);
    MarkingCarriers carriers(score.measures.size());
    OrderMarkingEndsAndPlaceVoices(score, carriers, full);
    PlaceAffectedMeasures(score, carriers);
    score.needsLayout = false;
    score.needsFullLayout = false;
}

void RelayoutIfDirty(Score& score, const BeforeAltering& beforeAltering) {
    if (score.needsLayout || score.needsFullLayout) Layout(score, beforeAltering);
}

}  // namespace varnelo
