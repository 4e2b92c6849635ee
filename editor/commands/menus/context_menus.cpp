/*
 * Builds the context menu for whatever was pointed at. BuildContextMenu first sorts the target
 * into a bar, a bend or another object; AddObjectItems then goes by the object's kind, and the
 * kinds without a case of their own reach the AddItems overload for their record. Items are
 * returned to the caller and chosen later, so their lambdas refer to the view, the score and the
 * records, all of which must stay alive and in place while the menu is open. Check marks show the
 * state at the time of the build.
 */
#include "editor/commands/menus/context_menus.h"

#include "editor/commands/chord_display.h"
#include "editor/commands/clipboard_commands.h"
#include "editor/commands/command_targets.h"
#include "editor/commands/edit_commands.h"
#include "editor/commands/menus/item_lists.h"
#include "editor/dialogs/objects/bars/bar_dialogs.h"
#include "editor/dialogs/objects/guitar/bend_editor.h"
#include "editor/dialogs/objects/guitar/chord_editor.h"
#include "editor/dialogs/objects/text/text_dialogs.h"
#include "editor/undo/actions.h"
#include "editor/view/handles/object_handles.h"
#include "score/engrave/objects/lines/bracket_objects.h"
#include "score/engrave/objects/lines/curve_objects.h"
#include "score/engrave/objects/lines/note_line_objects.h"
#include "score/engrave/objects/measure/barline_object.h"
#include "score/engrave/objects/measure/measure_mark_objects.h"
#include "score/engrave/objects/measure/metronome_mark.h"
#include "score/engrave/objects/measure/signature_objects.h"
#include "score/engrave/objects/notes/bend_element.h"
#include "score/engrave/objects/notes/note_head_object.h"
#include "score/engrave/objects/notes/stem_object.h"
#include "score/engrave/objects/page/page_object.h"
#include "score/engrave/objects/texts/chord_diagram_object.h"
#include "score/engrave/objects/texts/lyric_object.h"
#include "score/engrave/objects/texts/text_objects.h"

