/*
 * Fills the context menu and the radial menu for one note. AddNoteItems chooses between the
 * layouts for a grace note, a rest and a chord, while AddNoteRadialGroups takes a smaller set of
 * submenus. A short-lived NoteMenu collects the notes and events of the selection once. Check
 * marks show the state of the note that was passed in, but most edits go to the whole selection.
 * The callbacks hold their own copies of the record lists, because they run after the NoteMenu is
 * gone.
 */
#include "editor/commands/command_targets.h"
#include "editor/commands/edit_commands.h"
#include "editor/commands/menus/context_menus.h"
#include "editor/commands/menus/item_lists.h"
#include "editor/dialogs/objects/guitar/bend_editor.h"
#include "editor/undo/actions.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

/// What an edit of many records is called in the history, and in the usage counts.
struct EditName {
    const wchar_t* step;
    // Null leaves the edit uncounted, as for the stem direction.
    const wchar_t* counter = nullptr;
};

/// A function that takes a value and answers one action, which gives that value to all the records.
template <class Record, class NewAction>
auto ForAll(Score& score, EditName name, std::vector<Record*> records, NewAction newAction) {
    // The records are moved into the function, which outlives this call and the NoteMenu. `value`
    // is generic, so the same helper serves directions, flags, ornaments and bend curves.
    return [&score, name, records = std::move(records), newAction](auto value) {
        // Counts when the item is chosen, not when the menu is built.
        if (name.counter) IncrementUsageCounter(name.counter);
        return NewCompoundAction(name.step, records, [&](Record* record) { return newAction(score, *record, value); });
    };
}

/// Builds the menu for one note of the selection.
class NoteMenu {
public:
    // The note must belong to an event, which is dereferenced here. `notes_` and `events_` are
    // filled through Selected(), which reads `menu_`, so `menu_` has to stay declared before them.
    NoteMenu(MenuBuilder& menu, Note& note)
        : menu_(menu),
          score_(menu.score),
          note_(note),
          event_(*note.event),
          notes_(SoundingNotes(Selected())),
          events_(EventsOf(Selected().CollectSelectedNotes())) {}

    void AddGraceNoteItems() {
        AddAllowedSymbols();
        AddGraceSlurItem();
    }

    void AddRestItems() {
        AddClipboardItems(menu_);
        AddAllowedSymbols();
        menu_.AddSeparator();
        AddVoiceItems();
        AddBreathMarkItems();
    }

    void AddChordItems() {
        AddClipboardItems(menu_);
        AddSymbols();
        menu_.AddSeparator();
        menu_.Add(Command::Tie, L"Gebonden");
        AddStemItems();
        AddVoiceItems();
        AddToRestItem();
        menu_.AddSeparator();
        AddHeadItems();
        AddBreathMarkItems();
        AddOrnamentItems();
        menu_.AddSubmenu(L"Gitaar", [&] {
            AddFingeringItems();
            AddStringArticulationItems();
            AddBendItems();
        });
    }

    void AddRadialGroups() {
        // Kept in a local variable because SubmenuOf answers a view into this vector, and AddTable
        // reads that view.
        const std::vector<MenuRecord> symbols = submenu::MoreSymbols(IsFeatureOn(Feature::Shiftslidev2));
        // The titles must be spelled exactly as in the table of MoreSymbols. One that is not found
        // gives an empty span, and its group is left out.
        for (const wchar_t* title : {L"Duur", L"Punten", L"Voorteken", L"Articulaties"}) {
            menu_.AddTable(SubmenuOf(symbols, title));
        }
        AddOrnamentItems();
        AddBreathMarkItems();
    }

private:
    /// The records of the submenu with that title, with its opening and closing records.
    static std::span<const MenuRecord> SubmenuOf(std::span<const MenuRecord> table, std::wstring_view title) {
        // The test for text skips closing records, which carry the same id.
        const auto opening = std::ranges::find_if(table, [&](const MenuRecord& record) {
            return record.id == MenuRecord::SubmenuId && record.text && record.text == title;
        });
        auto end = opening;
        // Counts openings and closings, so that a nested submenu does not end the search early.
        // For opening, nested opening, nested closing, closing the depth runs 1, 2, 1, 0, and the
        // loop stops at the fourth record.
        for (int depth = 0; end != table.end(); ++end) {
            if (end->id != MenuRecord::SubmenuId) continue;
            depth += end->text ? 1 : -1;
            if (depth == 0) break;
        }
        // The closing record is included because AddTable needs it to end the submenu. A missing
        // title or an unclosed submenu brings `end` to the end of the table and gives an empty
        // span.
        return end == table.end() ? std::span<const MenuRecord>() : std::span(opening, end + 1);
    }

