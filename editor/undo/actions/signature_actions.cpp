/*
 * Builds the undoable actions that change clefs, keys and time signatures and that transpose. A
 * factory wraps a script, and the script works on the score through a Journal, which is told of
 * the bars before they change. Runs of bars with the same value are looked up when the script
 * runs, so an earlier step can alter how far they reach. Key changes that move notes and both
 * kinds of transposition come down to a list of Transposition records, complete before
 * TransposeAll alters the first bar. A time signature and the pouring that may follow it are
 * separate actions, joined in that order.
 */
#include "editor/undo/actions/signature_actions.h"

#include <algorithm>
#include "editor/undo/edits/linked.h"
#include "editor/undo/edits/rhythm_edit.h"
#include "editor/undo/edits/staff_edits.h"
#include "score/model/editing/transposition.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

/// From a record on, for as long as the next has the same value.
template <class Record, class Owner, class Value>
std::vector<Record*> RunFrom(Record& first, Value Owner::*value) {
    // The whole run is gathered before a caller changes a bar, since the walk keeps comparing with
    // the first record. With keys G, G, D, G the run is the first two: the later G is not reached.
    std::vector<Record*> run;
    for (Record* each = &first; each && each->*value == first.*value; each = each->Next()) run.push_back(each);
    return run;
}

// A run follows Next without gaps, so its first bar and its length describe it fully.
void TouchRun(Journal& journal, int firstMeasure, size_t length) {
    journal.TouchRange({firstMeasure, static_cast<int>(length)});
}

/// A staff-measure that gets a key, and whose notes move by so many semitones.
struct Transposition {
    // The key here is the one to come; the present one stays on the staff-measure until
    // TransposeAll replaces it.
    StaffMeasure* staffMeasure;
    Key key;
    int semitones;
};

/// Transposing reads each bar by itself, so it must find the accidentals that ties bring over the bar line written.
void WriteOutTiedAccidentals(Journal& journal, const std::vector<Transposition>& transpositions) {
    NoteEdit edit(journal);
    for (const Transposition& transposition : transpositions) {
        // Percussion is passed over here because NewKeyAction can be given such a staff-measure,
        // while TransposeRange filters them out itself.
        if (transposition.staffMeasure->GetStaffType() == StaffType::Percussion) continue;
        for (const Voice& voice : transposition.staffMeasure->voices) {
            if (voice.IsEmpty()) continue;
            std::vector<std::pair<Note*, Spelling>> carried;
            // A tie from an earlier bar can only arrive at the first event of a voice, so the
            // later ones are not looked at.
            for (Note& note : voice.FirstEvent()->notes) {
                if (!note.TieSource()) continue;
                const Accidental sounding = SoundingAccidental(note);
                // Only a note whose played pitch differs from that of its step with the sounding
                // accidental needs the accidental written. An F that is tied to an F sharp in the
                // bar before is the typical case.
                if (DiatonicToMidi(note.step, 0, sounding) != note.PlayedPitch())
                    carried.push_back({&note, {note.step, sounding}});
            }
            // All notes of the chord have been read by now, so a new spelling cannot influence how
            // its neighbours are judged.
            for (const auto& [note, spelling] : carried) edit.Spell(*note, spelling);
        }
    }
    edit.Finish();
}

// Carries out a complete list in three rounds: tied accidentals are written out, every bar is
// touched and its ties are watched, and only then do keys and notes change. The second round must
// cover the whole list first, because a tie can lead from one bar of it into the next.
void TransposeAll(Journal& journal, const std::vector<Transposition>& transpositions) {
    WriteOutTiedAccidentals(journal, transpositions);
    NoteEdit edit(journal);
    for (const Transposition& transposition : transpositions) {
        journal.Touch(*transposition.staffMeasure);
        for (const Voice& voice : transposition.staffMeasure->voices) edit.WatchTies(voice);
    }
    for (const auto& [staffMeasure, key, semitones] : transpositions) {
        // SetSignature overwrites the key on the staff-measure, and Transpose still needs the one
        // that the notes were written under.
        const Key writtenKey = staffMeasure->key;
        SetSignature(*staffMeasure, staffMeasure->clef, key);
        Transpose(*staffMeasure, writtenKey, semitones);
        ForEachEvent(*staffMeasure, [&](Event& event) { edit.Changed(event); });
    }
    edit.Finish();
}

