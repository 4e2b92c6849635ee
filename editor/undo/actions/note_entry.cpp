#include <algorithm>
#include "editor/undo/actions/rhythm_actions.h"
#include "editor/undo/edits/bar_edits.h"
#include "editor/undo/edits/linked.h"
#include "editor/undo/edits/pitches.h"
#include "editor/undo/edits/rhythm_edit.h"

namespace varnelo {
namespace {

/// What a click puts on a staff: a written step, or else a pitch, on tablature with its string.
struct ClickedPitch {
    std::optional<int> step;
    int pitch = 0;
    int string = Note::NoString;
};

std::optional<ClickedPitch> PitchAt(const StaffMeasure& staffMeasure, int position) {
    const Staff& staff = *staffMeasure.staff;
    if (staff.type == StaffType::Tablature) {
        return ClickedPitch{.pitch = staff.PitchAtPosition(position, 0), .string = position};
    }
    if (staff.type != StaffType::Percussion) return ClickedPitch{StepAtPosition(staffMeasure, position)};
    const std::optional<int> drum = DefaultDrumAt(staff, position);
    return drum ? std::optional(ClickedPitch{.pitch = *drum}) : std::nullopt;
}

Note* FindClickedNote(const Chord& chord, const ClickedPitch& clicked) {
    return chord.notes.Find([&](const Note& note) {
        if (clicked.step) return note.step == *clicked.step;
        return clicked.string == Note::NoString ? HeardPitch(note) == clicked.pitch : note.string == clicked.string;
    });
}

/// The first chord is the one on the staff that was clicked; its new note is answered.
Note* AddClickedNote(NoteEdit& edit, const std::vector<Chord*>& chords, const ClickedPitch& clicked) {
    Note* entered = nullptr;
    for (Chord* chord : chords) {
        Note& note = edit.AddNote(*chord);
        if (clicked.step) {
            edit.Write(note, {*clicked.step});
        } else {
            edit.SetPitch(note, clicked.pitch);
        }
        if (entered) continue;
        note.string = clicked.string;
        entered = &note;
    }
    return entered;
}

/// The chords, on every linked staff, that a click which hit `hit` or nothing fills. None when it is refused.
std::vector<Chord*> PrepareChords(RhythmEdit& edit, Voice& voice, Chord* hit, const NoteEntry& entry) {
    std::vector<Chord*> chords;
    if (!hit) {
        const auto index = std::ranges::count_if(voice.events, [&](const Chord& chord) { return chord.x <= entry.x; });
        for (Voice* each : WithLinked(voice)) {
            chords.push_back(&edit.Insert(*each, static_cast<int>(index), entry.x, entry.duration, entry.rest));
        }
        return chords;
    }
    chords = WithLinked(*hit);
    if (!hit->IsRest() && !entry.rest) {
        std::erase_if(chords, [](const Chord* chord) { return chord->IsRest(); });
        return chords;
    }
    // A chord that becomes a rest keeps its length; a rest takes that of the tool.
    const bool takesLength = hit->IsRest();
    if (takesLength && !edit.CanSetDuration(*hit, entry.duration)) return {};
    for (Chord*& chord : chords) {
        const Duration old = chord->GetDuration();
        const bool fillsBar = chord->IsWholeRest();
        if (chord->IsRest() != entry.rest) chord = &edit.Replace(*chord, entry.rest);
        // As a note, a whole rest would no longer last exactly its bar.
        if (fillsBar && !entry.rest && old != entry.duration) {
            chord->SetDuration(LargestDurationWithin(BarTicks(*chord->GetMeasure())));
        }
        if (takesLength) edit.SetDuration(*chord, entry.duration);
    }
    return chords;
}

/// A bar's rest, on the voice and its linked ones, makes way for what is written there.
void RemoveBarRest(RhythmEdit& edit, Voice& voice) {
    for (Voice* each : WithLinked(voice)) {
        if (!each->IsLoneWholeRest()) continue;
        edit.WillChange(*each);
        Remove(edit.GetJournal(), *each->FirstEvent());
    }
}

int TicksBefore(const Voice& voice, int index) {
    float ticks = 0;
    for (const Chord& chord : voice.events.Slice(0, index)) ticks += chord.Ticks();
    return RoundFloat(ticks);
}

/// Writes played chords at a place that moves on through one voice and its linked ones.
class StepWriter {
public:
    StepWriter(RhythmEdit& edit, EventAddress at, const std::vector<int>& pitches)
        : edit_(edit), at_(at), pitches_(pitches) {}

