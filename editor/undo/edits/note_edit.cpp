/*
 * Lets some notes change while the others go on sounding as they did, by recording sounds before
 * the change and comparing afterwards. Watching a voice fills `sounds_` and `tieEnds_`, edits
 * replace or drop single entries, and `Finish` reads them against the changed score. It removes
 * broken ties first, since a tie decides whether an accidental is carried, then writes
 * accidentals, and arranges events last because the accidental pass adds to `changed_`.
 */
#include "editor/undo/edits/note_edit.h"

#include <algorithm>
#include "score/engrave/layout/accidentals.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

bool IsPercussion(const Voice& voice) {
    return voice.owner->GetStaffType() == StaffType::Percussion;
}

Accidental AccidentalInForce(const Note& note) {
    // The distance from the natural pitch tells the accidental: a played pitch of 66 on a step
    // whose natural is 65 gives 1, so Sharp. A distance that none of the four matches, 0 included,
    // ends as Natural.
    const int alteration = note.PlayedPitch() - DiatonicToMidi(note.step, 0, Accidental::Natural);
    using enum Accidental;
    for (const Accidental accidental : {Sharp, Flat, DoubleSharp, DoubleFlat}) {
        if (Alteration(accidental) == alteration) return accidental;
    }
    return Natural;
}

/// Notes keep a string that can play them. The others get the free one with the lowest fret, the highest note first.
void ChooseStrings(Event& event) {
    std::vector<int> taken;
    std::vector<Note*> unplaced;
    const auto isFree = [&](int position) { return std::ranges::count(taken, position) == 0; };
    for (Note& note : event.notes) {
        // When two notes claim one string, the earlier in the event keeps it and the other is
        // placed anew.
        if (note.string >= 0 && note.FitsStringAt(note.string) && isFree(note.string)) {
            taken.push_back(note.string);
        } else {
            unplaced.push_back(&note);
        }
    }
    std::ranges::stable_sort(unplaced, std::greater(), [](const Note* note) { return note->PlayedPitch(); });
    for (Note* note : unplaced) {
        const std::vector<int> strings =
            event.GetStaff()->StringPositionsForPitch(note->PlayedPitch(event.OctaveShift()));
        const auto free = std::ranges::find_if(strings, isFree);
        note->SetString(free == strings.end() ? Note::NoString : *free);
        taken.push_back(note->string);
    }
}

}  // namespace

Accidental SoundingAccidental(const Note& note) {
    const Note* first = &note;
    while (first->accidental == Accidental::None && first->TieSource()) first = first->TieSource();
    return first->accidental == Accidental::None ? AccidentalInForce(*first) : first->accidental;
}

void ArrangeNotes(Event& event) {
    if (event.IsRest()) return;
    if (event.GetStaffType() == StaffType::Tablature) ChooseStrings(event);
    event.notes.StableSort([&](const Note& a, const Note& b) { return event.NoteSortsBefore(a, b); });
    if (event.GetStaffType() == StaffType::Standard) PlaceAccidentals(event);
    event.MarkDirty();
}

void NoteEdit::Watch(Voice& voice) {
    NotePitches(voice);
    WatchTies(voice);
    // A note that loses the tie into it may need the accidental that the tie brought along.
    const Chord* last = voice.LastEvent();
    const auto isTied = [](const Note& note) { return note.tie != nullptr; };
    if (last && voice.Next() && std::ranges::any_of(last->notes, isTied)) NotePitches(*voice.Next());
}

void NoteEdit::Watch(StaffMeasure& staffMeasure) {
    for (Voice& voice : staffMeasure.voices) Watch(voice);
}

void NoteEdit::Watch(Measure& measure) {
    for (StaffMeasure& staffMeasure : measure.staffMeasures) Watch(staffMeasure);
}

void NoteEdit::NotePitches(Voice& voice) {
    // Only the first call counts, as a later one could find the notes changed already and record
    // the wrong sound.
    if (!watched_.insert(&voice).second) return;
    voices_.push_back(&voice);
    journal_.Touch(*voice.owner);
    if (IsPercussion(voice)) return;

    KeySignature accidentals(voice.owner->key);
    ForEachNote(voice, [&](const Note& note) {
        if (note.IsRest()) return;
        const Accidental inForce = accidentals.InForce(note.step);
        const bool isWritten = note.accidental != Accidental::None;
        const bool carriedByTie = !isWritten && note.TieSource();
        // In a key with one sharp, a bare F is recorded as Sharp. A written sharp there is a
        // courtesy, since it equals what is in force.
        const Accidental sounding = isWritten || carriedByTie ? SoundingAccidental(note) : inForce;
        sounds_.try_emplace(&note, Sound{sounding, note.accidental == inForce, carriedByTie});
        accidentals.Apply(note.GetSpelling());
    });
}

void NoteEdit::WatchTies(const Voice& voice) {
    const Voice* previous = voice.Previous();
    if (previous && !previous->IsEmpty()) WatchTiesFrom(*previous->LastEvent());
    for (const Chord& chord : voice.events) WatchTiesFrom(chord);
}

