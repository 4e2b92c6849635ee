/*
 * Adds, removes, moves and splits staves and parts, and changes their properties, tunings and drum
 * kits. Each action is built through NewStaffAction, so they all give the same notice. The scripts
 * leave undo to the Journal in several ways: Added and Remove for objects that enter or leave,
 * Swap for a value, Apply for an exchange that is still to be made, and Record for one that has
 * been made. An exchange serves for both undo and redo, so running it twice must lead back to
 * where it began. Tuning presets live outside the score, in one shared instance, and are undone by
 * such exchanges too.
 */
#include "editor/undo/actions/staff_actions.h"

#include <algorithm>
#include <tuple>
#include "editor/undo/edits/block_edits.h"
#include "editor/undo/edits/linked.h"
#include "editor/undo/edits/pitches.h"
#include "editor/undo/edits/rhythm_edit.h"
#include "editor/undo/edits/staff_edits.h"
#include "score/model/instruments/tuning_presets.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

Action NewStaffAction(std::wstring_view name, Score& score, EditScript script) {
    return NewAction(name, score, std::move(script), Notice::ScoreChanged);
}

// Copies the properties of the staff, replaces one member and hands the whole set over. The type
// comes from the member pointer alone, as std::type_identity_t keeps `value` out of the deduction,
// and the value converts to it.
template <class T>
void SetProperty(Journal& journal, Staff& staff, T StaffProperties::*property, const std::type_identity_t<T>& value) {
    StaffProperties properties = staff;
    properties.*property = value;
    SetStaffProperties(journal, staff, properties);
}

template <class T>
Action NewPropertyAction(std::wstring_view name, Score& score, Staff& staff, T StaffProperties::*property,
                         std::type_identity_t<T> value) {
    return NewStaffAction(name, score, [=, &staff](Journal& journal) { SetProperty(journal, staff, property, value); });
}

/// `move` takes an offset and answers how far it went.
template <class Move>
void MoveBy(Journal& journal, int offset, Move move) {
    // The distance really covered is what counts for undo. If 5 is asked and there is room for 2,
    // `back` becomes -2; undoing that answers -2, which leaves 2 for the redo. Without movement
    // nothing is recorded.
    const int moved = move(offset);
    if (moved != 0) journal.Record([move, back = -moved]() mutable { back = -move(back); });
}

// The staff must be in its part: for one that is not found, this gives the number of staves.
int PositionInPart(const Staff& staff) {
    return static_cast<int>(std::ranges::find(staff.part->staves, &staff) - staff.part->staves.begin());
}

/// Under the keys of a model staff, and under its clefs unless one is given.
Staff& InsertStaff(Journal& journal, const StaffProperties& properties, ScorePart& part, int position,
                   const Staff& model, std::optional<Clef> clef) {
    journal.TouchRange();
    // The insertion is made first and then reported, so that undo can take the staff out again.
    Staff& staff = Added(journal, journal.GetScore().InsertStaff(std::make_unique<Staff>(properties), part, position));
    // Its staff-measures leave the score with it, so they need no undoing.
    ForEachStaffMeasure(staff, [&](StaffMeasure& staffMeasure) {
        // The index of the model is read after the insertion, which shifts the staves that come
        // below the new one.
        const StaffMeasure& source = staffMeasure.measure->staffMeasures[model.index];
        // Without a given clef, each bar takes the clef of the same bar of the model, so clef
        // changes along the way are kept.
        SetSignature(staffMeasure, clef.value_or(source.clef), source.key);
    });
    return staff;
}

void InsertNewStaff(Journal& journal, ScorePart& part, int position, StaffType type) {
    const Score& score = journal.GetScore();
    Staff fresh(type);
    // A staff that joins others takes over their instrument; in an empty part it keeps the
    // default.
    if (!part.staves.empty()) fresh.program = part.staves.front()->program;
    // Percussion is the last choice as a model, since key changes pass such staves over and their
    // keys may lag behind. The order is the first staff of the part, then the first pitched one of
    // the score, then the first of all, so the score must have a staff.
    const Staff* pitched = score.staves.Find([](const Staff& staff) { return staff.type != StaffType::Percussion; });
    const Staff& model = !part.staves.empty() ? *part.staves.front() : pitched ? *pitched : score.staves.front();
    InsertStaff(journal, fresh, part, position, model, Clef::Treble);
}