/// `plan` answers the transposition of a staff-measure of the range, or of one that is linked to it.
template <class Plan>
void TransposeRange(Journal& journal, const ScoreRange& range, Plan plan) {
    const Score& score = journal.GetScore();
    // The plans are all made before anything changes, so `plan` can go by the keys that the bars
    // have now.
    std::vector<Transposition> transpositions;
    for (const Staff* staff : StavesWithLinked(score, range)) {
        if (staff->type == StaffType::Percussion) continue;
        ForEachStaffMeasure(score, {range.firstMeasure, range.measureCount, staff->index, 1}, [&](StaffMeasure& each) {
            const Transposition planned = plan(each);
            // A bar that would keep both its key and its pitches is left out, and so it is not
            // touched either.
            if (planned.semitones != 0 || planned.key != each.key) transpositions.push_back(planned);
        });
    }
    TransposeAll(journal, transpositions);
}

// `starts` holds one staff-measure for each staff concerned. Those that have the key already drop
// out when the action is made, and with none left the answer is null.
Action NewKeyAction(std::wstring_view name, Score& score, std::vector<StaffMeasure*> starts, Key key,
                    KeyChange change) {
    std::erase_if(starts, [&](const StaffMeasure* start) { return start->key == key; });
    if (starts.empty()) return nullptr;
    return NewAction(name, score, [=](Journal& journal) {
        std::vector<Transposition> transpositions;
        for (StaffMeasure* start : starts) {
            // Every staff has its own run. If one staff reads G, G, D and another G, G, G, a
            // change to A on the first bar takes two bars of the one and three of the other.
            const std::vector<StaffMeasure*> run = RunFrom(*start, &StaffMeasure::key);
            TouchRun(journal, start->MeasureIndex(), run.size());
            for (StaffMeasure* each : run) transpositions.push_back({each, key, change.semitones});
        }
        if (change.adjustNotes) {
            TransposeAll(journal, transpositions);
            return;
        }
        // Only the signature is replaced here, and `semitones` plays no part.
        for (const Transposition& each : transpositions) SetSignature(*each.staffMeasure, each.staffMeasure->clef, key);
    });
}

}  // namespace

// The staff-measure is held by reference and is asked at run time whether it is still in the
// score, so the object must outlive the action.
Action NewSetClefAction(Score& score, StaffMeasure& staffMeasure, Clef clef, bool moveNotes) {
    const auto script = [=, &staffMeasure](Journal& journal) {
        if (!staffMeasure.IsInScore()) return;
        Staff& staff = *staffMeasure.staff;
        // This can change the type of the staff, which is why the next line reads it anew. A clef
        // that belongs to another type than the standard one is done after this.
        if (staff.type != ClefStaffType(clef)) SetStaffType(journal, staff, ClefStaffType(clef));
        if (staff.type != StaffType::Standard || staffMeasure.clef == clef) return;

        // Linked staves must go on sounding alike.
        const int shift = moveNotes && !staff.HasLinkedStaves() ? ClefOffset(staffMeasure.clef) - ClefOffset(clef) : 0;
        const std::vector<StaffMeasure*> run = RunFrom(staffMeasure, &StaffMeasure::clef);
        TouchRun(journal, staffMeasure.MeasureIndex(), run.size());
        for (StaffMeasure* each : run) {
            SetSignature(*each, clef, each->key);
            ForEachEvent(*each, [&](Event& event) { event.ShiftSteps(shift); });
        }
    };
    return NewAction(L"Stel Sleutel in", score, script, Notice::ScoreChanged);
}

Action MakeSetKeySignatureAction(Score& score, StaffMeasure& staffMeasure, Key key, KeyChange change) {
    return NewKeyAction(L"Stel Toonsoort in", score, WithLinked(staffMeasure), key, change);
}

// Goes through all staves of the bar, so linked ones are among the starts already and need no
// WithLinked.
Action NewKeyChangeGroup(Score& score, Measure& measure, Key key, KeyChange change) {
    std::vector<StaffMeasure*> starts;
    for (StaffMeasure& staffMeasure : measure.staffMeasures) {
        if (staffMeasure.GetStaffType() != StaffType::Percussion) starts.push_back(&staffMeasure);
    }
    return NewKeyAction(L"Wijzig toonsoort van meerdere notenbalken", score, starts, key, change);
}

