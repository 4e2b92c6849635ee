/*
 * Works out how a note sounds from the accidentals written before it in its voice, and which other
 * accidentals must change when it does. Everything rests on one walk over the voice, which yields
 * the accidental in force just before the note and the next note on the same step. The carry
 * methods compare what that next note inherits before and after an edit. They only return fixes
 * and change no note themselves.
 */
#include "score/model/events/note.h"

#include <algorithm>

#include "score/model/instruments/general_midi.h"
#include "score/model/traversal.h"

namespace varnelo {

namespace {

/// What the notes of a voice in a measure mean for one step around one of them.
struct StepContext {
    /// Just before the note.
    Accidental inForce = Accidental::Natural;
    /// The first note on the step after it.
    Note* later = nullptr;

    Accidental After(Accidental written) const { return written == Accidental::None ? inForce : written; }
};

/// The note must be in a voice.
StepContext ContextOf(const Note& note, int step) {
    const Voice& voice = *note.event->GetVoice();
    const Key key = voice.owner->key;
    StepContext context{KeyAltersStep(key, step) ? KeyAccidental(key) : Accidental::Natural};
    bool passed = false;
    ForEachNote(voice, [&](Note& other) {
        // The note's own accidental is left out; callers add it with `After` where they need it.
        if (&other == &note) {
            passed = true;
        } else if (other.step == step && !other.event->IsRest()) {
            if (!passed) context.inForce = context.After(other.accidental);
            if (passed && !context.later) context.later = &other;
        }
    });
    return context;
}

/// For a note in front of which the accidental in force changes.
AccidentalFix KeepPitch(Note* note, Accidental before, Accidental after, bool clearRedundant) {
    if (!note || before == after) return {};
    // In a key that sharpens F, a later F without a sign gets a written sharp when the note before
    // it becomes natural: `before` is the sharp, `after` the natural.
    if (note->accidental == Accidental::None) return {note, before};
    if (clearRedundant && note->accidental == after) return {note, Accidental::None};
    return {};
}

bool CarriesAccidentals(const Note& note) {
    return note.GetStaffMeasure() && note.event->GetStaffType() != StaffType::Percussion;
}

}  // namespace

int Note::MidiPitch() const {
    return DiatonicToMidi(step, 0, accidental);
}

int Note::PlayedPitch(int octaveShift) const {
    if (!GetStaffMeasure() || IsRest()) return 0;
    const Accidental sounding = accidental == Accidental::None ? ContextOf(*this, step).inForce : accidental;
    const int pitch = DiatonicToMidi(step, 0, sounding);
    // 0 also stands for no pitch, so it is passed on without the octave shift.
    return pitch > 0 ? std::max(pitch + octaveShift * SemitonesPerOctave, 0) : 0;
}

Spelling Note::SpellPitch(int pitch) const {
    const StaffMeasure* staffMeasure = GetStaffMeasure();
    if (!staffMeasure) return {.step = 0};
    return varnelo::SpellPitch(pitch, KeyAccidental(staffMeasure->key));
}

bool Note::IsOnPitchedStaff() const {
    const StaffType type = event ? event->GetStaffType() : StaffType::Standard;
    return !IsRest() && (type == StaffType::Standard || type == StaffType::Numbered);
}

bool Note::IsOutOfRange() const {
    const Staff* staff = event ? event->GetStaff() : nullptr;
    if (!staff || IsRest() || staff->type == StaffType::Percussion || staff->playback.UsesPlugin()) return false;
    const int pitch = PlayedPitch(event->OctaveShift());
    return pitch < PitchCount && !ProgramRange(staff->program).Contains(pitch);
}

bool Note::FitsStringAt(int position) const {
    if (!event || event->GetStaffType() != StaffType::Tablature) return false;
    // A position is twice a string number: 4 asks for string 2, while 5 also halves to 2 but then
    // fails the comparison with 4.
    const StringChoice choice =
        event->GetStaff()->ChooseStringForPitch(PlayedPitch(event->OctaveShift()), position / 2);
    return choice.string * 2 == position && choice.fret >= 0;
}

AccidentalCarryResult Note::AccidentalCarry(Spelling changed, bool clearRedundant) const {
    AccidentalCarryResult result{changed.accidental};
    if (!CarriesAccidentals(*this)) return result;

    const StepContext newStep = ContextOf(*this, changed.step);
    Accidental beforeOnNewStep = newStep.inForce;
    if (changed.step == step) {
        // On the same step, the later note has so far followed this note's old accidental, not the
        // one in force before it.
        beforeOnNewStep = newStep.After(accidental);
    } else {
        const StepContext oldStep = ContextOf(*this, step);
        result.onOldStep = KeepPitch(oldStep.later, oldStep.After(accidental), oldStep.inForce, clearRedundant);
    }
    result.onNewStep = KeepPitch(newStep.later, beforeOnNewStep, newStep.After(changed.accidental), clearRedundant);
    // A sign that repeats what is in force need not be written. The fixes above hold either way,
    // since `After` gives the same accidental for both.
    if (changed.accidental == newStep.inForce) result.accidental = Accidental::None;
    return result;
}

AccidentalFix Note::CarryForAccidental() const {
    if (!CarriesAccidentals(*this)) return {};
    const StepContext context = ContextOf(*this, step);
    // Treats the note as new: without it, the later note would inherit `inForce`.
    return KeepPitch(context.later, context.inForce, context.After(accidental), false);
}

AccidentalFix Note::CarryForRemoval() const {
    return AccidentalCarry({step, Accidental::None}, false).onNewStep;
}

}  // namespace varnelo