// Sets one side only. Links are kept on both staves, so a caller has to change the other lists as
// well.
void SetLinks(Journal& journal, Staff& staff, std::vector<Staff*> linked) {
    journal.Swap(staff.linkedStaves, std::move(linked), [&score = journal.GetScore()] { score.MarkDirty(); });
}

void Unlink(Journal& journal, Staff& staff) {
    for (Staff& other : journal.GetScore().staves) {
        std::vector<Staff*> linked = other.linkedStaves;
        // On the staff itself everything goes; elsewhere only the staff does. With A, B and C
        // linked, unlinking B leaves A and C linked to each other and B to none.
        std::erase_if(linked, [&](const Staff* each) { return each == &staff || &other == &staff; });
        SetLinks(journal, other, linked);
    }
}

/// Leaves the notes that `belongs` accepts; a chord without any becomes a rest. Answers whether the chord stayed.
template <class Belongs>
bool KeepNotes(RhythmEdit& edit, Chord& chord, Belongs belongs) {
    // Collected first, because removing a note while walking over the notes would upset the loop.
    std::vector<Note*> leaving;
    for (Note& note : chord.notes) {
        if (!belongs(note)) leaving.push_back(&note);
    }
    // Removing them one by one would leave a chord without notes, so the whole chord is replaced
    // by a rest instead.
    if (leaving.size() == chord.notes.size()) {
        edit.Replace(chord, true);
        return false;
    }
    for (Note* note : leaving) edit.RemoveNote(*note);
    return true;
}

/// The lower voice is a copy of the upper one so far.
void SplitVoice(RhythmEdit& edit, Voice& upper, Voice& lower, const std::unordered_set<const Note*>& lowNotes) {
    // The set holds notes of both staves, so the same test serves the original and its copy.
    const auto isLow = [&](const Note& note) { return lowNotes.contains(&note); };
    Chord* low = lower.FirstEvent();
    // Walks both voices in step; as one is a copy of the other, chords at the same place belong
    // together.
    for (Chord* high = upper.FirstEvent(); high && low;) {
        // The next chord is fetched before this one is worked on, since KeepNotes may put a rest
        // in its place.
        Chord& highChord = *std::exchange(high, high->next);
        Chord& lowChord = *std::exchange(low, low->next);
        if (highChord.IsRest()) continue;
        // With a split at 60, a chord of 48, 55 and 64 leaves 48 and 55 below and 64 above. The
        // two tests are opposites, so a chord with notes stays in at least one voice.
        const bool hasLow = KeepNotes(edit, lowChord, isLow);
        const bool hasHigh = KeepNotes(edit, highChord, std::not_fn(isLow));
        // Grace notes and lyrics stay with the upper notes if there are any.
        while (hasLow && hasHigh && !lowChord.graces.empty()) Remove(edit.GetJournal(), lowChord.graces.back());
        if (hasHigh) continue;
        // Reached only if the lower chord took all the notes. The upper chord is read here after
        // it was replaced by a rest, which relies on Replace keeping the object alive.
        for (const TextItem& lyric : highChord.lyrics) {
            TextItem& copy = Added(edit.GetJournal(), lowChord.AttachText(std::make_unique<TextItem>(lyric.verse)));
            copy.SetProperties(lyric);
            copy.SetPosition(lyric);
        }
    }
}

void SplitStaff(Journal& journal, Staff& upper, int splitPitch) {
    // Comes first, because from here on the staff loses notes that its linked staves keep.
    Unlink(journal, upper);
    StaffProperties properties = upper;
    // Otherwise both staves would bear the same title.
    properties.title.clear();
    Staff& lower = InsertStaff(journal, properties, *upper.part, PositionInPart(upper) + 1, upper, Clef::Bass);
    RhythmEdit edit(journal, {});
    // The music is copied whole, and SplitVoice then takes from each staff what belongs to the
    // other.
    CopyMusic(edit, upper, lower);

    // All pitches are judged before the first note goes, so removing notes cannot alter the
    // outcome. A note at `splitPitch` itself stays above: with 60, a 59 goes down and a 60 does
    // not.
    std::unordered_set<const Note*> lowNotes;
    for (const Staff* staff : {&upper, &lower}) {
        // Both staves are watched before SplitVoice changes either.
        ForEachStaffMeasure(*staff, [&](StaffMeasure& staffMeasure) { edit.Watch(staffMeasure); });
        ForEachNote(*staff, [&](const Note& note) {
            if (!note.IsRest() && HeardPitch(note) < splitPitch) lowNotes.insert(&note);
        });
    }
    ForEachVoice(upper, [&](Voice& voice) {
        // The copy has its voices under the same numbers in the same bars, so the pair is found by
        // index.
        SplitVoice(edit, voice, voice.owner->measure->staffMeasures[lower.index].voices[voice.number], lowNotes);
    });
    // The rhythm is as it was, so there is nothing to pour or to space.
    edit.NoteEdit::Finish();
}

