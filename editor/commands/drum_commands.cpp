/*
 * Supplies the command rows for percussion staves: choosing a staff's drum kit, the instrument of
 * a note and the note head of an instrument. Each refusal test looks up its target in the
 * selection, and the matching run, check and menu functions look it up again without testing for
 * null, so they rely on that test having passed. Menu items and commands are tied together by
 * index, which works because both sides build the same list through InstrumentsAt or OfferedKits.
 * Edits to a kit are made on a copy and reach the score through actions, mostly by way of
 * StoreKit.
 */
#include <algorithm>

#include "editor/commands/command_row.h"
#include "editor/commands/command_targets.h"
#include "editor/commands/menus/item_lists.h"
#include "editor/dialogs/staves/drum_kit_commands.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

// Both ends of the run count, hence the one added. These two numbers cap the lists below, so that
// an index cannot run past the last command.
constexpr int InstrumentCommandCount = CommandIndex(Command::LastDrumInstrument, Command::FirstDrumInstrument) + 1;
constexpr int KitCommandCount = CommandIndex(Command::LastDrumKitMap, Command::FirstDrumKitMap) + 1;

/// The staff of the bar range when it names one, else that of the one selected chord or rest.
Staff* TargetDrumStaff(const Score& score, const Selection& selection) {
    const std::optional<BarRange>& bars = selection.Bars();
    const Event* event = SingleSelectedEvent(selection);
    Staff* staff = bars && bars->staff != BarRange::AllStaves ? score.GetStaff(bars->staff)
                   : event                                    ? event->GetStaff()
                                                              : nullptr;
    // A range that names a staff of another type ends in null here, even if the one selected event
    // lies on a percussion staff.
    return staff && staff->type == StaffType::Percussion ? staff : nullptr;
}

bool IsDrumNote(const Note* note) {
    return note && !note->IsRest() && note->event->GetStaffType() == StaffType::Percussion;
}

/// That of the object selected last: what a note head is given.
Note* SelectedDrumNote(const Selection& selection) {
    // Unlike SelectedDrumEventNote, this does not require the selected notes to belong to one
    // chord.
    Note* note = selection.CurrentNote();
    return IsDrumNote(note) ? note : nullptr;
}

/// The first note of the one selected chord: whose instrument is shown and chosen.
Note* SelectedDrumEventNote(const Selection& selection) {
    Event* event = SingleSelectedEvent(selection);
    Note* note = event && !event->notes.empty() ? &event->notes[0] : nullptr;
    return IsDrumNote(note) ? note : nullptr;
}

const DrumKit& KitOf(const Note& note) {
    return note.event->GetStaff()->GetDrumKit();
}

// The head is looked up in the kit by pitch and not read from the note, so notes of equal pitch on
// one staff get the same answer.
NoteheadGroup DrumNoteHeadOfNote(const Note& note) {
    return KitOf(note).GetNoteEntry(note.MidiPitch()).notehead;
}

Refusal RefuseWithoutDrumStaff(const CommandQuery& query) {
    return RefuseUnless(TargetDrumStaff(query.score, query.selection) != nullptr, Refusal::NoDrumStaff);
}

Refusal RefuseWithoutDrumNote(const CommandQuery& query) {
    return RefuseUnless(SelectedDrumNote(query.selection) != nullptr, Refusal::NoDrumNote);
}

Refusal RefuseWithoutDrumEventNote(const CommandQuery& query) {
    return RefuseUnless(SelectedDrumEventNote(query.selection) != nullptr, Refusal::NoDrumNote);
}

/// The note-head menu asks for a drum note only when no note is selected; a note of another staff, or a rest, has no
/// drum head to offer, and then the menu keeps quiet.
Refusal RefuseNoteHeadMenu(const CommandQuery& query) {
    if (query.selection.CurrentNote() && !SelectedDrumNote(query.selection)) return Refusal::NotApplicable;
    return RefuseWithoutDrumNote(query);
}

