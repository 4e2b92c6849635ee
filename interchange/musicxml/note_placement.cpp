#include "interchange/musicxml/note_placement.h"

#include <algorithm>
#include <cmath>
#include <ranges>
#include <utility>

#include "score/engrave/layout/note_geometry.h"

namespace varnelo::musicxml {
namespace {

/// A measure rest lasts as long as the time signature's measure, whatever length the file gives it; a measure that no
/// single value fills takes a whole rest, which the model plays as the whole measure. A rest without a type that lasts
/// its whole measure is one too: timed by its length alone it would lose the dot of a dotted measure, and a bar of
/// three quarters would hold a half rest.
Duration RestValue(const MusicXmlNote& record, const Measure& measure) {
    const int measureTicks = measure.timeSignature.MeasureTicks();
    const bool fillsMeasure = record.wholeMeasureRest || (!record.hasType && RoundDouble(record.ticks) == measureTicks);
    if (!fillsMeasure) return *record.value;
    return IsNotatableTicks(measureTicks) ? *TicksToDuration(measureTicks) : Duration{DurationCode::Whole};
}

/// The file's string and fret win over its pitch, which is then spelled as the key prefers.
void ApplyTabString(const MusicXmlNote& record, const Staff& staff, Key key, Note& note) {
    const int stringCount = staff.tuning ? staff.tuning->StringCount() : 0;
    if (!record.string || *record.string < 1 || *record.string > stringCount) return;
    note.string = 2 * (stringCount - *record.string);
    if (!record.fret || *record.fret < 0) return;

    const int pitch = staff.PitchAtPosition(note.string, *record.fret);
    if (pitch >= PitchCount || pitch == DiatonicToMidi(note.step, 0, record.alteration)) return;
    const Spelling spelling = SpellPitch(pitch, KeyAccidental(key));
    note.step = spelling.step;
    note.accidental = Accidental::None;
    note.spellingPreference = spelling.accidental;
}

// In staff units.
/// The first event of a voice stands this far from the start of the measure; the last as far from its end.
constexpr float EventRoom = 0.65f;

/// Where a new chord starts: after the voice's last event and the room that input leaves after its value.
float ChordX(const Voice& voice) {
    const Chord* last = voice.LastEvent();
    return last ? last->x + RightExtent(*last) + DefaultSpacing(last->durationCode) + NoteheadWidth : EventRoom;
}

/// A rest stands after the whole width of the last event.
float RestX(const Voice& voice) {
    const Chord* last = voice.LastEvent();
    return last ? last->x + MinimumWidth(*last) + DefaultSpacing(last->durationCode) + NoteheadWidth : EventRoom;
}

void AddMarks(const MusicXmlNote& record, Chord& chord) {
    if (record.stem != StemDirection::Automatic) chord.SetFixedStem(record.stem);
    if (record.tremolo != TremoloKind::None) chord.SetTremolo(record.tremolo);
    if (record.arpeggio != ArpeggioKind::None) chord.SetArpeggio(record.arpeggio);
    if (record.breath != BreathMarkKind::None) chord.SetBreathMark(record.breath);
    chord.ornament = record.ornament;
}

}  // namespace

NotePlacer::NotePlacer(ScorePart& part, const PercussionInstruments& percussion, Directions& directions,
                       ForwardRests& forwardRests)
    : part_(part),
      directions_(directions),
      forwardRests_(forwardRests),
      percussion_(percussion),
      spanners_(*part.score) {
    percussion_.GiveKit(*part.staves.front());
}

void NotePlacer::BeginMeasure(Measure& measure) {
    measure_ = &measure;
    lastEvent_ = nullptr;
}

void NotePlacer::PlaceMusicXmlNote(const MusicXmlNote& record) {
    using enum MusicXmlNote::Kind;
    // The chord notes of a note that is dropped must not join the event before it.
    if (record.kind == Normal || record.kind == Rest) lastEvent_ = nullptr;
    if (record.kind != Normal) spanners_.AbandonSlurs(record);
    Voice* voice = FindVoice(record.staff, record.voice);
    if (!voice || !record.value) return;
    switch (record.kind) {
        case Normal:
            return PlaceChord(record, *voice);
        case Rest:
            return PlaceRest(record, *voice);
        case Grace:
            return KeepGraceNote(record, *voice->owner->staff);
        case InChord:
            return AddChordNote(record, *voice);
    }
}

void NotePlacer::PlaceForward(const XmlNode& forward, double divisions) {
    // A length that no note value gives leaves a spacer one step shorter than the shortest value.
    constexpr auto BeyondShortest = static_cast<DurationCode>(static_cast<int>(DurationCode::SixtyFourth) + 1);
    const Duration value =
        TicksToDuration(static_cast<int>(ReadDurationTicks(forward, divisions))).value_or(Duration{BeyondShortest});
    Voice* voice = FindVoice(ReadStaffNumber(forward), ReadVoiceSlot(forward));
    if (!voice) return;
    Chord& rest = Append(Chord::CreateRest(value), *voice, RestX(*voice));
    if (const float needed = MinimumWidth(rest) + rest.x + NoteheadWidth; needed >= measure_->width) {
        measure_->SetWidth(needed);
    }
    forwardRests_.made.push_back(&rest);
    forwardRests_.held.insert(&rest);
}

Voice* NotePlacer::FindVoice(int staff, int slot) const {
    if (staff < 0 || staff >= part_.StaffCount()) return nullptr;
    return measure_->staffMeasures[part_.staves[staff]->index].GetVoice(slot);
}

Chord& NotePlacer::Append(std::unique_ptr<Chord> chord, Voice& voice, float x) {
    chord->x = x;
    return voice.InsertEventAtIndex(std::move(chord), voice.EventCount());
}

void NotePlacer::GrowMeasure(float needed) {
    // The model keeps the width above what the contents need, and takes the growth from the extra width.
    if (needed >= measure_->width) measure_->SetWidth(needed);
}

void NotePlacer::PlaceChord(const MusicXmlNote& record, Voice& voice) {
    std::unique_ptr<Note> note = CreateNote(record, *voice.owner->staff);
    if (!note) return;
    float x = ChordX(voice) + NoteheadWidth * static_cast<float>(pendingGraceNotes_.size());
    if (record.accidental != Accidental::None) x += NoteheadWidth;
    Chord& chord = Append(Chord::Create(*record.value), voice, x);
    AddNoteToEvent(std::move(note), record, chord);
    AddMarks(record, chord);
    AttachGraceNotes(chord);
    spanners_.ResolveSlurs(record, chord);
    spanners_.ResolveTuplets(record, chord);
    directions_.AnchorAt(chord, record);
    directions_.KeepLyrics(chord, record.lyrics);
    // The right extent is the slide room and the width of the dots.
    GrowMeasure(RightExtent(chord) + LeftExtent(chord) + chord.x + EventRoom);
    lastEvent_ = &chord;
}

void NotePlacer::PlaceRest(const MusicXmlNote& record, Voice& voice) {
    Chord& rest = Append(Chord::CreateRest(RestValue(record, *measure_)), voice, RestX(voice));
    spanners_.ResolveTuplets(record, rest);
    directions_.AnchorAt(rest, record);
    GrowMeasure(LeftExtent(rest) + RightExtent(rest) + rest.x + EventRoom);
    lastEvent_ = &rest;
}

void NotePlacer::AddChordNote(const MusicXmlNote& record, Voice& voice) {
    if (!lastEvent_ || lastEvent_->IsRest()) return;
    std::unique_ptr<Note> note = CreateNote(record, *voice.owner->staff);
    if (!note) return;
    Chord* joined = lastEvent_;
    if (voice.owner != lastEvent_->GetStaffMeasure()) {
        // A chord across two staves is a chord on each, one above the other.
        joined = voice.LastEvent();
        if (joined && forwardRests_.held.erase(joined) > 0) {
            part_.score->DisposeEvent(voice.RemoveEvent(*joined));
            joined = nullptr;
        }
        // A rest takes no note: the chord note gets an event of its own beside it.
        if (!joined || joined->IsRest() || lastEvent_->x > joined->x) {
            return PlaceCrossStaffEvent(std::move(note), record, voice);
        }
    }
    AddNoteToEvent(std::move(note), record, *joined);
    directions_.AttachChordNoteDynamics(*joined, record);
    if (record.accidental != Accidental::None) {
        joined->voice->ReattachEvent(*joined, NoteheadWidth);
        if (const float needed = MinimumWidth(*joined) + joined->x; needed >= measure_->width) {
            measure_->SetWidth(needed);
        }
    }
}

void NotePlacer::PlaceCrossStaffEvent(std::unique_ptr<Note> note, const MusicXmlNote& record, Voice& voice) {
    Chord& chord = Append(Chord::Create(*record.value), voice, lastEvent_->x);
    directions_.KeepUnderOctaveLines(chord.AddNote(std::move(note)), record);
}

void NotePlacer::AddNoteToEvent(std::unique_ptr<Note> note, const MusicXmlNote& record, Chord& chord) {
    Note& added = chord.AddNote(std::move(note));
    directions_.KeepUnderOctaveLines(added, record);
    if (record.tieStart) added.SetTie(std::make_unique<Tie>());
    for (const ArticulationKind kind : record.articulations) chord.AddArticulationKind(kind);
    spanners_.ResolveGlissandos(record, added);
}

void NotePlacer::KeepGraceNote(const MusicXmlNote& record, const Staff& staff) {
    std::unique_ptr<Note> note = CreateNote(record, staff);
    if (!note) return;
    // The accidental shown in the file is dropped; its pitch stays as the spelling, which shows what it needs.
    note->accidental = Accidental::None;
    auto grace = GraceEvent::Create(record.graceSlash ? GraceKind::Acciaccatura : GraceKind::Appoggiatura);
    grace->durationCode = record.value->code;
    directions_.KeepUnderOctaveLines(grace->AddNote(std::move(note)), record);
    pendingGraceNotes_.push_back(std::move(grace));
}

void NotePlacer::AttachGraceNotes(Chord& chord) {
    for (; !pendingGraceNotes_.empty(); pendingGraceNotes_.pop_back()) {
        chord.AttachGrace(std::move(pendingGraceNotes_.back()));
    }
}

std::unique_ptr<Note> NotePlacer::CreateNote(const MusicXmlNote& record, const Staff& staff) const {
    if (staff.type == StaffType::Percussion) {
        if (const std::optional<int> midiNote = percussion_.MapPercussionNote(staff, record)) {
            const Spelling spelling = MidiToDiatonic(*midiNote);
            return Note::Create(spelling.step, spelling.accidental);
        }
        if (record.kind == MusicXmlNote::Kind::InChord) return nullptr;
    }
    if (!record.step) return nullptr;
    std::unique_ptr<Note> note = Note::Create(*record.step, record.accidental);
    note->spellingPreference = record.alteration;
    if (staff.type == StaffType::Tablature && record.midiPitch)
        ApplyTabString(record, staff, measure_->staffMeasures[staff.index].key, *note);
    return note;
}

}  // namespace varnelo::musicxml

namespace varnelo::musicxml {

void RemoveForwardRests(Score& score, ForwardRests& forwardRests) {
    // The newest first: a voice finds and gives up its latest events at once, and a spacer mostly has few after it.
    const std::vector<Chord*> made = std::exchange(forwardRests.made, {});
    for (Chord* rest : made | std::views::reverse) {
        if (forwardRests.held.erase(rest) > 0 && rest->voice) score.DisposeEvent(rest->voice->RemoveEvent(*rest));
    }
}

}  // namespace varnelo::musicxml