/// Adds a preset of the user's that is not there, and removes one that is.
Exchange PresetExchange(const WideString& name, const Tuning& tuning) {
    // Name and tuning are held as copies, so the preset can be made again after it is gone.
    // Failing to remove it means that it was absent, and then it is added.
    return [name, tuning] {
        TuningPresets& presets = TuningPresets::Instance();
        if (!presets.RemoveUserPreset(name)) presets.FindOrAdd(name, tuning);
    };
}

void SetDrumKit(Journal& journal, Staff& staff, int id) {
    ChangeStaff(journal, staff, [&] { staff.SetDrumKit(id); });
}

template <class Change>
Action NewKitAction(std::wstring_view name, Score& score, int id, Change change) {
    return NewStaffAction(name, score, [=, &score](Journal& journal) {
        // Looked up by its id when the script runs; a kit that has gone by then leaves nothing to
        // do.
        DrumKit* kit = score.FindDrumKit(id);
        if (!kit) return;
        // The change is tried on a copy, so one that makes no difference records nothing.
        DrumKit changed = *kit;
        change(changed);
        if (changed.Equals(*kit)) return;
        journal.Apply([&score, kit, changed]() mutable {
            // After each swap `changed` holds the other state, ready for the next undo or redo.
            // The kit is held by pointer and so has to stay at its address.
            std::swap(*kit, changed);
            for (Staff* staff : score.StavesUsingKit(kit->id)) staff->MarkDirty();
            score.MarkDirty();
        });
    });
}

}  // namespace

Action NewAddVoiceAction(Score& score, StaffType type) {
    return NewStaffAction(L"Voeg Stem toe", score, [&score, type](Journal& journal) {
        // The part is still empty, so the staff goes in at 0 and takes its keys from another staff
        // of the score.
        InsertNewStaff(journal, Added(journal, score.InsertPart(std::make_unique<ScorePart>())), 0, type);
    });
}

Action NewDeleteVoiceAction(Score& score, ScorePart& part) {
    return NewStaffAction(L"Verwijder Stem", score, [&](Journal& journal) {
        // A part that has left the score is ignored, and the last one cannot be deleted.
        if (!part.score || score.PartCount() < 2) return;
        while (!part.staves.empty()) Remove(journal, *part.staves.back());
        // Goes after its staves, which were removed from the back, so undo can bring back the part
        // before them.
        Remove(journal, part);
        // A score must show some part. If A is hidden and B is deleted, A is shown. `first` is
        // taken after the removal, so it is a part that stays.
        if (ScorePart& first = score.parts.front(); score.VisiblePartCount() == 0) {
            journal.TouchRange();
            // None is visible here, so the toggle shows the part, and running it again hides it.
            journal.Apply([&first] { first.SetVisible(!first.visible); });
        }
    });
}

Action NewMoveVoiceAction(Score& score, ScorePart& part, int offset) {
    return NewStaffAction(L"Verplaats Stem", score, [&, offset](Journal& journal) {
        if (part.score) MoveBy(journal, offset, [&score, &part](int by) { return score.MovePart(part, by); });
    });
}

Action NewShowVoiceAction(Score& score, ScorePart& part, bool shown) {
    return NewStaffAction(L"Toon stem", score, [&, shown](Journal& journal) {
        // Hiding the only visible part is refused. Past this line the part is not yet as asked, so
        // the toggle below leads to `shown`.
        if (shown == part.visible || (!shown && score.VisiblePartCount() < 2)) return;
        // Layout derives nothing for the notes of a hidden part.
        journal.TouchRange();
        journal.Apply([&part] { part.SetVisible(!part.visible); });
    });
}

Action NewSetVoiceNameAction(Score& score, ScorePart& part, WideString name, WideString shortName) {
    return NewStaffAction(
        L"Stel Stemnaam in", score, [&, names = std::pair(std::move(name), std::move(shortName))](Journal& journal) {
            // Both names travel as one pair, so they change and are undone together.
            journal.SwapThrough([&part] { return std::pair(part.name, part.shortName); },
                                [&part](const auto& pair) { part.SetNames(pair.first, pair.second); }, names);
        });
}