/// Gives a staff a new version of its kit. A built-in kit never changes, so the staff gets a copy under a name that
/// the user is asked for.
void StoreKit(const CommandCall& call, Staff& staff, DrumKit kit) {
    // A kit that is not built in is updated under its own id, and no name is asked for. With a
    // built-in kit, cancelling the name dialog leaves kit and staff as they were.
    if (!DrumKit::IsBuiltInId(kit.id)) {
        call.Execute(NewUpdateDrumKitMapAction(call.score, kit));
    } else if (const std::optional<WideString> name = AskDrumKitMapName(call.Owner(), call.score)) {
        kit.id = NextDrumKitId(call.score);
        // Without a free id the copy cannot be stored, so this ends before anything is executed.
        if (kit.id == DrumKit::NoId) {
            ShowNoFreeDrumKitId(call.Owner());
            return;
        }
        kit.name = *name;
        call.Execute(NewAttachDrumKitMapAction(call.score, kit));
        // The staff is switched only once the score really holds the new kit; if attaching it did
        // not succeed, the staff keeps its old one.
        if (call.score.FindDrumKit(kit.id)) call.Execute(NewSetDrumKitMapAction(call.score, staff, kit.id));
    }
}

// The instrument of a note

/// The MIDI notes of the instruments that share the note's line or space.
std::vector<int> InstrumentsAt(const Note& note) {
    std::vector<int> instruments = KitOf(note).GetPositionEntry(note.staffPosition);
    // The cut keeps the first instruments, so those beyond the last command can be neither shown
    // nor chosen.
    if (std::ssize(instruments) > InstrumentCommandCount) instruments.resize(InstrumentCommandCount);
    return instruments;
}

Refusal RefuseInstrument(const CommandQuery& query) {
    const Note* note = SelectedDrumEventNote(query.selection);
    // The index must fall inside the list: with two instruments, indexes 0 and 1 pass and 2 is
    // refused.
    return note ? RefuseUnless(query.index < std::ssize(InstrumentsAt(*note))) : Refusal::NoDrumNote;
}

bool PlaysInstrument(const CommandQuery& query) {
    // Neither the note nor the index is tested here. The row does not set checkedWhileGrey, so
    // EditingCommands asks this only after RefuseInstrument has let the command through.
    const Note& note = *SelectedDrumEventNote(query.selection);
    return note.MidiPitch() == InstrumentsAt(note)[query.index];
}

std::vector<Note*> NotesAtPosition(const Staff& staff, int position) {
    std::vector<Note*> notes;
    // Notes are collected before any is changed, so that changing pitches does not interfere with
    // the walk over the staff.
    ForEachNote(staff, [&](Note& note) {
        if (!note.IsRest() && note.staffPosition == position) notes.push_back(&note);
    });
    return notes;
}

// Takes the kit by value and answers the changed copy. Only entries at this position are touched:
// if it holds 38 and 40 and the instrument is 40, then 38 loses the default mark and 40 gets it.
DrumKit WithDefaultInstrument(DrumKit kit, int position, int instrument) {
    for (const int midiNote : kit.GetPositionEntry(position)) {
        DrumKitEntry entry = kit.GetNoteEntry(midiNote);
        entry.isDefault = midiNote == instrument;
        kit.SetNoteEntry(midiNote, std::move(entry));
    }
    return kit;
}

void SetDrumInstrument(const CommandCall& call) {
    constexpr wchar_t StepName[] = L"Stel standaarddrumkitinstrument in";
    Note& selected = *SelectedDrumEventNote(call.selection);
    Staff& staff = *selected.event->GetStaff();
    // Position and instrument are fixed before the first edit, so the pitch changes below cannot
    // influence what the kit step uses.
    const int position = selected.staffPosition;
    const int instrument = InstrumentsAt(selected)[call.index];
    const bool forPosition = call.options.drumInstrumentForPosition;

    // The group lives until the function returns, so it spans both the pitch changes and the kit
    // change.
    const ActionGroup group(call.view, StepName);
    call.ExecuteForEach(StepName, forPosition ? NotesAtPosition(staff, position) : std::vector{&selected},
                        [&](Note& note) { return NewSetMidiPitchAction(call.score, note, instrument); });
    // For a single note the kit stays as it is; only the choice for the whole position also moves
    // the default.
    if (!forPosition) return;
    // StoreKit may open the name dialog, so the view is reset first.
    call.view.ResetForDialog();
    // Even a choice of the instrument that is the default already is stored, as the user asked for it.
    StoreKit(call, staff, WithDefaultInstrument(staff.GetDrumKit(), position, instrument));
}

