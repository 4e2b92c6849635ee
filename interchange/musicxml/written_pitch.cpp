#include "interchange/musicxml/written_pitch.h"

#include <set>

#include "interchange/performance/performance_time.h"
#include "score/model/traversal.h"

namespace varnelo::musicxml {
namespace {

/// From the measure of its start direction to that of its last note. Where its first note lies in a later measure, it
/// begins after everything of the start measure, until its place is found.
void AttachOctaveLine(Score& score, PendingLine& line) {
    if (line.firstEvent->IsAfter(*line.lastEvent)) std::swap(line.firstEvent, line.lastEvent);
    StaffMeasure& start = *line.startMeasure;
    line.marking = &score.NewRangeMarking(line.kind, line.subtype);
    if (line.firstEvent->GetStaffMeasure() == &start) {
        line.marking->SetStart({.x = line.firstEvent->x, .target = line.firstEvent});
    } else {
        line.marking->SetStart({.x = start.measure->width + start.measure->extraWidth});
    }
    line.marking->SetEnd({.x = line.lastEvent->x, .target = line.lastEvent});
    line.marking->Attach(start, *line.lastEvent->GetStaffMeasure());
}

/// An accidental holds within its voice. A note whose step another voice of the staff has altered shows its own as
/// well, so that no reader takes it the other way.
void WriteAccidental(Note& note, KeySignature& ofStaff, KeySignature& ofVoice) {
    const Accidental wanted = note.spellingPreference;
    const bool soundsRight = ofStaff.InForce(note.step) == wanted && ofVoice.InForce(note.step) == wanted;
    if (note.accidental == Accidental::None && !soundsRight && !note.IsTiedFromPrevious()) note.accidental = wanted;
    note.spellingPreference = note.accidental;
    ofStaff.Apply(note.GetSpelling());
    ofVoice.Apply(note.GetSpelling());
}

void WriteAccidentalsOf(const StaffMeasure& staffMeasure) {
    KeySignature ofStaff(staffMeasure.key);
    std::array<KeySignature, VoiceCount> ofVoice{ofStaff, ofStaff, ofStaff, ofStaff};
    for (const TimedChord& timed : ChordsInTime(staffMeasure)) {
        if (timed.chord->IsRest()) continue;
        ForEachEvent(*timed.chord, [&](const Event& event) {
            for (Note& note : event.notes) WriteAccidental(note, ofStaff, ofVoice[timed.chord->voice->number]);
        });
    }
}

}  // namespace

void AttachOctaveLines(Score& score, std::vector<PendingLine>& lines, const std::set<const Note*>& unshifted) {
    std::set<const StaffMeasure*> covered;
    for (PendingLine& line : lines) {
        if (line.kind != RangeKind::OctaveLine || !line.firstEvent) continue;
        AttachOctaveLine(score, line);
        const int first = line.startMeasure->MeasureIndex();
        ForEachStaffMeasure(score,
                            {first, line.lastEvent->MeasureIndex() - first + 1, line.startMeasure->StaffIndex(), 1},
                            [&](const StaffMeasure& staffMeasure) { covered.insert(&staffMeasure); });
    }
    for (const StaffMeasure* staffMeasure : covered) {
        ForEachChord(*staffMeasure, [&](const Chord& chord) {
            const int steps = -chord.OctaveShift() * StepsPerOctave;
            ForEachEvent(chord, [&](Event& event) {
                if (event.IsRest() || steps == 0) return;
                for (Note& note : event.notes) {
                    if (!unshifted.contains(&note)) note.step = ClampStep(note.step + steps);
                }
                event.MarkDirty();
            });
        });
    }
}

void WriteAccidentals(Score& score) {
    ForEachStaffMeasure(score, WriteAccidentalsOf);
}

}  // namespace varnelo::musicxml