Action NewInsertStaffAction(Score& score, ScorePart& part, int positionInPart, StaffType type) {
    return NewStaffAction(L"Voeg Notenbalk in", score, [=, &part](Journal& journal) {
        if (part.score) InsertNewStaff(journal, part, positionInPart, type);
    });
}

Action NewInsertLinkedStaffAction(Score& score, Staff& staff, StaffType type) {
    return NewStaffAction(L"Voeg gekoppelde notenbalk in", score, [&staff, type](Journal& journal) {
        if (!staff.GetScore()) return;
        StaffProperties properties = staff;
        properties.title.clear();
        // No clef is given, so the copy follows the clefs of the original bar by bar.
        Staff& copy = InsertStaff(journal, properties, *staff.part, PositionInPart(staff) + 1, staff, std::nullopt);
        NoteEdit edit(journal);
        CopyMusic(edit, staff, copy);
        edit.Finish();
        // The copy starts with the type of the original and gets the music like that; only then is
        // it converted, notes and all.
        if (type != copy.type) SetStaffType(journal, copy, type);

        // Taken before the copy is linked, so it holds the staff and its present links but not the
        // copy.
        const std::vector<Staff*> group = WithLinked(staff);
        SetLinks(journal, copy, group);
        for (Staff* member : group) {
            std::vector<Staff*> linked = member->linkedStaves;
            // Every member gets the copy and the copy gets every member. If A and B are linked and
            // C is added, C gets A and B, A gets C and B, and B gets C and A.
            linked.insert(linked.begin(), &copy);
            SetLinks(journal, *member, linked);
        }
    });
}

Action NewDeleteStaffAction(Score& score, Staff& staff) {
    return NewStaffAction(L"Verwijder Notenbalk", score, [&staff](Journal& journal) {
        // The last staff of a part stays; it can only go with the part, by NewDeleteVoiceAction.
        if (!staff.GetScore() || staff.part->StaffCount() < 2) return;
        Remove(journal, staff);
    });
}

Action NewMoveStaffAction(Score& score, Staff& staff, int offset) {
    return NewStaffAction(L"Verplaats Notenbalk", score, [&, offset](Journal& journal) {
        if (staff.GetScore()) MoveBy(journal, offset, [&score, &staff](int by) { return score.MoveStaff(staff, by); });
    });
}

Action NewSplitStaffAction(Score& score, Staff& staff, int splitPitch) {
    return NewStaffAction(L"Gesplitste Notenbalk", score, [&staff, splitPitch](Journal& journal) {
        // Other types of staff are left as they are.
        if (staff.GetScore() && staff.type == StaffType::Standard) SplitStaff(journal, staff, splitPitch);
    });
}

Action NewSetStaffNameAction(Score& score, Staff& staff, const WideString& name) {
    return NewPropertyAction(L"Stel Notenbalknaam in", score, staff, &Staff::title, name);
}

Action NewSetStaffTypeAndLinesAction(Score& score, Staff& staff, StaffType type, int lines) {
    return NewStaffAction(L"Stel notenbalksoort- en lijnen in", score,
                          [=, &staff](Journal& journal) { SetStaffType(journal, staff, type, lines); });
}

Action NewSetInstrumentAction(Score& score, Staff& staff, int program) {
    return NewPropertyAction(L"Stel Instrument in", score, staff, &Staff::program, program);
}

Action NewSetStaffPlaybackAction(Score& score, int staffIndex, bool played) {
    // Looked up when the action is made; an index without a staff answers null.
    Staff* staff = score.GetStaff(staffIndex);
    return staff ? NewPropertyAction(L"Stel Notenbalk Afspelen in", score, *staff, &Staff::played, played) : nullptr;
}

Action NewSetSoundPluginAction(Score& score, const std::vector<Staff*>& staves, const StaffPlayback& playback) {
    return NewStaffAction(L"Stel VSTi in", score, [=](Journal& journal) {
        // Each staff is changed by itself, yet all within one script and so as one step.
        for (Staff* staff : staves) SetProperty(journal, *staff, &Staff::playback, playback);
    });
}

Action NewSetStaffPropertiesAction(Score& score, Staff& staff, const WideString& tuningName, const Tuning& tuning) {
    return NewStaffAction(L"Stel Notenbalkeigenschappen in", score, [=, &staff](Journal& journal) {
        ChangeStaff(journal, staff, [&] { staff.SetNameAndTuning(tuningName, tuning); });
    });
}