namespace varnelo {
namespace {

constexpr wchar_t EditText[] = L"Bewerk...";

/// For a dialog that takes the editor and a record.
template <class Edit, class Record>
void AddDialog(MenuBuilder& menu, const WideString& text, Edit edit, Record& record) {
    // The lambda binds the view and not the builder, because the builder is a local of
    // BuildContextMenu and is gone when the item is chosen. `edit` is copied for the same reason,
    // but the record is only referred to.
    menu.Add(text, [&view = menu.view, edit, &record] { edit(view, record); });
}

/// `newAction` takes the score, the record and the choice, which is a `Placement` or a `StemDirection`.
template <class Record, class Direction, class NewAction>
void AddDirections(MenuBuilder& menu, Record& record, Direction present, NewAction newAction) {
    // The position of a text is the value that is passed on, so both enums must number up, down
    // and automatic in this order.
    menu.AddChoices({L"Omhoog", L"Omlaag", L"Auto"}, present,
                    [&score = menu.score, &record, newAction](Direction way) { return newAction(score, record, way); });
}

void AddItems(MenuBuilder& menu, Slur& slur) {
    AddDirections(menu, slur, slur.ChosenDirection(), NewSetSlurDirectionAction);
}

void AddItems(MenuBuilder& menu, Tie& tie) {
    AddDirections(menu, tie, tie.ChosenDirection(), NewSetTieDirectionAction);
}

void AddItems(MenuBuilder& menu, BeamGroup& beam) {
    // The direction is read from and set on the first member of the beam, which stands for the
    // whole group.
    AddDirections(menu, *beam.first, beam.first->beamDirection, NewSetStemDirectionAction);
    menu.AddSeparator();
    menu.AddTable(submenu::Beams);
}

/// The modes of a tuplet from 0 on, and then the choice that leaves the mode to layout.
template <class Mode>
void AddTupletModes(MenuBuilder& menu, Tuplet& tuplet, std::initializer_list<const wchar_t*> texts, Mode present,
                    bool chosen, Action (*newAction)(Score&, Tuplet&, std::optional<Mode>)) {
    // The last text is the automatic choice, one past the real modes. Four texts give modes 0 to 2
    // and automatic 3; three texts give modes 0 and 1 and automatic 2. A new mode thus needs its
    // text just before the last one.
    const auto automatic = static_cast<Mode>(texts.size() - 1);
    // While no mode has been chosen, the automatic item is checked, whatever `present` holds.
    // Picking it passes `nullopt`, so the number past the modes never gets into the tuplet.
    menu.AddChoices(texts, chosen ? present : automatic, [=, &score = menu.score, &tuplet](Mode mode) {
        return newAction(score, tuplet, mode == automatic ? std::nullopt : std::optional(mode));
    });
}

void AddItems(MenuBuilder& menu, Tuplet& tuplet) {
    AddDialog(menu, EditText, EditTuplet, tuplet);
    menu.AddSeparator();
    menu.AddSubmenu(L"Nummer", [&] {
        AddTupletModes(menu, tuplet, {L"Geen", L"Aantal", L"Verhouding", L"Auto"}, tuplet.numberMode,
                       tuplet.numberModeSet, NewSetTupletNumberAction);
    });
    menu.AddSubmenu(L"Haak", [&] {
        AddTupletModes(menu, tuplet, {L"Verberg", L"Toon", L"Auto"}, tuplet.bracketMode, tuplet.bracketModeSet,
                       NewSetTupletBracketAction);
    });
    menu.AddSubmenu(L"Plaatsing", [&] {
        // The stored placement counts only if it was set; otherwise the automatic item is checked.
        AddDirections(menu, tuplet, tuplet.placementSet ? tuplet.placement : Placement::Automatic,
                      NewSetTupletPlacementAction);
    });
}

void AddItems(MenuBuilder& menu, Dynamic& dynamic) {
    const auto addKind = [&](Tool tool, const wchar_t* text) {
        // Rows of the two tables outside this run of tools add no item, so ToolDynamic is asked
        // only about tools within it.
        if (!IsToolIn(tool, Tool::MezzoForte, Tool::Rinforzando)) return;
        const DynamicKind kind = ToolDynamic(tool);
        menu.AddEdit(text, [&score = menu.score, &dynamic, kind] { return NewSetDynamicAction(score, dynamic, kind); },
                     {.checked = dynamic.kind == kind});
    };
    menu.AddTable(submenu::Dynamics, addKind);
    menu.AddSeparator();
    menu.AddTable(submenu::Accents, addKind);
}

void AddItems(MenuBuilder& menu, ChordSymbol& symbol) {
    AddDialog(menu, EditText, ChordEditCommand, symbol);
    AddDialog(menu, L"Lettertype...", ChordStyleCommand, symbol);
    menu.AddSeparator();
    for (const MenuRecord& item : submenu::ChordDisplay) {
        const ChordDisplay display = ChordDisplayCommands.CodeOf(static_cast<Command>(int{item.id}));
        // The choice goes to all selected chord diagrams, read when the item is chosen, while the
        // check mark below shows only the symbol that was pointed at. The hint appears only if
        // SetChordDisplay returns true.
        const auto choose = [&view = menu.view, display] {
            if (SetChordDisplay(view, view.GetSelection().Records<ChordDiagramObject>(), display)) {
                view.Notices().ShowHint(Hint::ChordDisplay);
            }
        };
        // The mask drops the other flags before the comparison; without it, any further flag that
        // is set would leave all the items unchecked.
        menu.Add(item.text, choose, {.checked = (symbol.data.displayFlags & NameAndDiagram) == display});
    }
}

void AddItems(MenuBuilder& menu, TextItem& lyric) {
    AddDialog(menu, EditText, EditLyric, lyric);
    menu.Add(Command::LyricStyle, L"Tekststijl...");
    menu.AddSeparator();
    // Makes a submenu with two reaches for one verse edit: `true` for the whole verse, `false`
    // from this lyric on.
    const auto addVerseEdits = [&](const wchar_t* title, Action (*newAction)(Score&, TextItem&, bool)) {
        menu.AddSubmenu(title, [&] {
            for (const bool fromStart : {true, false}) {
                menu.AddEdit(fromStart ? L"Hele Couplet" : L"Vanaf Hier",
                             [=, &score = menu.score, &lyric] { return newAction(score, lyric, fromStart); });
            }
        });
    };
    addVerseEdits(L"Lyriek Verticaal Uitlijnen", NewAlignVerseAction);
    addVerseEdits(L"Verwijder Lyriek", NewDeleteVerseAction);
    menu.AddSeparator();
    menu.Add(Command::Copy, L"Kopieer");
    // The chord is looked up and dereferenced during the build, so the lyric must be attached to
    // one. The clipboard is also examined just once, at that moment.
    menu.Add(L"Plak teksten", [&view = menu.view, &chord = *lyric.GetChord()] { PasteAttachedTexts(view, chord); },
             {.enabled = ClipboardHasAttachedTexts(menu.view.GetWindow())});
}

void AddItems(MenuBuilder& menu, ShiftSlide& slide) {
    menu.AddEdit(L"Toon tekstsymbool",
                 [&score = menu.score, &slide] { return NewSetShiftSlideTextAction(score, slide, !slide.showText); },
                 {.checked = slide.showText});
    // This copies the slide's state into the options and leaves the score alone, so it is a plain
    // item and not an edit that returns an action.
    menu.Add(L"Stel als Standaard in",
             [&options = menu.commands.options, &slide] { options.slideText = slide.showText; });
}

Action NewShowAllSymbolsAction(Score& score, bool show) {
    // A group that is not in the score yields nullptr in place of an action of its own. The others
    // are set to `show`, also those that already have that state.
    return NewCompoundAction(
        L"Stel snaararticulatiesymbool in", score.stringArticulations, [&](StringArticulationGroup& group) {
            return group.IsInScore() ? NewSetStringArticulationSymbolAction(score, group, show) : nullptr;
        });
}

void AddSymbolTextItems(MenuBuilder& menu, StringArticulationGroup& group) {
    Score& score = menu.score;
    // A reference to the option itself, so the last item flips the value that the commands keep.
    // The items above it change this group, or all groups in the score, but not that default.
    bool& byDefault = menu.commands.options.stringArticulationSymbol;
    menu.AddEdit(L"Huidig Symbool",
                 [&] { return NewSetStringArticulationSymbolAction(score, group, !group.showSymbol); },
                 {.checked = group.showSymbol});
    menu.AddSeparator();
    menu.AddEdit(L"Schakel in voor Alle Symbolen", [&] { return NewShowAllSymbolsAction(score, true); });
    menu.AddEdit(L"Schakel uit voor Alle Symbolen", [&] { return NewShowAllSymbolsAction(score, false); });
    menu.AddSeparator();
    menu.Add(L"Toon Tekst als Standaard", [&] { byDefault = !byDefault; }, {.checked = byDefault});
}

void AddItems(MenuBuilder& menu, StringArticulationGroup& group) {
    Score& score = menu.score;
    // There is no automatic choice here, unlike in AddDirections; the two texts stand for the
    // first two values of Placement.
    menu.AddChoices({L"Omhoog", L"Omlaag"}, group.ChosenDirection(),
                    [&](Placement side) { return NewSetStringArticulationDirectionAction(score, group, side); });
    menu.AddSeparator();
    for (const auto& [kind, text] : submenu::StringArticulations) {
        menu.AddEdit(text, [&, kind = kind] { return NewSetStringArticulationAction(score, group, kind); },
                     {.checked = group.kind == kind});
    }
    menu.AddSubmenu(L"Toon Tekst", [&] { AddSymbolTextItems(menu, group); });
}

/// Adds the items for the record of an object that is of one of the classes.
template <class... Objects>
void AddRecordItems(MenuBuilder& menu, ElementObject& object) {
    ((object.As<Objects>() ? AddItems(menu, object.As<Objects>()->Element()) : void()), ...);
}

void AddObjectItems(MenuBuilder& menu, ElementObject& object) {
    switch (object.Kind()) {
        case ObjectKind::NoteHead:
            return AddNoteItems(menu, object.As<NoteHeadObject>()->Element());
        case ObjectKind::Clef:
            return AddClefItems(menu, object.As<ClefObject>()->Element());
        case ObjectKind::KeySignature:
            return AddKeyItems(menu, object.As<KeySignatureObject>()->Element());
        case ObjectKind::Barline:
            return AddBarlineItems(menu, object.As<BarlineObject>()->Element(),
                                   object.As<BarlineObject>()->IsOpening());
        case ObjectKind::MetronomeMark:
            // AddDialog calls its function with the editor and the record only, and the lambda
            // gives EditTempoMark that form.
            return AddDialog(
                menu, EditText, [](ScoreEditor& editor, Measure& bar) { EditTempoMark(editor, bar); },
                object.As<MetronomeMark>()->Element());
        case ObjectKind::HeadingText:
            // Only the kind is handed on, but by reference, so the heading's element must still
            // exist when the dialog opens.
            return AddDialog(menu, EditText, EditHeadingText, object.As<HeadingTextObject>()->Element().kind);
        case ObjectKind::StaffText:
            return AddDialog(menu, EditText, EditStaffText, object.As<StaffTextObject>()->Element());
        case ObjectKind::VoltaBracket:
            return AddDialog(menu, EditText, VoltaCommand, object.As<VoltaBracketObject>()->Element());
        default:
            // Each class is tried in turn, and an object of none of them adds nothing. A new class
            // needs both a place in this list and an AddItems overload for what its Element()
            // returns.
            AddRecordItems<SlurObject, TieObject, BeamObject, TupletBracketObject, DynamicObject, ChordDiagramObject,
                           LyricObject, ShiftSlideElement, StringArticulationElement>(menu, object);
    }
}

/// Its edit and its removal, which act on this bend whatever else is selected.
void AddBendItems(MenuBuilder& menu, PitchBend& bend) {
    AddDialog(menu, EditText, EditBendCommand, bend);
    menu.AddSeparator();
    // The text shows the shortcut of the Delete command, but the item does not run that command:
    // it removes the bend through the note that holds it.
    menu.AddEdit(MenuItemText(L"Verwijder", Command::Delete, menu.commands.GetShortcuts()),
                 [&score = menu.score, &bend] { return NewDeletePitchBendAction(score, *bend.note); });
}

/// A time signature and a multi-measure rest stand for their bar, on the staff that was pointed at.
StaffMeasure* BarOfObject(const Score& score, const MenuTarget& target) {
    // Stays null for all other objects, which tells BuildContextMenu to treat them as objects and
    // not as a bar. `target.object` itself must not be null.
    const Measure* measure = nullptr;
    if (const auto* time = target.object->As<TimeSignatureObject>()) measure = &time->Element();
    if (const auto* rest = target.object->As<MultiRestObject>()) measure = &rest->Element();
    // Without a staff under the pointer, the first visible part staff is taken, so that a time
    // signature or rest still leads to a bar.
    const int staff = target.staffMeasure ? target.staffMeasure->StaffIndex() : score.FirstVisiblePartStaff();
    return measure ? measure->GetStaffMeasure(staff) : nullptr;
}

}  // namespace

// The group ends with its own separator, so callers go straight on with their next item.
void AddClipboardItems(MenuBuilder& menu) {
    menu.Add(Command::Cut, L"Knip");
    menu.Add(Command::Copy, L"Kopieer");
    menu.Add(Command::Paste, L"Plak");
    menu.AddSeparator();
}

MenuItems BuildContextMenu(ScoreEditorView& view, EditingCommands& commands, const MenuTarget& target) {
    MenuBuilder menu(view, commands);
    ElementObject* object = target.object;
    // Without an object this is the bar that was pointed at, or null, in which case no branch
    // below applies and the menu stays empty.
    StaffMeasure* bar = object ? BarOfObject(menu.score, target) : target.staffMeasure;
    if (bar) {
        // The bar commands act on the selection, so the bar of the time signature or rest must be
        // selected first, or they would act on whatever was selected before. When the bar itself
        // was pointed at, the selection is left alone, so a range of several bars survives.
        if (object) view.GetSelection().SelectBarRange({bar->MeasureIndex()});
        AddBarItems(menu, *bar);
    } else if (const auto* bend = object ? object->As<BendElement>() : nullptr) {
        AddBendItems(menu, bend->Element());
    } else if (object) {
        AddObjectItems(menu, *object);
        menu.AddSeparator();
        // The Delete command is offered only for an object that gets a command handle; the handle
        // made here serves just as the test.
        if (CreateCommandHandle(view, *object)) menu.Add(Command::Delete, L"Verwijder");
        menu.Add(L"Selecteer Gelijksoortige", [&view, object] { SelectSimilar(view, *object); });
    }
    return menu.Items();
}

}  // namespace varnelo