void FillInstrumentMenu(MenuBuilder& menu) {
    const Note& note = *SelectedDrumEventNote(menu.view.GetSelection());
    const std::vector<int> instruments = InstrumentsAt(note);
    for (int index = 0; const int instrument : instruments) {
        // The place in this list is the index that SetDrumInstrument later uses to find the
        // instrument again, so the order must not be changed here alone.
        menu.Add(CommandAt(Command::FirstDrumInstrument, index++), KitOf(note).GetNoteEntry(instrument).name);
    }
    // The choice between one note and all notes is offered only from two instruments on.
    if (instruments.size() < 2) return;
    menu.AddSubmenu(L"Pas Opties toe", [&] {
        menu.Add(Command::DrumInstrumentForNote, L"Geselecteerde noot");
        menu.Add(Command::DrumInstrumentForPosition, L"Alle bestaande noten");
    });
}

// The value is a template parameter because the row holds plain function pointers, and a lambda
// that captured an argument could not convert to one. The two rows act as a pair: each sets the
// option that SetDrumInstrument reads, and is checked while the option has its value.
template <bool forPosition>
constexpr CommandRow ApplyToRow(Command command) {
    return {.first = command,
            .checked = [](const CommandQuery& query) { return query.options.drumInstrumentForPosition == forPosition; },
            .run = [](const CommandCall& call) { call.commands.options.drumInstrumentForPosition = forPosition; }};
}

// Note heads

void SetDrumKitNoteHead(const CommandCall& call) {
    const Note& note = *SelectedDrumNote(call.selection);
    // This is a copy, so changing an entry below does not alter the kit in use before StoreKit is
    // called.
    DrumKit kit = KitOf(note);
    const ActionGroup group(call.view, L"Stel drumstel instrument nootkop in");
    if (!DrumKit::IsBuiltInId(kit.id)) {
        call.Execute(NewSetDrumKitNoteHeadAction(call.score, kit.id, note.MidiPitch(), NoteHeadOf(call.command)));
        return;
    }
    DrumKitEntry entry = kit.GetNoteEntry(note.MidiPitch());
    entry.notehead = NoteHeadOf(call.command);
    kit.SetNoteEntry(note.MidiPitch(), std::move(entry));
    // Picking the head that a built-in kit already gives changes nothing, and the user is then not
    // asked for a name.
    if (!kit.Equals(KitOf(note))) StoreKit(call, *note.event->GetStaff(), std::move(kit));
}

// One builder serves both runs of note-head commands. The head follows from the command itself
// through NoteHeadOf, not from its index in the row.
constexpr CommandRow NoteHeadRow(const CommandCodeRun<NoteheadGroup>& run) {
    return {.first = run.first,
            .last = run.last,
            .refusal = RefuseWithoutDrumNote,
            .checked =
                [](const CommandQuery& query) {
                    return DrumNoteHeadOfNote(*SelectedDrumNote(query.selection)) == NoteHeadOf(query.command);
                },
            .run = SetDrumKitNoteHead};
}

void FillNoteHeadMenu(MenuBuilder& menu) {
    menu.AddTable(submenu::NoteHeads);
    menu.AddSeparator();
    menu.Add(Command::NoteParentheses, L"Voeg Haakjes toe");
}

// The kit of a staff

/// The standard kit, then the staff's own, then as many of the score's others as there are commands for.
std::vector<const DrumKit*> OfferedKits(const Score& score, const Staff& staff) {
    std::vector<const DrumKit*> kits;
    for (const DrumKit& kit : score.customDrumKits) {
        // With kits 5, 6 and 7 and a staff on 6, the list grows as 5, then 6 5, then 6 5 7. The
        // standard kit then goes in front, and because the staff's own comes second, the cut below
        // drops others first.
        kits.insert(kit.id == staff.drumKitId ? kits.begin() : kits.end(), &kit);
    }
    kits.insert(kits.begin(), &DefaultDrumKit());
    if (std::ssize(kits) > KitCommandCount) kits.resize(KitCommandCount);
    return kits;
}

