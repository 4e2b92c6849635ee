#include <algorithm>

#include "editor/commands/command_row.h"
#include "editor/commands/command_targets.h"
#include "editor/dialogs/objects/colour_dialogs.h"
#include "score/engrave/objects/notes/stem_object.h"
#include "score/model/traversal.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/features.h"

// Note names, colours, stems, beams and ties.

namespace varnelo {
namespace {

/// A selected bar range gives its notes; without one, the selected notes count.
std::vector<Note*> NoteColourTargets(const Selection& selection) {
    return selection.Bars() ? selection.CollectNotesInBarRange() : selection.CollectSelectedNotes();
}

Refusal RefuseWithoutNoteOrBar(const CommandQuery& query) {
    return RefuseUnless(query.selection.Bars() || !query.selection.CollectSelectedNotes().empty(),
                        Refusal::NoNoteOrBar);
}

// Names and colours

void ShowNoteNames(const CommandCall& call, const std::vector<Note*>& notes, bool show) {
    call.ExecuteForEach(L"Toon toonhoogtenaamgroep", notes, [&](Note& note) {
        return note.IsRest() ? nullptr : NewShowNoteNameAction(call.score, note, show);
    });
}

template <bool show>
void ShowSelectedNoteNames(const CommandCall& call) {
    ShowNoteNames(call, call.selection.TargetNotes(), show);
}

template <bool show>
void ShowAllNoteNames(const CommandCall& call) {
    std::vector<Note*> notes;
    ForEachNote(call.score, [&](Note& note) { notes.push_back(&note); });
    ShowNoteNames(call, notes, show);
}

void SetDefaultNoteNameDisplay(const CommandCall& call) {
    call.Execute(NewSetDefaultNoteNameDisplayAction(call.score, !call.score.showNoteNames));
    if (call.score.showNoteNames) call.view.Notices().ShowHint(Hint::NoteNames);
}

/// Those of the note selected last, when it sounds; else those of the first that does.
bool HasParentheses(const CommandQuery& query) {
    const Note* current = query.selection.CurrentNote();
    if (current && !current->IsRest()) return current->parenthesized;
    return SoundingNotes(query.selection).front()->parenthesized;
}

void ToggleParentheses(const CommandCall& call) {
    const bool parenthesized = !HasParentheses(call);
    call.ExecuteForEach(L"Stel haakjes toevoegen in", SoundingNotes(call.selection),
                        [&](Note& note) { return NewSetParenthesesAction(call.score, note, parenthesized); });
}

// Stems and beams

/// A selected beam stands for the events under it.
std::vector<Event*> StemmedEvents(const Selection& selection) {
    std::vector<Event*> events = EventsOf(selection.TargetNotes());
    for (const BeamGroup* beam : selection.Records<BeamObject>()) {
        for (Event* event = beam->first; event; event = event == beam->last ? nullptr : event->Following()) {
            events.push_back(event);
        }
    }
    std::erase_if(events, [](const Event* event) { return event->IsRest(); });
    return events;
}

Refusal RefuseWithoutStems(const CommandQuery& query) {
    return RefuseUnless(query.selection.Bars() || !StemmedEvents(query.selection).empty());
}

void FlipStems(const CommandCall& call) {
    const std::vector<Event*> events = StemmedEvents(call.selection);
    if (events.empty()) return;
    const StemDirection opposite = events.front()->StemPointsDown() ? StemDirection::Up : StemDirection::Down;
    call.ExecuteForEach(L"Wijzig selectierichting", events,
                        [&](Event& event) { return NewSetStemDirectionAction(call.score, event, opposite); });
}

void SetBeamBreaks(const CommandCall& call) {
    using enum BeamBreak;
    constexpr BeamBreak Breaks[] = {Automatic, Primary, Sixteenth, ThirtySecond, SixtyFourth};
    call.ExecuteForEach(L"Stel Waardestreep in", StemmedEvents(call.selection),
                        [&](Event& event) { return NewSetBeamBreakAction(call.score, event, Breaks[call.index]); });
}

// Ties

/// Notes with a tie to remove, or without one and with a note of their pitch next to tie to.
std::vector<Note*> WithTieToSet(std::vector<Note*> notes, bool remove) {
    std::erase_if(notes, [&](const Note* note) { return remove ? !note->tie : note->tie || !note->FindTiedNote(); });
    return notes;
}

void SetTies(const CommandCall& call, const std::vector<Note*>& notes, bool remove) {
    IncrementUsageCounter(L"ToggleTie");
    call.ExecuteForEach(L"Stel Overbinding in", notes, [&](Note& note) {
        return remove ? NewSetTieAction(call.score, note) : NewSetTieActionFromScore(call.score, note);
    });
}

/// The note selected last, when it can lose its tie or get one.
Note* TieHost(const Selection& selection) {
    Note* note = selection.CurrentNote();
    return note && (note->tie || note->FindTiedNote()) ? note : nullptr;
}

/// The note selected last decides whether ties are made or removed. In a chord of several notes every selected note
/// follows it; a note alone in its chord is the only one changed.
void TieCurrentNote(const CommandCall& call) {
    Note* note = TieHost(call.selection);
    if (!note) return;
    const bool remove = note->tie != nullptr;
    if (note->event && note->event->notes.size() > 1) {
        SetTies(call, WithTieToSet(call.selection.CollectSelectedNotes(), remove), remove);
    } else {
        SetTies(call, {note}, remove);
    }
}

/// The notes of the chord of the note selected last: each is tied, or untied when all of them are tied already.
std::vector<Note*> TieableChordNotes(const Selection& selection) {
    std::vector<Note*> notes;
    if (const Note* current = selection.CurrentNote(); current && current->event) {
        for (Note& note : current->event->notes) {
            if (note.tie || note.FindTiedNote()) notes.push_back(&note);
        }
    }
    return notes;
}

void TieToSeveralNotes(const CommandCall& call) {
    const std::vector<Note*> notes = TieableChordNotes(call.selection);
    const bool remove = std::ranges::none_of(notes, [](const Note* note) { return !note->tie; });
    SetTies(call, WithTieToSet(notes, remove), remove);
}

/// A tie that has lost its second note can be neither made nor removed from a menu.
bool CanTieOrUntie(const Note* note) {
    return note->tie ? note->tie->SecondNote() != nullptr : note->FindTiedNote() != nullptr;
}

/// The tie items speak of the note selected last. Where the single tie has a menu item of its own, it is checked for a
/// tied note.
bool IsTied(const CommandQuery& query) {
    const Note* note = query.selection.CurrentNote();
    return !IsFeatureOn(Feature::Ntnmultipletie) && note && note->tie;
}

constexpr CommandRow Rows[] = {
    {.first = Command::ShowSelectedNoteNames, .refusal = RefuseWithoutNoteOrBar, .run = ShowSelectedNoteNames<true>},
    {.first = Command::HideSelectedNoteNames, .refusal = RefuseWithoutNoteOrBar, .run = ShowSelectedNoteNames<false>},
    {.first = Command::ShowAllNoteNames, .run = ShowAllNoteNames<true>},
    {.first = Command::HideAllNoteNames, .run = ShowAllNoteNames<false>},
    {.first = Command::ShowNoteNamesByDefault,
     .checked = [](const CommandQuery& query) { return query.score.showNoteNames; },
     .run = SetDefaultNoteNameDisplay},
    {.first = Command::NoteColour,
     .refusal =
         [](const CommandQuery& query) {
             return RefuseUnless(!NoteColourTargets(query.selection).empty(), Refusal::NoNoteOrBar);
         },
     .enabled = [](const CommandQuery& query) { return RefuseWithoutNoteOrBar(query) == Refusal::None; },
     .run = [](const CommandCall& call) { EditNoteColour(call.view, NoteColourTargets(call.selection)); }},
    {.first = Command::NoteParentheses,
     .refusal = [](const CommandQuery& query) { return RefuseUnless(!SoundingNotes(query.selection).empty()); },
     .checked = HasParentheses,
     .run = ToggleParentheses},
    {.first = Command::FlipStems, .refusal = RefuseWithoutStems, .run = FlipStems},
    {.first = Command::BeamAutomatically,
     .last = Command::Break64thBeam,
     .refusal = RefuseWithoutStems,
     // Grey only while nothing at all is selected.
     .enabled =
         [](const CommandQuery& query) {
             const auto& bars = query.selection.Bars();
             return query.selection.ObjectCount() > 0 || (bars && bars->count > 0);
         },
     .run = SetBeamBreaks},
    {.first = Command::Tie,
     .refusal =
         [](const CommandQuery& query) {
             return RefuseUnless(TieHost(query.selection) != nullptr, Refusal::NoNoteToTie);
         },
     .enabled =
         [](const CommandQuery& query) {
             const Note* note = query.selection.CurrentNote();
             return note && CanTieOrUntie(note);
         },
     .checked = IsTied,
     .run = TieCurrentNote},
    {.first = Command::MultipleTie,
     .refusal =
         [](const CommandQuery& query) {
             return RefuseUnless(!TieableChordNotes(query.selection).empty(), Refusal::NoNoteToTie);
         },
     .enabled =
         [](const CommandQuery& query) {
             const Note* note = query.selection.CurrentNote();
             return note && note->event && std::ranges::any_of(note->event->notes, [](const Note& each) {
                        return each.tie || each.FindTiedNote();
                    });
         },
     .run = TieToSeveralNotes},
};

}  // namespace

std::span<const CommandRow> NoteCommandRows() {
    return Rows;
}

}  // namespace varnelo