    const Selection& Selected() const { return menu_.view.GetSelection(); }

    // Events for which AsChord answers null are left out, so the list can be shorter than
    // `events_`, or empty.
    std::vector<Chord*> Chords() const {
        std::vector<Chord*> chords;
        for (Event* event : WithoutCounterparts(events_)) {
            if (event->AsChord()) chords.push_back(event->AsChord());
        }
        return chords;
    }

    void AddSymbols() { menu_.AddTable(submenu::MoreSymbols(IsFeatureOn(Feature::Shiftslidev2))); }

    // Used for grace notes and rests; a chord keeps its grey symbol submenus. The removal works on
    // everything in the open menu so far, so it runs before later submenus are added. That is why
    // the voice submenu of a rest in a tuplet stays visible, though grey.
    void AddAllowedSymbols() {
        AddSymbols();
        menu_.RemoveGreySubmenus();
    }

    /// From a grace note to the chord that it leads to.
    void AddGraceSlurItem() {
        // A grace note must have a main event, which is dereferenced here. Only a slur that ends
        // at that chord counts; other slurs of the grace note are ignored.
        Chord& chord = *event_.MainEvent();
        const auto found = std::ranges::find(event_.slurs, &chord, &Slur::last);
        Slur* slur = found == event_.slurs.end() ? nullptr : *found;
        // Whether to delete or create is settled when the menu is built, by the slur found then,
        // so the action agrees with the check mark shown.
        const auto toggle = [&score = score_, &grace = event_, &chord, slur] {
            return slur ? NewDeleteSlurAction(score, *slur) : NewCreateSlurAction(score, grace, chord, false);
        };
        menu_.AddEdit(L"Legatoboog", toggle, {.checked = slur != nullptr});
    }

    void AddStemItems() {
        menu_.AddSubmenu(L"Stengel", [&] {
            // AddChoices numbers the texts from 0, so they must follow the enumerators of the
            // direction: 0 up, 1 down, 2 automatic. Under a beam the direction is read from
            // `beamDirection`, otherwise from `fixedStem`.
            menu_.AddChoices({L"Omhoog", L"Omlaag", L"Auto"},
                             event_.GetBeamGroup() ? event_.beamDirection : event_.fixedStem,
                             ForAll(score_, {L"Stel Stengelrichting in"}, events_, NewSetStemDirectionAction));
            menu_.AddSeparator();
            menu_.Add(Command::FlipStems, L"Wijzig Richting");
        });
        // A note without flags, such as a quarter note, has no beam to break, so it gets no beam
        // submenu.
        if (FlagCount(event_.durationCode) > 0) {
            menu_.AddSubmenu(L"Waardestrepen", [&] { menu_.AddTable(submenu::Beams); });
        }
    }

    void AddVoiceItems() {
        menu_.AddSubmenu(L"Verplaats naar Spraak", [&] {
            // The items count from 1 and the voices from 0, so "Spraak 1" moves to voice 0. If the
            // note is in a tuplet, every item is disabled, and EndSubmenu then greys the submenu
            // as a whole.
            for (int voice = 0; voice < VoiceCount; ++voice) {
                const auto move = [&view = menu_.view, chords = Chords(), voice] {
                    // The entry options are read when the item is chosen, whereas the chords were
                    // collected when the menu was built.
                    return NewSetVoiceAction(view.GetScore(), chords, voice, view.GetEntryOptions());
                };
                menu_.AddEdit(Format(L"Spraak %d", voice + 1), move,
                              {.enabled = !event_.GetTuplet(), .checked = voice == event_.VoiceIndex()});
            }
        });
    }

