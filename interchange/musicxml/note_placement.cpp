#include "interchange/musicxml/note_placement.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace varnelo::musicxml {
namespace {

/// A whole rest, which lasts as long as its measure, where no other value does.
Duration RestValue(const MusicXmlNote& record, const Measure& measure) {
    const int measureTicks = measure.timeSignature.MeasureTicks();
    const int ticks = RoundDouble(record.ticks);
    const bool fillsMeasure = record.wholeMeasureRest || (!record.hasType && ticks == measureTicks);
    if (!fillsMeasure) return *record.value;
    const bool isPickup = ticks < measureTicks && IsNotatableTicks(ticks);
    if (isPickup) return *TicksToDuration(ticks);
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

void AddMarks(const MusicXmlNote& record, Chord& chord) {
    if (record.stem != StemDirection::Automatic) chord.SetFixedStem(record.stem);
    if (record.tremolo != TremoloKind::None) chord.SetTremolo(record.tremolo);
    if (record.arpeggio != ArpeggioKind::None) chord.SetArpeggio(record.arpeggio);
    if (record.breath != BreathMarkKind::None) chord.SetBreathMark(record.breath);
    chord.ornament = record.ornament;
}

}  // namespace

NotePlacer::NotePlacer(ScorePart& part, const XmlNode& scorePart, Directions& directions, SkippedTime& skipped)
    : part_(part),
      directions_(directions),
      skipped_(skipped),
      percussion_(scorePart, *part.staves.front()),
      spanners_(*part.score, skipped) {}

void NotePlacer::BeginMeasure(Measure& measure) {
    measure_ = &measure;
    lastEvent_ = nullptr;
    pendingSkips_.clear();
    time_ = 0;
    onset_ = 0;
    spanners_.BeginMeasure();
}

void NotePlacer::PlaceMusicXmlNote(const MusicXmlNote& record) {
    using enum MusicXmlNote::Kind;
    // The chord notes of a note that is dropped must not join the event before it; its time passes all the same.
    if (record.kind == Normal || record.kind == Rest) {
        lastEvent_ = nullptr;
        onset_ = std::exchange(time_, time_ + record.ticks);
    }
    if (record.kind != Normal) spanners_.AbandonSlurs(record);
    Voice* voice = FindVoice(record.staff, record.voice);
    if (!voice || (!record.value && !record.wholeMeasureRest)) return;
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
    if (FindVoice(ReadStaffNumber(forward), ReadVoiceSlot(forward))) time_ += ReadDurationTicks(forward, divisions);
}

void NotePlacer::PlaceBackup(const XmlNode& backup, double divisions) {
    time_ = std::max(time_ - ReadDurationTicks(backup, divisions), 0.0);
}

Voice* NotePlacer::FindVoice(int staff, int slot) const {
    if (staff < 0 || staff >= part_.StaffCount()) return nullptr;
    return measure_->staffMeasures[part_.staves[staff]->index].GetVoice(slot);
}

Chord& NotePlacer::Append(std::unique_ptr<Chord> chord, Voice& voice) {
    // A voice that comes back from another staff, or follows a "forward", starts where the file's time has got to.
    constexpr double SmallestGap = WholeTicks / 128.0;  // Half a sixty-fourth: less is rounding.
    const Chord* last = voice.LastEvent();
    const double end = (last ? skipped_.OnsetOf(*last) + last->Ticks() : 0) + pendingSkips_[&voice];
    if (onset_ - end >= SmallestGap) pendingSkips_[&voice] += onset_ - end;
    if (const auto skip = pendingSkips_.extract(&voice); skip && skip.mapped() > 0) skipped_.Add(*chord, skip.mapped());
    return voice.InsertEventAt(std::move(chord), static_cast<float>(voice.EventCount()));
}

void NotePlacer::PlaceChord(const MusicXmlNote& record, Voice& voice) {
    std::unique_ptr<Note> note = CreateNote(record, *voice.owner->staff);
    if (!note) return;
    Chord& chord = Append(Chord::Create(*record.value), voice);
    AddNoteToEvent(std::move(note), record, chord);
    AddMarks(record, chord);
    AttachGraceNotes(chord);
    spanners_.ResolveSlurs(record, chord);
    spanners_.ResolveTuplets(record, chord);
    directions_.AnchorAt(chord, record);
    directions_.KeepLyrics(chord, record.lyrics);
    lastEvent_ = &chord;
}

void NotePlacer::PlaceRest(const MusicXmlNote& record, Voice& voice) {
    Chord& rest = Append(Chord::CreateRest(RestValue(record, *measure_)), voice);
    spanners_.ResolveTuplets(record, rest);
    directions_.AnchorAt(rest, record);
}

void NotePlacer::AddChordNote(const MusicXmlNote& record, Voice& voice) {
    std::unique_ptr<Note> note = lastEvent_ ? CreateNote(record, *voice.owner->staff) : nullptr;
    if (!note) return;
    Chord* joined = lastEvent_;
    if (voice.owner != lastEvent_->GetStaffMeasure()) {
        // A chord across two staves is a chord on each, one above the other.
        constexpr double Tolerance = 0.01;
        const double onset = skipped_.OnsetOf(*lastEvent_);
        joined = voice.LastEvent();
        const double otherOnset = joined ? skipped_.OnsetOf(*joined) : 0;
        if (!joined || joined->IsRest() || otherOnset < onset - Tolerance) {
            pendingSkips_[&voice] = std::max(onset - (joined ? otherOnset + joined->Ticks() : 0), 0.0);
            directions_.KeepUnderOctaveLines(Append(Chord::Create(*record.value), voice).AddNote(std::move(note)),
                                             record);
            return;
        }
    }
    AddNoteToEvent(std::move(note), record, *joined);
    directions_.AttachChordNoteDynamics(*joined, record);
}

void NotePlacer::AddNoteToEvent(std::unique_ptr<Note> note, const MusicXmlNote& record, Chord& chord) {
    Note& added = chord.AddNote(std::move(note));
    directions_.KeepUnderOctaveLines(added, record);
    if (record.tieStart) added.SetTie(std::make_unique<Tie>());
    for (const ArticulationKind kind : record.articulations) chord.AddArticulationKind(kind);
    spanners_.ResolveGlissandos(record, added);
}

void NotePlacer::KeepGraceNote(const MusicXmlNote& record, const Staff& staff) {
    constexpr size_t MostGraceNotes = 256;
    std::unique_ptr<Note> note = CreateNote(record, staff);
    if (!note || pendingGraceNotes_.size() == MostGraceNotes) return;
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
    if (staff.type == StaffType::Tablature)
        ApplyTabString(record, staff, measure_->staffMeasures[staff.index].key, *note);
    return note;
}

}  // namespace varnelo::musicxml