Refusal RefuseKit(const CommandQuery& query) {
    const Staff* staff = TargetDrumStaff(query.score, query.selection);
    return staff ? RefuseUnless(query.index < std::ssize(OfferedKits(query.score, *staff))) : Refusal::NoDrumStaff;
}

bool UsesKit(const CommandQuery& query) {
    const Staff& staff = *TargetDrumStaff(query.score, query.selection);
    // Compares with the id of the kit that GetDrumKit answers and not with drumKitId, which may be
    // NoId.
    return OfferedKits(query.score, staff)[query.index]->id == staff.GetDrumKit().id;
}

void SetDrumKitMap(const CommandCall& call) {
    // The staff is looked up before the view is reset, so the target does not depend on what the
    // reset does to the selection.
    Staff& staff = *TargetDrumStaff(call.score, call.selection);
    call.view.ResetForDialog();
    call.Execute(NewSetDrumKitMapAction(call.score, staff, OfferedKits(call.score, staff)[call.index]->id));
}

/// A staff on a kit that is neither the standard kit nor one of the score's, which the menu cannot show, gets none.
Refusal RefuseKitMenu(const CommandQuery& query) {
    const Staff* staff = TargetDrumStaff(query.score, query.selection);
    if (!staff) return Refusal::NoDrumStaff;
    const int id = staff->drumKitId;
    return RefuseUnless(id == DrumKit::StandardId || id == DrumKit::NoId || query.score.FindDrumKit(id));
}

void FillKitMenu(MenuBuilder& menu) {
    const auto kits = OfferedKits(menu.score, *TargetDrumStaff(menu.score, menu.view.GetSelection()));
    menu.Add(Command::FirstDrumKitMap, L"Standaardkaart");
    if (kits.size() > 1) menu.AddSeparator();
    // Index 0 is the standard kit, already added above under a fixed title, so the loop starts at
    // 1.
    for (int index = 1; index < std::ssize(kits); ++index) {
        menu.Add(CommandAt(Command::FirstDrumKitMap, index), kits[index]->name);
    }
}

void DrumKitCommand(const CommandCall& call) {
    EditDrumKitMap(call.Owner(), call.view, *TargetDrumStaff(call.score, call.selection));
}

// The two ApplyToRow entries have no refusal test, since they only set an option and need no drum
// note.
constexpr CommandRow Rows[] = {
    {.first = Command::DrumKit, .refusal = RefuseWithoutDrumStaff, .run = DrumKitCommand},
    {.first = Command::DrumKitButton, .refusal = RefuseWithoutDrumStaff, .run = DrumKitCommand},
    {.first = Command::DrumKitMapMenu, .refusal = RefuseKitMenu, .fillMenu = FillKitMenu},
    {.first = Command::FirstDrumKitMap,
     .last = Command::LastDrumKitMap,
     .refusal = RefuseKit,
     .checked = UsesKit,
     .run = SetDrumKitMap},
    {.first = Command::DrumInstrumentMenu, .refusal = RefuseWithoutDrumEventNote, .fillMenu = FillInstrumentMenu},
    {.first = Command::FirstDrumInstrument,
     .last = Command::LastDrumInstrument,
     .refusal = RefuseInstrument,
     .checked = PlaysInstrument,
     .run = SetDrumInstrument},
    ApplyToRow<false>(Command::DrumInstrumentForNote),
    ApplyToRow<true>(Command::DrumInstrumentForPosition),
    {.first = Command::NoteHeadMenu, .refusal = RefuseNoteHeadMenu, .fillMenu = FillNoteHeadMenu},
    NoteHeadRow(NoteHeadCommands),
    NoteHeadRow(MoreNoteHeadCommands),
};

}  // namespace

std::span<const CommandRow> DrumCommandRows() {
    return Rows;
}

NoteheadGroup SelectedDrumNoteHead(const ScoreEditorView& view) {
    const Note* note = SelectedDrumNote(view.GetSelection());
    // None also stands for a selection without a drum note.
    return note ? DrumNoteHeadOfNote(*note) : NoteheadGroup::None;
}

}  // namespace varnelo