    void AddToRestItem() {
        menu_.AddEdit(L"Wijzig in Rust", [&score = score_, chords = Chords()] {
            return NewCompoundAction(L"Wijzig noot in rust", chords,
                                     [&](Chord* chord) { return NewConvertToRestAction(score, *chord); });
        });
    }

    void AddHeadItems() {
        const bool isDrum = event_.GetStaffType() == StaffType::Percussion;
        if (isDrum) menu_.AddMenuOf(Command::DrumInstrumentMenu, L"Instrumenten");
        menu_.AddSubmenu(L"Nootkop", [&] {
            // On a percussion staff the heads run their commands. On other staffs the same list
            // only supplies texts and head groups, and the notes are edited directly.
            isDrum ? menu_.AddTable(submenu::NoteHeads) : AddOwnHeadItems();
            menu_.AddSeparator();
            menu_.Add(Command::NoteParentheses, L"Voeg Haakjes toe");
            const auto setDead = ForAll(score_, {L"Stel dode noot in"}, notes_, NewSetDeadNoteAction);
            // The new value is the opposite of this note's state and is given to all notes alike.
            // If this note is dead and another selected one is not, both end up not dead.
            menu_.AddEdit(L"Dode Noot", std::bind_front(setDead, !note_.dead), {.checked = note_.dead});
            menu_.Add(Command::NoteColour, L"Nootkleur...");
        });
    }

    void AddOwnHeadItems() {
        const auto setHead = ForAll(score_, {L"Stel nootkopgroep in"}, notes_, NewSetNoteheadGroupAction);
        for (const MenuRecord& item : submenu::NoteHeads) {
            // The command serves only as a key to the notehead group here; it is never run.
            const NoteheadGroup head = NoteHeadOf(static_cast<Command>(int{item.id}));
            menu_.AddEdit(item.text, std::bind_front(setHead, head), {.checked = note_.noteheadGroup == head});
        }
    }

    void AddBreathMarkItems() {
        menu_.AddSubmenu(L"Kommateken/Caesura", [&] {
            // An event without a breath mark counts as None, so that "Geen" is checked. The texts
            // below stand for the kinds 0, 1 and 2 and must keep that order.
            const BreathMarkKind present = event_.breathMark ? event_.breathMark->kind : BreathMarkKind::None;
            for (int index = 0; const wchar_t* text : {L"Geen", L"Kommateken", L"Caesura"}) {
                const auto kind = static_cast<BreathMarkKind>(index++);
                menu_.Add(text,
                          [&view = menu_.view, chords = Chords(), kind] { SetBreathMarkCommand(view, chords, kind); },
                          {.checked = kind == present});
            }
        });
    }

    void AddOrnamentItems() {
        // The edit goes to the events of `notes_`, which come from SoundingNotes, and not to
        // `events_`, which come from all selected notes.
        menu_.AddSubmenu(L"Versiering", [&] {
            menu_.AddChoices(
                {L"Geen", L"Trill Wave", L"Trill tr", L"Mordent Boven", L"Mordent Lager", L"Dubbelslag", L"Omkeren"},
                event_.ornament,
                ForAll(score_, {L"Stel Versiering in", L"Ornament"}, EventsOf(notes_), NewSetOrnamentAction));
        });
    }

    void AddFingeringItems() {
        menu_.AddSubmenu(L"Vingerzetting", [&] {
            // The place of a text is its code: "Geen" is 0, "Linkerhand T" is 5 and "Rechterhand
            // Punt 3" is 13. A text put in the middle would shift every later code.
            menu_.AddChoices({L"Geen", L"Linkerhand 1", L"Linkerhand 2", L"Linkerhand 3", L"Linkerhand 4",
                              L"Linkerhand T", L"Rechterhand p", L"Rechterhand i", L"Rechterhand m", L"Rechterhand a",
                              L"Rechterhand c", L"Rechterhand Punt 1", L"Rechterhand Punt 2", L"Rechterhand Punt 3"},
                             note_.fingering,
                             ForAll(score_, {L"Stel fingerpicking in", L"FingerPick"}, notes_, NewSetFingeringAction));
        });
    }