Action MakeSetTimeSignatureAction(Score& score, Measure& measure, TimeSignature signature) {
    // Has to come before the comparison, so that the same signature in another form counts as no
    // change.
    signature.Normalize();
    if (measure.timeSignature == signature) return nullptr;
    const auto script = [&measure, signature](Journal& journal) {
        // From 4/4, 4/4, 3/4 a change on the first bar takes the first two and leaves the third.
        const std::vector<Measure*> run = RunFrom(measure, &Measure::timeSignature);
        TouchRun(journal, measure.index, run.size());
        for (Measure* each : run) each->SetTimeSignature(signature);
    };
    return NewAction(L"Stel Maatsoort in", score, script, Notice::SetupChanged);
}

Action MakeAutoFormatAction(Score& score, Measure& measure) {
    // Decided when the action is made, not when it runs.
    if (!IsAutoFormatActive(score)) return nullptr;
    return NewAction(L"Auto Formaat Partituur", score, [&measure](Journal& journal) {
        if (!measure.IsInScore()) return;
        RhythmEdit edit(journal, {});
        // The run is that of the signature at run time. If 4/4, 4/4, 3/4, 3/4 has just had its
        // first bar set to 3/4, all four bars are poured.
        for (const Measure* each : RunFrom(measure, &Measure::timeSignature)) {
            ForEachVoice(*each, [&](Voice& voice) {
                // Each voice with events is announced before Finish does the pouring.
                if (!voice.IsEmpty()) edit.WillChange(voice);
            });
        }
        edit.Finish(true);
    });
}

Action NewUpdateTimeSignatureAction(Score& score, Measure& measure, TimeSignature signature) {
    Action change = MakeSetTimeSignatureAction(score, measure, signature);
    if (!change) return nullptr;
    Action reformat = MakeAutoFormatAction(score, measure);
    if (!reformat) return change;
    auto both = std::make_unique<CompoundAction>(L"Werk maatsoort bij");
    // The signature goes in first, because the reformatting looks up its run by the new one.
    both->Add(std::move(change));
    both->Add(std::move(reformat));
    return both;
}

Action NewSetStrictAutoFormatAction(Score& score, bool on) {
    return NewAction(L"Strikte Auto Formaat", score, [&score, on](Journal& journal) {
        journal.Swap(score.autoFormat, on, [&score] { score.MarkDirty(); });
    });
}

Action NewTransposeAction(Score& score, int semitones, const ScoreRange& range) {
    return NewAction(L"Transponeren", score, [=](Journal& journal) {
        // The key is passed on as it is, so signatures stay. With 0 semitones every plan is
        // dropped and nothing moves.
        TransposeRange(journal, range, [&](StaffMeasure& each) { return Transposition{&each, each.key, semitones}; });
    });
}

// Counts the distance in fifths of 7 semitones and brings it within an octave. One fifth up gives
// 7: Up answers 7, Down -5, and Nearest -5 too, as 14 is not below 12. One fifth down gives -7, so
// `up` is 5, and Nearest answers 5. Six fifths give 42 % 12 = 6, a tie that goes to -6. Equal
// tonics answer 0 in any direction.
int SemitonesBetweenKeys(Key from, Key to, TransposeDirection direction) {
    constexpr int Fifth = 7;
    const int distance = (KeyFifths(to) - KeyFifths(from)) * Fifth % SemitonesPerOctave;
    const int up = distance < 0 ? distance + SemitonesPerOctave : distance;
    const bool goesUp =
        direction == TransposeDirection::Nearest ? 2 * up < SemitonesPerOctave : direction == TransposeDirection::Up;
    return goesUp || up == 0 ? up : up - SemitonesPerOctave;
}

// The distance is measured for each staff-measure from its own key. Towards G by the nearest way,
// a bar in C moves by -5 and one in D by 5, while a bar in G stays as it is.
Action NewTransposeToKeyAction(Score& score, Key key, TransposeDirection direction, bool changeKeys,
                               const ScoreRange& range) {
    return NewAction(L"Transponeren door Toonsoort", score, [=](Journal& journal) {
        TransposeRange(journal, range, [&](StaffMeasure& each) {
            return Transposition{&each, changeKeys ? key : each.key, SemitonesBetweenKeys(each.key, key, direction)};
        });
    });
}

}  // namespace varnelo