    StepResult Write(int ticks) {
        while (ticks >= ShortestTicks) {
            Voice& voice = EnterBar();
            const int room = Room(voice);
            if (room < ShortestTicks && !first_) {
                MoveOn();
                continue;
            }
            // What is tied over goes into the next bar even when that is full.
            const int taken = std::min(ticks, room < ShortestTicks ? BarTicks(*voice.owner->measure) : room);
            for (const Duration value : ValuesFor(taken, pitches_.empty(), at_.event == 0, *voice.owner->measure)) {
                WriteValue(voice, value);
            }
            ticks -= taken;
            if (Room(voice) < ShortestTicks) MoveOn(ticks >= ShortestTicks);
        }
        return {first_, at_};
    }

private:
    Voice& EnterBar() {
        Voice& voice = BarForNotes(edit_, at_.measure).staffMeasures[at_.staff].voices[at_.voice];
        // Unless the place is behind it.
        if (at_.event == 0) RemoveBarRest(edit_, voice);
        at_.event = std::clamp(at_.event, 0, voice.EventCount());
        return voice;
    }

    /// In strict formatting what follows flows on, so only what comes before counts.
    int Room(const Voice& voice) const {
        return BarTicks(*voice.owner->measure) - TicksBefore(voice, edit_.IsStrict() ? at_.event : AtEnd);
    }

    void MoveOn(bool tiedOver = false) {
        const Voice* next = edit_.GetJournal().GetScore().GetVoiceAt(++at_.measure, at_.staff, at_.voice);
        at_.event = next && !tiedOver && !edit_.IsStrict() && !next->IsLoneWholeRest() ? next->EventCount() : 0;
    }

    void WriteValue(Voice& voice, Duration value) {
        const Chord* previous = voice.EventAt(at_.event - 1);
        const float x = previous ? previous->x + DefaultSpacing(previous->durationCode) : MeasureMargin + NoteheadWidth;
        std::vector<Chord*> written;
        for (Voice* each : WithLinked(voice)) {
            Chord& chord = edit_.Insert(*each, at_.event, x, value, pitches_.empty());
            edit_.Protect(chord);
            for (const int pitch : pitches_) edit_.SetPitch(edit_.AddNote(chord), pitch);
            Chord* before = chord.PreviousAdjacent();
            if (!pitches_.empty() && std::ranges::count(last_, before) > 0) {
                for (Note& note : before->notes) edit_.AddTie(note);
            }
            written.push_back(&chord);
        }
        Measure& measure = *voice.owner->measure;
        measure.SetWidth(std::max(measure.width, x + DefaultSpacing(value.code)));
        if (!first_) first_ = written.front();
        last_ = written;
        ++at_.event;
    }