void NoteEdit::WatchTiesFrom(const Chord& chord) {
    for (Note& note : chord.notes) {
        const Note* second = note.tie ? note.FindTiedNote() : nullptr;
        // An end recorded earlier stays, also the null from `AddTie`, so a later call cannot pass
        // off a new neighbour as the original.
        if (second && tieEnds_.try_emplace(&note, second).second) tiedNotes_.push_back(&note);
    }
}

void NoteEdit::Write(Note& note, Spelling spelling) {
    // Must precede the erase, or watching would record the old sound again and `Finish` would
    // restore it.
    Watch(*note.event->GetVoice());
    sounds_.erase(&note);
    note.SetStep(spelling.step);
    note.SetAccidental(spelling.accidental);
    Changed(*note.event);
}

void NoteEdit::Spell(Note& note, Spelling sounding) {
    Write(note, sounding);
    // With the courtesy flag off, `Finish` drops the accidental where it is in force: F sharp in a
    // key with one sharp ends up bare.
    sounds_[&note] = {sounding.accidental};
}

void NoteEdit::SetPitch(Note& note, int pitch) {
    if (IsPercussion(*note.event->GetVoice())) {
        Write(note, MidiToDiatonic(pitch));
        return;
    }
    // A heard 76 under a shift of one octave is written as 64. Clamping keeps the shifted pitch in
    // range.
    const int written = std::clamp(pitch - note.event->OctaveShift() * SemitonesPerOctave, 0, PitchCount - 1);
    Spell(note, note.SpellPitch(written));
}

Note& NoteEdit::AddNote(Event& event) {
    Watch(*event.GetVoice());
    Note& note = Added(journal_, event.AddNote(Note::Create(UnsetStep)));
    note.showName = journal_.GetScore().showNoteNames;
    Changed(event);
    return note;
}

Note& NoteEdit::CopyNote(const Note& source, Event& event) {
    Note& copy = AddNote(event);
    static_cast<NoteProperties&>(copy) = source;
    // The source may owe its accidental to an earlier note in its bar. Recording the sound lets
    // `Finish` write it where the copy stands, if it is not in force there.
    if (!source.IsRest()) sounds_[&copy] = {IntendedAccidental(source)};
    return copy;
}

void NoteEdit::RemoveNote(Note& note) {
    // Later notes may lean on this one's accidental, so their sounds are recorded while it still
    // stands.
    Watch(*note.event->GetVoice());
    Changed(*note.event);
    Remove(journal_, note);
}

void NoteEdit::AddTie(Note& note) {
    // Set even if the tie exists: null exempts it from `RemoveBrokenTies`, so it may end at
    // another note than before.
    tieEnds_[&note] = nullptr;
    if (note.tie) return;
    note.SetTie(std::make_unique<Tie>());
    Added(journal_, *note.tie);
}

Accidental NoteEdit::IntendedAccidental(const Note& note) const {
    if (note.event->GetStaffType() == StaffType::Percussion) {
        return note.accidental == Accidental::None ? Accidental::Natural : note.accidental;
    }
    const auto sound = sounds_.find(&note);
    return sound == sounds_.end() ? SoundingAccidental(note) : sound->second.accidental;
}

void NoteEdit::Finish() {
    RemoveBrokenTies();
    for (const Voice* voice : voices_) {
        if (voice->owner->IsInScore() && !IsPercussion(*voice)) WriteAccidentals(*voice);
    }
    for (Event* event : changed_) {
        if (event->IsInScore()) ArrangeNotes(*event);
    }
}

void NoteEdit::RemoveBrokenTies() {
    for (Note* first : tiedNotes_) {
        const Note* second = tieEnds_.at(first);
        if (!second || !first->tie || !first->IsInScore()) continue;
        // The sounds are compared only once `second` is known to be the note found now, so a
        // removed one is not read here.
        if (first->FindTiedNote() != second || IntendedAccidental(*first) != IntendedAccidental(*second)) {
            Remove(journal_, *first->tie);
        }
    }
}

void NoteEdit::WriteAccidentals(const Voice& voice) {
    KeySignature accidentals(voice.owner->key);
    ForEachNote(voice, [&](Note& note) {
        if (note.IsRest()) return;
        if (const auto found = sounds_.find(&note); found != sounds_.end()) {
            const Sound& sound = found->second;
            const bool isCarried = sound.carriedByTie && note.TieSource();
            // If the tie into a bare F recorded as Sharp is gone and Natural is in force, the
            // sharp gets written here. Notes without an entry keep the accidental they have.
            const bool isNeeded = !isCarried && sound.accidental != accidentals.InForce(note.step);
            const Accidental written = isNeeded || sound.courtesy ? sound.accidental : Accidental::None;
            if (written != note.accidental) {
                note.Set(&Note::accidental, written);
                Changed(*note.event);
            }
        }
        accidentals.Apply(note.GetSpelling());
    });
}

Action NewNoteAction(std::wstring_view name, Score& score, std::function<void(NoteEdit&)> script) {
    return NewAction(name, score, [script = std::move(script)](Journal& journal) {
        NoteEdit edit(journal);
        script(edit);
        edit.Finish();
    });
}

}  // namespace varnelo