    /// The checked one removes it.
    void AddStringArticulationItems() {
        const StringArticulationGroup* present = note_.GetStringArticulation();
        for (const auto& [kind, text] : submenu::StringArticulations) {
            // This note decides for the whole selection whether the item removes or creates.
            const bool remove = present && present->kind == kind;
            const auto newAction = [remove, symbol = menu_.commands.options.stringArticulationSymbol](
                                       Score& score, Note& note, StringArticulationKind chosen) -> Action {
                // Creating uses the kind that was chosen and the symbol option as it stood when
                // the menu was built.
                if (!remove) return NewCreateStringArticulationAction(score, note, chosen, symbol);
                StringArticulationGroup* group = note.GetStringArticulation();
                // When removing, each note loses the articulation it has, of whatever kind. A note
                // without one yields null instead of an action.
                return group ? NewDeleteNoteLinkAction(score, *group) : nullptr;
            };
            const EditName name{remove ? L"Verwijder snaararticulatie" : L"Maak snaararticulatie"};
            // Creating needs a note to slide to, but an existing articulation keeps both items
            // available, so that it can still be removed.
            menu_.AddEdit(text, std::bind_front(ForAll(score_, name, notes_, newAction), kind),
                          {.enabled = present || note_.SlideTarget(), .checked = remove});
        }
    }

    void AddBendItems() {
        constexpr std::pair<BendPreset, const wchar_t*> Presets[] = {
            {BendPreset::Bend, L"Verbuiging"},
            {BendPreset::BendRelease, L"Verbuiging Uitsterftijd"},
            {BendPreset::PreBend, L"Voorverbuiging"},
            {BendPreset::PreBendRelease, L"Voorverbuiging Uitsterftijd"}};
        PitchBend* bend = note_.pitchBend.get();
        const auto setBend = ForAll(score_, {L"Stel verbuiginginfo in", L"GuitarBend"}, notes_, NewSetBendInfoAction);
        // "Geen" deletes the bend record itself instead of giving the note a flat curve.
        const auto removeBends = [&score = score_, notes = notes_] {
            return NewCompoundAction(L"Verwijder pitch bend", notes,
                                     [&](Note* note) { return NewDeletePitchBendAction(score, *note); });
        };
        menu_.AddSubmenu(L"Gitaarverbuiging", [&] {
            menu_.AddEdit(L"Geen", removeBends, {.checked = !bend});
            for (const auto& [preset, text] : Presets) {
                // The curve is dereferenced at once, so each preset listed above must have one. A
                // bend that matches no preset leaves all of these unchecked, and "Geen" as well.
                menu_.AddEdit(text, std::bind_front(setBend, *BendPresetCurve(preset)),
                              {.checked = bend && MatchBendPreset(bend->points) == preset});
            }
            menu_.AddSeparator();
            // The callback dereferences `bend`, so the item must stay disabled for a note without
            // one.
            menu_.Add(L"Bewerk...", [&view = menu_.view, bend] { EditBendCommand(view, *bend); },
                      {.enabled = bend != nullptr});
        });
    }

    MenuBuilder& menu_;
    Score& score_;
    Note& note_;
    Event& event_;
    std::vector<Note*> notes_;
    std::vector<Event*> events_;
};

}  // namespace

void AddNoteRadialGroups(MenuBuilder& menu, Note& note) {
    // The temporary ends with this statement, while the items it added live on in the builder.
    NoteMenu(menu, note).AddRadialGroups();
}

void AddNoteItems(MenuBuilder& menu, Note& note) {
    NoteMenu items(menu, note);
    // Tested first, so that a grace note gets its short menu and never the layout of a rest or
    // chord.
    if (note.event->IsGrace()) return items.AddGraceNoteItems();
    note.IsRest() ? items.AddRestItems() : items.AddChordItems();
}

}  // namespace varnelo