    RhythmEdit& edit_;
    EventAddress at_;
    const std::vector<int>& pitches_;
    Chord* first_ = nullptr;
    std::vector<Chord*> last_;
};

/// In free formatting a new event that its bar has no room for goes at the start of the first later bar that has,
/// after what that bar holds already, as step input does; a bar is added at the end when none has. A bar's rest makes
/// way for the event.
std::optional<NoteEntry> EntryWithRoom(RhythmEdit& edit, const NoteEntry& entry) {
    StaffMeasure& clicked = *entry.staffMeasure;
    const int ticks = DurationToTicks(entry.duration);
    // An empty bar takes even a value that is longer than it.
    const auto hasRoom = [&](const Voice& voice) {
        return voice.IsEmpty() || voice.IsLoneWholeRest() ||
               TicksBefore(voice, AtEnd) + ticks <= BarTicks(*voice.owner->measure);
    };
    if (edit.IsStrict()) return std::nullopt;
    if (hasRoom(clicked.voices[entry.voice])) {
        RemoveBarRest(edit, clicked.voices[entry.voice]);
        return std::nullopt;
    }
    for (int index = clicked.MeasureIndex() + 1;; ++index) {
        StaffMeasure& later = BarForNotes(edit, index).staffMeasures[clicked.StaffIndex()];
        Voice& voice = later.voices[entry.voice];
        if (!hasRoom(voice)) continue;
        RemoveBarRest(edit, voice);
        const Chord* last = voice.EventAt(voice.EventCount() - 1);
        const float x = last ? last->x + DefaultSpacing(last->durationCode) : MeasureMargin + NoteheadWidth;
        later.measure->SetWidth(std::max(later.measure->width, x + DefaultSpacing(entry.duration.code)));
        NoteEntry moved = entry;
        moved.staffMeasure = &later;
        moved.x = x;
        return moved;
    }
}

}  // namespace

Note* EnterNote(ScoreEditor& editor, const NoteEntry& entry) {
    editor.TakeBackPreview();
    StaffMeasure* staffMeasure = entry.staffMeasure;
    Voice* voice = staffMeasure && staffMeasure->IsInScore() ? staffMeasure->GetVoice(entry.voice) : nullptr;
    if (!voice || staffMeasure->measure->multiMeasureLength > 0) return nullptr;
    const std::optional<ClickedPitch> clicked = PitchAt(*staffMeasure, entry.staffPosition);
    if (!entry.rest && !clicked) return nullptr;

    Chord* hit = voice->FindNearestEvent(entry.x, NoteheadWidth).nearest;
    const bool addsPitch = hit && !hit->IsRest() && !entry.rest;
    if (Note* present = addsPitch ? FindClickedNote(*hit, *clicked) : nullptr) return present;

    Note* entered = nullptr;
    const auto script = [&](RhythmEdit& edit) {
        const std::optional<NoteEntry> moved = hit ? std::nullopt : EntryWithRoom(edit, entry);
        const NoteEntry& placed = moved ? *moved : entry;
        Voice& target = *placed.staffMeasure->GetVoice(placed.voice);
        const std::vector<Chord*> chords = PrepareChords(edit, target, hit, placed);
        for (const Chord* chord : chords) edit.Protect(*chord);
        if (chords.empty()) return;
        // Clef and key are those of the bar where the note lands.
        const std::optional<ClickedPitch> pitch = moved ? PitchAt(*placed.staffMeasure, placed.staffPosition) : clicked;
        entered = entry.rest ? chords.front()->notes.First() : AddClickedNote(edit, chords, *pitch);
    };
    const std::wstring_view name = addsPitch ? L"Voer Toonhoogte in" : L"Voer Noot in";
    editor.ExecuteAction(NewRhythmAction(name, editor.GetScore(), editor.GetEntryOptions(), script));
    return entered;
}

StepResult EnterStep(ScoreEditor& editor, EventAddress at, const std::vector<int>& pitches, int ticks) {
    editor.TakeBackPreview();
    Score& score = editor.GetScore();
    StepResult result{nullptr, at};
    if (!score.GetVoiceAt(0, at.staff, at.voice) || at.measure < 0) return result;
    at.measure = std::min(at.measure, score.MeasureCount());

    const auto script = [&](RhythmEdit& edit) { result = StepWriter(edit, at, pitches).Write(ticks); };
    editor.ExecuteAction(NewRhythmAction(L"Voer Noot in", score, editor.GetEntryOptions(), script));
    return result;
}

}  // namespace varnelo
