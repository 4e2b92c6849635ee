#pragma once

#include <unordered_map>
#include <unordered_set>
#include "editor/undo/journal/records.h"

namespace varnelo {

/// The accidental with which a note sounds: its own, that of the note it is tied from, or the one in force.
Accidental SoundingAccidental(const Note& note);

/// Gives the notes of an event strings of their own, their order and room for their accidentals. Its measure must have
/// been touched.
void ArrangeNotes(Event& event);

/// Changes notes without disturbing the others. Watch a voice before changing anything in it; `Finish` then writes the
/// accidentals that make every note sound as it did, and removes the ties that no longer join what they joined.
class NoteEdit {
public:
    explicit NoteEdit(Journal& journal) : journal_(journal) {}

    Journal& GetJournal() const { return journal_; }

    void Watch(Voice& voice);
    void Watch(StaffMeasure& staffMeasure);
    void Watch(Measure& measure);
    /// Only the ties that start or end in the voice, for a change that moves all its pitches.
    void WatchTies(const Voice& voice);

    /// The note will sound as it is written.
    void Write(Note& note, Spelling spelling);
    /// The accidental is the one that must sound; it is written only where that is needed.
    void Spell(Note& note, Spelling sounding);
    /// To a MIDI pitch as it is heard, so with the octave line counted in.
    void SetPitch(Note& note, int pitch);

    /// It has no pitch yet.
    Note& AddNote(Event& event);
    /// The new note sounds as the source does.
    Note& CopyNote(const Note& source, Event& event);
    void RemoveNote(Note& note);
    /// Ties the note to whatever follows it in the end.
    void AddTie(Note& note);
    /// The event will be arranged when the edit is finished.
    void Changed(Event& event) { changed_.push_back(&event); }

    void Finish();

private:
    struct Sound {
        Accidental accidental = Accidental::Natural;
        /// It is written although it is in force.
        bool courtesy = false;
        /// A tie brings it along, so that it is not written while that lasts.
        bool carriedByTie = false;
    };

    void NotePitches(Voice& voice);
    void WatchTiesFrom(const Chord& chord);
    Accidental IntendedAccidental(const Note& note) const;
    void RemoveBrokenTies();
    void WriteAccidentals(const Voice& voice);

    Journal& journal_;
    std::vector<Voice*> voices_;
    std::unordered_set<const Voice*> watched_;
    std::unordered_map<const Note*, Sound> sounds_;
    std::vector<Note*> tiedNotes_;
    std::unordered_map<const Note*, const Note*> tieEnds_;  // Null for a tie that may end anywhere.
    std::vector<Event*> changed_;
};

/// An action whose script changes notes.
Action NewNoteAction(std::wstring_view name, Score& score, std::function<void(NoteEdit&)> script);

}  // namespace varnelo