Action NewRenameTablatureTuningAction(Score& score, const WideString& name, const WideString& newName) {
    return NewStaffAction(L"Hernoem Tablatuurafstemming", score, [=, &score](Journal& journal) {
        // If the preset cannot be renamed, the staves keep the name they have.
        if (!TuningPresets::Instance().RenameUserPreset(name, newName)) return;
        // The rename has been done already, so it is only recorded, with the names the other way
        // round. After a rename from A to B, undo goes from B to A and the swap prepares A to B
        // for redo.
        journal.Record([from = newName, to = name]() mutable {
            // The rename that is undone or redone freed the name it goes back to.
            std::ignore = TuningPresets::Instance().RenameUserPreset(from, to);
            std::swap(from, to);
        });
        for (Staff& staff : score.staves) {
            // Staves refer to a tuning by its name, so those with the old one must follow.
            if (staff.tuningName == name) SetProperty(journal, staff, &Staff::tuningName, newName);
        }
    });
}

Action NewDeleteTablatureTuningAction(Score& score, const WideString& name) {
    return NewStaffAction(L"Verwijder Tablatuurafstemming", score, [=](Journal& journal) {
        const TuningPreset* preset = TuningPresets::Instance().FindByName(name);
        // Built-in presets stay. The exchange copies the tuning before it removes the preset that
        // owns it.
        if (preset && !preset->isBuiltIn) journal.Apply(PresetExchange(name, preset->tuning));
    });
}

Action NewAddTablatureTuningAction(Score& score, const WideString& name, const Tuning& tuning) {
    return NewStaffAction(L"Dubbele Tablatuurafstemming", score, [=](Journal& journal) {
        const TuningPresets::Addition addition = TuningPresets::Instance().FindOrAdd(name, tuning);
        // Only a preset that this step added is recorded. Otherwise undo would remove one that was
        // there before.
        if (addition.preset && !addition.existed) journal.Record(PresetExchange(name, tuning));
    });
}

int NextDrumKitId(const Score& score) {
    return score.FreeDrumKitId();
}

Action NewAttachDrumKitMapAction(Score& score, const DrumKit& kit) {
    return NewStaffAction(L"Koppel Drumkitkaart", score, [&score, kit](Journal& journal) {
        // Kept because adding the kit can move this number on.
        const int lastId = score.lastDrumKitId;
        DrumKit* added = score.AddDrumKit(std::make_unique<DrumKit>(kit));
        if (!added) return;
        // Puts the old number back and hands the new one to Swap, so that the journal sees the
        // change. If adding goes from 3 to 4, the number returns to 3 and Swap makes it 4, with 3
        // left for undo.
        journal.Swap(score.lastDrumKitId, std::exchange(score.lastDrumKitId, lastId), [] {});
        Added(journal, *added);
    });
}

Action NewUpdateDrumKitMapAction(Score& score, const DrumKit& kit) {
    // The copy replaces the kit whole; its id is the one it was found by, so staves go on finding
    // it.
    return NewKitAction(L"Werk Drumkitkaart bij", score, kit.id, [kit](DrumKit& changed) { changed = kit; });
}

Action NewDetachDrumKitMapAction(Score& score, int id) {
    return NewStaffAction(L"Ontkoppel Drumkitkaart", score, [&score, id](Journal& journal) {
        DrumKit* kit = score.FindDrumKit(id);
        if (!kit) return;
        // Staves go over to the standard kit first, so none is left with the id of a kit that is
        // gone.
        for (Staff* staff : score.StavesUsingKit(id)) SetDrumKit(journal, *staff, DrumKit::StandardId);
        Remove(journal, *kit);
    });
}

Action NewRenameDrumKitMapAction(Score& score, int id, const WideString& name) {
    return NewKitAction(L"Hernoem Drumkitkaart", score, id, [name](DrumKit& kit) { kit.SetName(name); });
}

Action NewSetDrumKitMapAction(Score& score, Staff& staff, int id) {
    return NewStaffAction(L"Stel Drumkitkaart in", score,
                          [&staff, id](Journal& journal) { SetDrumKit(journal, staff, id); });
}

Action NewSetDrumKitNoteHeadAction(Score& score, int id, int midiNote, NoteheadGroup notehead) {
    return NewKitAction(L"Stel drumstel instrument nootkop in", score, id, [=](DrumKit& kit) {
        // The entry is read, altered and written back, so its other settings for that note are
        // kept.
        DrumKitEntry entry = kit.GetNoteEntry(midiNote);
        entry.notehead = notehead;
        kit.SetNoteEntry(midiNote, entry);
    });
}

}  // namespace varnelo
