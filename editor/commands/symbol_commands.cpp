#include <algorithm>

#include "editor/commands/command_row.h"
#include "editor/commands/command_targets.h"
#include "editor/commands/menus/item_lists.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/features.h"

// The commands of the "Meer Symbolen" menu. Each acts on those of the selected notes that can take it, and its check
// mark shows the first of them. A bar range alone gives them no note.

namespace varnelo {
namespace {

using NoteTest = bool (*)(const Note&, const CommandQuery&);

std::vector<Note*> NotesThat(NoteTest accepts, const CommandQuery& query) {
    std::vector<Note*> notes = query.selection.CollectSelectedNotes();
    std::erase_if(notes, [&](const Note* note) { return !accepts(*note, query); });
    return notes;
}

/// The note whose marks the item shows: the first of those that the command acts on, else the first target.
const Note* ShownNote(NoteTest accepts, const CommandQuery& query) {
    const std::vector<Note*> notes = query.selection.CollectSelectedNotes();
    const auto accepted = std::ranges::find_if(notes, [&](const Note* note) { return accepts(*note, query); });
    if (accepted != notes.end()) return *accepted;
    return notes.empty() ? nullptr : notes.front();
}

/// `accepts` picks the notes, `has` gives the check mark, and `apply` gets the notes, of which there is at least one.
/// The menus grey the item by `shown` and the main menu by `inMainMenu`, each asked of the note that the item shows,
/// where that rule is not simply `accepts`.
template <NoteTest accepts, NoteTest has, void (*apply)(const CommandCall&, const std::vector<Note*>&),
          NoteTest shown = nullptr, NoteTest inMainMenu = nullptr>
constexpr CommandRow SymbolRow(Command first, Command last) {
    CommandRow row{.first = first, .last = last};
    row.refusal = [](const CommandQuery& query) {
        if (!NotesThat(accepts, query).empty()) return Refusal::None;
        return query.selection.CollectSelectedNotes().empty() ? Refusal::NoNote : Refusal::NotApplicable;
    };
    if constexpr (shown != nullptr) {
        row.enabled = [](const CommandQuery& query) {
            const Note* note = ShownNote(accepts, query);
            return note && shown(*note, query);
        };
    }
    if constexpr (inMainMenu != nullptr) {
        row.enabledInMainMenu = [](const CommandQuery& query) {
            const Note* note = ShownNote(accepts, query);
            return note && inMainMenu(*note, query);
        };
    }
    row.checked = [](const CommandQuery& query) {
        const Note* note = ShownNote(accepts, query);
        return note && has(*note, query);
    };
    row.checkedWhileGrey = true;
    row.run = [](const CommandCall& call) { apply(call, NotesThat(accepts, call)); };
    return row;
}

template <NoteTest accepts, NoteTest has, void (*apply)(const CommandCall&, const std::vector<Note*>&),
          NoteTest shown = nullptr, NoteTest inMainMenu = nullptr, class Code>
constexpr CommandRow SymbolRow(const CommandCodeRun<Code>& run) {
    return SymbolRow<accepts, has, apply, shown, inMainMenu>(run.first, run.last);
}

template <class Make>
void ApplyToEvents(const CommandCall& call, std::wstring_view name, const std::vector<Note*>& notes, Make make) {
    call.ExecuteForEach(name, WithoutCounterparts(EventsOf(notes)), make);
}

bool Always(const Note&, const CommandQuery&) {
    return true;
}

bool Never(const Note&, const CommandQuery&) {
    return false;
}

bool IsInMainEvent(const Note& note, const CommandQuery&) {
    return !note.event->IsGrace();
}

bool SoundsInMainEvent(const Note& note, const CommandQuery&) {
    return !note.event->IsGrace() && !note.IsRest();
}

/// The first item of a run, "Geen", can be chosen for a rest too: it shows that the rest has no such mark.
bool SoundsOrTakesNone(const Note& note, const CommandQuery& query) {
    return SoundsInMainEvent(note, query) || (query.index == 0 && IsInMainEvent(note, query));
}

// Accidentals

bool TakesAccidental(const Note& note, const CommandQuery&) {
    return note.IsOnPitchedStaff();
}

/// The main menu does not ask about the staff.
bool IsSounding(const Note& note, const CommandQuery&) {
    return !note.IsRest();
}

bool HasAccidental(const Note& note, const CommandQuery& query) {
    return note.accidental == query.In(AccidentalCommands);
}

void SetAccidentalCommand(const CommandCall& call, const std::vector<Note*>& notes) {
    IncrementUsageCounter(L"Accidental");
    const bool changed = call.ExecuteForEach(L"Stel Toonhoogtewaarde in", notes, [&](Note& note) {
        return NewSetAccidentalAction(call.score, note, call.In(AccidentalCommands));
    });
    if (changed) call.view.Sound().PreviewEvent(*notes.front()->event);
}

// Lengths

bool HasDuration(const Note& note, const CommandQuery& query) {
    return note.event->durationCode == query.In(DurationCommands);
}

void SetDurationCommand(const CommandCall& call, const std::vector<Note*>& notes) {
    ApplyToEvents(call, L"Stel Nootduur in", notes, [&](Event& event) {
        return NewSetDurationAction(call.score, event, {call.In(DurationCommands), event.dots},
                                    call.view.GetEntryOptions());
    });
}

bool HasDots(const Note& note, const CommandQuery& query) {
    return note.event->dots == query.index;
}

void SetDotsCommand(const CommandCall& call, const std::vector<Note*>& notes) {
    IncrementUsageCounter(L"Dots");
    ApplyToEvents(call, L"Stel Nootduur in", notes, [&](Event& event) {
        return NewSetDurationAction(call.score, event, {event.durationCode, call.index}, call.view.GetEntryOptions());
    });
}

// Grace notes

void AddGraceNoteCommand(const CommandCall& call, const std::vector<Note*>& notes) {
    ApplyToEvents(call, L"Maak Voorslag", notes, [&](const Event& event) {
        // Above the highest of the event's notes that are selected.
        Note* above = *std::ranges::find(notes.rbegin(), notes.rend(), &event, &Note::event);
        return NewAddGraceNoteAction(call.score, *above, call.In(AddGraceNoteCommands), call.view.GetEntryOptions());
    });
}

bool CanBecomeGraceNote(const Note& note, const CommandQuery& query) {
    const Event* next = note.event->Following();
    return SoundsInMainEvent(note, query) && next && !next->IsRest();
}

/// The menus grey the item only where no event follows to lean on; the main menu also wants both to sound. A rest, or
/// a note before a rest, is then offered the item in the menus but does not become a grace note.
bool HasFollowingEvent(const Note& note, const CommandQuery& query) {
    return IsInMainEvent(note, query) && note.event->Following();
}

void ConvertToGraceNoteCommand(const CommandCall& call, const std::vector<Note*>& notes) {
    // From right to left, so that a run of notes ends up in front of the chord after it.
    ApplyToEvents(call, L"Maak Voorslag", {notes.rbegin(), notes.rend()}, [&](Event& event) {
        return NewConvertToGraceNoteAction(call.score, event, call.In(ConvertToGraceNoteCommands),
                                           call.view.GetEntryOptions());
    });
}

// Arpeggios

bool HasArpeggio(const Note& note, const CommandQuery& query) {
    const auto& arpeggio = note.event->arpeggio;
    return (arpeggio ? arpeggio->kind : ArpeggioKind::None) == query.In(ArpeggioCommands);
}

void SetArpeggioCommand(const CommandCall& call, const std::vector<Note*>& notes) {
    IncrementUsageCounter(L"Arpeggio");
    ApplyToEvents(call, L"Stel Arpeggio in", notes,
                  [&](Event& event) { return NewSetArpeggioAction(call.score, event, call.In(ArpeggioCommands)); });
}

// Slides

SlideKind SlideKindOf(const CommandQuery& query) {
    return SlideOf(query.command).kind;
}

SlideStyle SlideStyleOf(const CommandQuery& query) {
    return SlideOf(query.command).style;
}

bool HasSlide(const Note& note, const CommandQuery& query) {
    return note.event->FindSlide(SlideKindOf(query), SlideStyleOf(query)) != nullptr;
}

void SetSlideCommand(const CommandCall& call, const std::vector<Note*>& notes) {
    IncrementUsageCounter(L"IndSlide");
    const bool remove = HasSlide(*notes.front(), call);
    ApplyToEvents(call, L"Stel Onbepaalde Dia in", notes, [&](Event& event) {
        if (!remove) return NewSetSlideAction(call.score, event, SlideKindOf(call), SlideStyleOf(call));
        Slide* slide = event.FindSlide(SlideKindOf(call), SlideStyleOf(call));
        return slide ? NewDeleteNoteMarkingAction(call.score, *slide) : nullptr;
    });
}

bool HasShiftSlide(const Note& note, const CommandQuery&) {
    return note.GetShiftSlide() != nullptr;
}

bool TakesShiftSlide(const Note& note, const CommandQuery& query) {
    return HasShiftSlide(note, query) || note.SlideTarget();
}

void ToggleShiftSlideCommand(const CommandCall& call, const std::vector<Note*>& notes) {
    IncrementUsageCounter(L"ShiftSlide");
    const bool remove = HasShiftSlide(*notes.front(), call);
    call.ExecuteForEach(remove ? L"Verwjder shift slide" : L"Maak shift slide", notes, [&](Note& note) -> Action {
        if (HasShiftSlide(note, call) != remove) return nullptr;
        return remove ? NewDeleteNoteLinkAction(call.score, *note.GetShiftSlide())
                      : NewCreateShiftSlideAction(call.score, note, call.options.slideText);
    });
}

// Glissandos

bool HasNoGlissando(const Note& note, const CommandQuery&) {
    return !note.GetLink();
}

void RemoveGlissandoCommand(const CommandCall& call, const std::vector<Note*>& notes) {
    call.ExecuteForEach(L"Verwijder Glissando", notes, [&](Note& note) {
        return note.GetLink() ? NewDeleteNoteLinkAction(call.score, *note.GetLink()) : nullptr;
    });
}

bool HasGlissando(const Note& note, const CommandQuery& query) {
    return note.GetLink() && note.GetLink()->kind == query.In(GlissandoCommands);
}

void SetGlissandoCommand(const CommandCall& call, const std::vector<Note*>& notes) {
    call.ExecuteForEach(L"Maak Glissando", notes, [&](Note& note) {
        return HasGlissando(note, call) ? nullptr
                                        : NewCreateGlissandoAction(call.score, note, call.In(GlissandoCommands));
    });
}

// Tremolos: on one stem, or between two events.

TremoloKind TremoloKindOf(const CommandQuery& query) {
    return query.In(StemTremoloCommands.Contains(query.command) ? StemTremoloCommands : PairTremoloCommands);
}

bool TakesPairTremolo(const Note& note, const CommandQuery& query) {
    return SoundsInMainEvent(note, query) && note.event->NextWithSameDuration();
}

bool HasTremolo(const Note& note, const CommandQuery& query) {
    const auto& tremolo = note.event->tremolo;
    return (tremolo ? tremolo->kind : TremoloKind::None) == TremoloKindOf(query);
}

void SetTremoloCommand(const CommandCall& call, const std::vector<Note*>& notes) {
    IncrementUsageCounter(L"Tremolo");
    const TremoloKind kind = TremoloKindOf(call);
    std::vector<const Event*> secondHalves;
    ApplyToEvents(call, L"Stel Tremolo in", notes, [&](Event& event) -> Action {
        if (std::ranges::count(secondHalves, &event) > 0) return nullptr;
        if (IsTwoNoteTremolo(kind)) secondHalves.push_back(event.Following());
        return NewSetTremoloAction(call.score, event, kind);
    });
}

// Articulations

bool TakesArticulation(const Note& note, const CommandQuery& query) {
    const auto kind = query.In(ArticulationCommands);
    return !note.event->IsGrace() &&
           (!note.IsRest() || kind == ArticulationKind::None || kind == ArticulationKind::Fermata);
}

bool HasArticulation(const Note& note, const CommandQuery& query) {
    const auto kind = query.In(ArticulationCommands);
    return kind == ArticulationKind::None ? note.event->articulations.empty()
                                          : note.event->FindArticulation(kind) != nullptr;
}

void AddArticulationCommand(const CommandCall& call, const std::vector<Note*>& notes) {
    IncrementUsageCounter(L"Articulatn");
    ApplyToEvents(call, L"Stel Accent", notes, [&](Event& event) {
        return BuildArticulationAction(call.score, event, call.In(ArticulationCommands));
    });
}

Refusal RefuseSymbolsMenu(const CommandQuery& query) {
    if (query.selection.CollectSelectedNotes().empty()) return Refusal::NoNote;
    return RefuseUnless(!NotesThat(IsInMainEvent, query).empty());
}

constexpr CommandRow Rows[] = {
    {.first = Command::MoreSymbolsMenu,
     .refusal = RefuseSymbolsMenu,
     .fillMenu = [](MenuBuilder& menu) { menu.AddTable(submenu::MoreSymbols(IsFeatureOn(Feature::Shiftslidev2))); }},
    SymbolRow<TakesAccidental, HasAccidental, SetAccidentalCommand, nullptr, IsSounding>(AccidentalCommands),
    SymbolRow<Always, HasDuration, SetDurationCommand>(DurationCommands),
    SymbolRow<IsInMainEvent, HasDots, SetDotsCommand>(Command::NoDots, Command::ThreeDots),
    // The menus offer a grace note before a rest too, where nothing takes it.
    SymbolRow<SoundsInMainEvent, Never, AddGraceNoteCommand, Always, SoundsInMainEvent>(AddGraceNoteCommands),
    SymbolRow<CanBecomeGraceNote, Never, ConvertToGraceNoteCommand, HasFollowingEvent, CanBecomeGraceNote>(
        ConvertToGraceNoteCommands),
    SymbolRow<SoundsInMainEvent, HasArpeggio, SetArpeggioCommand, SoundsOrTakesNone, SoundsInMainEvent>(
        ArpeggioCommands),
    SymbolRow<SoundsInMainEvent, HasSlide, SetSlideCommand>(FirstSlideCommand, LastSlideCommand),
    SymbolRow<TakesShiftSlide, HasShiftSlide, ToggleShiftSlideCommand>(Command::ShiftSlide, Command::ShiftSlide),
    SymbolRow<SoundsInMainEvent, HasNoGlissando, RemoveGlissandoCommand, SoundsOrTakesNone, SoundsInMainEvent>(
        Command::NoGlissando, Command::NoGlissando),
    SymbolRow<SoundsInMainEvent, HasGlissando, SetGlissandoCommand>(GlissandoCommands),
    SymbolRow<SoundsInMainEvent, HasTremolo, SetTremoloCommand, SoundsOrTakesNone, SoundsInMainEvent>(
        StemTremoloCommands),
    SymbolRow<TakesPairTremolo, HasTremolo, SetTremoloCommand>(PairTremoloCommands),
    // A rest takes a fermata, or loses every articulation, only through the main menu and the keys.
    SymbolRow<TakesArticulation, HasArticulation, AddArticulationCommand, SoundsInMainEvent, TakesArticulation>(
        ArticulationCommands),
};

}  // namespace

std::span<const CommandRow> SymbolCommandRows() {
    return Rows;
}

}  // namespace varnelo
