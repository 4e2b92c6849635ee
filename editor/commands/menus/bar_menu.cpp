/*
 * Builds the menus for a bar and for the clef, key, time signature and barline that belong to it.
 * AddBarItems puts the bar's menu together from the smaller functions; the clef, key and barline
 * parts also serve as whole menus when such an object is pointed at. An item either names a
 * Command or carries a lambda that runs once the item is chosen, after these functions have
 * returned. Those lambdas hold references to measures and staves, which must therefore outlive the
 * menu, while check marks and greying are settled during the build.
 */
#include "editor/commands/command_targets.h"
#include "editor/commands/distance_commands.h"
#include "editor/commands/menus/context_menus.h"
#include "editor/commands/menus/item_lists.h"
#include "editor/dialogs/objects/bars/bar_dialogs.h"
#include "editor/dialogs/objects/pitch/pitch_dialogs.h"
#include "editor/undo/actions.h"
#include "editor/vocabulary/time_signature_tools.h"

namespace varnelo {
namespace {

/// Asks what becomes of the notes when there are any from here on.
void ChangeKey(ScoreEditorView& view, StaffMeasure& place, Key key) {
    // The range starts at this bar, so notes in earlier bars never lead to the question.
    Score& score = view.GetScore();
    if (!score.RangeIsEmpty({place.MeasureIndex()}, Content::Notes)) {
        AskAndChangeKey(view, place, key, view.singleStaffKey);
    } else {
        // With no notes to settle, the change runs at once. `singleStaffKey` decides its reach:
        // the action gets this staff's place in the bar, or the whole measure.
        view.ExecuteAction(view.singleStaffKey ? MakeSetKeySignatureAction(score, place, key)
                                               : NewKeyChangeGroup(score, *place.measure, key));
    }
}

}  // namespace

void AddTimeItems(MenuBuilder& menu, Measure& measure) {
    const auto addTime = [&](Tool tool, const wchar_t* text) {
        // A tool without a fixed time signature yields no value here, and its item opens the
        // dialog instead. It gets no check mark, even when the bar's time is in neither table.
        const std::optional<TimeSignature> time = ToolTimeSignature(tool);
        if (!time) return menu.Add(text, [&view = menu.view, &measure] { EditTimeSignature(view, measure); });
        menu.AddEdit(text, [&measure, time] { return NewUpdateTimeSignatureAction(*measure.score, measure, *time); },
                     {.checked = measure.timeSignature == *time});
    };
    menu.AddTable(submenu::SimpleTimes, addTime);
    // 6/4 is added by hand between the two tables, and so comes after the simple times and before
    // the others.
    addTime(Tool::TimeSixFour, L"6/4");
    menu.AddTable(submenu::OtherTimes, addTime);
}

namespace {

void AddInsertItems(MenuBuilder& menu, Measure& measure) {
    const auto& bars = menu.view.GetSelection().Bars();
    menu.AddSubmenu(L"Voeg Maat in", [&] {
        menu.Add(Command::InsertBar, L"Voeg Maat in Vóór");
        menu.Add(Command::InsertBarAfter, L"Voeg Maat in Na");
        menu.AddSeparator();
        // `false` comes first, so "before" precedes "after" as in the pair above. Both need
        // exactly one selected bar: with no bars or three bars selected they are grey.
        for (const bool after : {false, true}) {
            menu.Add(after ? L"Voeg Maten in Na..." : L"Voeg Maten in Vóór...",
                     [&view = menu.view, &measure, after] { InsertBarsCommand(view, measure, after); },
                     {.enabled = bars && bars->count == 1});
        }
        menu.AddSeparator();
        menu.Add(Command::AddBar, L"Voeg Maat toe");
    });
    menu.Add(Command::DeleteBars, L"Verwijder Maat");
}

/// The checked one removes the mark.
void AddSimileItems(MenuBuilder& menu, StaffMeasure& place) {
    constexpr std::pair<SimileKind, const wchar_t*> Kinds[] = {{SimileKind::OneMeasure, L"Herhaal een Maat"},
                                                               {SimileKind::TwoMeasures, L"Herhaal twee Maten"}};
    // Null when the bar has no mark on this staff. `toggle` dereferences it only if `checked` is
    // true, which implies that it is not null.
    SimileMark* present = place.GetSimileMark();
    for (const auto& [kind, text] : Kinds) {
        const bool checked = present && present->kind == kind;
        // The number of the kind doubles as the count of bars to go back for the music to repeat;
        // a negative index means that the score does not reach back that far.
        const bool hasSource = menu.score.MeasureIndexBack(place.MeasureIndex(), static_cast<int>(kind)) >= 0;
        const auto toggle = [&score = menu.score, &place, present, checked, kind = kind] {
            return checked ? NewDeleteSimileAction(score, *present) : NewCreateSimileAction(score, place, kind);
        };
        // A present mark keeps its item enabled even if the source bar or the room for it is gone,
        // since otherwise it could not be removed here.
        menu.AddEdit(text, toggle,
                     {.enabled = checked || (hasSource && place.HasRoomForSimile(kind)), .checked = checked});
    }
}

void AddMultiRestItems(MenuBuilder& menu, Measure& measure) {
    menu.Add(WideString(MultiBarRestName) + L"...",
             [&view = menu.view, &measure] { EditMultiMeasureRest(view, measure); }, {.enabled = !measure.HasEvents()});
    // Length 0 means that the bar is no multi-measure rest, so there is nothing to remove. The
    // removal below is likewise an edit that sets the length to 0.
    if (measure.multiMeasureLength == 0) return;
    menu.AddEdit(WideString(L"Verwijder ") + MultiBarRestName,
                 [&measure] { return NewSetMultiBarRestLengthAction(*measure.score, measure, 0); });
}

void AddLayoutItems(MenuBuilder& menu, Measure& measure) {
    ScoreEditorView& view = menu.view;
    menu.Add(Command::BarOnNewSystem, L"Op Nieuwe Systeem");
    menu.Add(Command::BarOnNewPage, L"Op Nieuwe Pagina");
    menu.Add(Command::MoveBarToPreviousSystem, L"Verplaats Maat naar Vorige Notenbalk");
    menu.Add(Command::MoveBarToNextSystem, L"Verplaats Maat naar Volgende Notenbalk");
    menu.Add(Command::AutoFormatBars, L"Auto Formaat Maat");
    menu.AddSeparator();
    // The range is worked out when the item is chosen, not when the menu is built.
    menu.Add(L"Notenbalk Marges...",
             [&view] { SystemMarginsCommand(view, SelectedRangeOrAll(view.GetScore(), view.GetSelection())); });
    menu.Add(L"Notenbalkafstand...", [&view, &measure] { OpenStaffSpacingDialog(view, measure); });
    menu.Add(Command::SystemSpacing, L"Systeemafstand...");
}

void AddStaffItems(MenuBuilder& menu, StaffMeasure& place) {
    Staff& staff = *place.staff;
    if (staff.type == StaffType::Standard) {
        menu.Add(L"Splits Notenbalk...", [&view = menu.view, &staff] { SplitStaffCommand(view, staff); });
    } else if (staff.type == StaffType::Tablature) {
        menu.Add(Command::Tuning, L"Afstemming...");
    } else if (staff.type == StaffType::Percussion) {
        menu.Add(Command::DrumKit, L"Drumkit...");
        menu.AddMenuOf(Command::DrumKitMapMenu, L"Drumkitkaart");
    }
    menu.AddSeparator();
    const System& system = *place.measure->system;
    // The same system index is passed as first and last, which limits the hiding to the system of
    // this bar. The two items below it are commands and do not get this staff.
    const auto hide = [&score = menu.score, line = system.index, &staff] {
        return NewHideEmptyStaffAction(score, line, line, true, staff.index);
    };
    // In a score with a single staff this stays grey, so the only staff cannot be hidden here.
    menu.AddEdit(L"Verberg Lege Notenbalk", hide,
                 {.enabled = menu.score.StaffCount() > 1 && system.IsStaffEmpty(staff.index)});
    menu.Add(Command::HideEmptyStaves, L"Verberg Alle Lege Notenbalken");
    menu.Add(Command::ShowEmptyStaves, L"Toon Alle Lege Notenbalken");
}

}  // namespace

void AddClefItems(MenuBuilder& menu, StaffMeasure& place) {
    menu.AddTable(submenu::Clefs, [&](Tool tool, const wchar_t* text) {
        const Clef clef = ClefTools.CodeOf(tool);
        menu.AddEdit(text, [&score = menu.score, &place, clef] { return NewSetClefAction(score, place, clef); },
                     {.checked = place.EffectiveClef() == clef});
    });
}

void AddKeyItems(MenuBuilder& menu, StaffMeasure& place) {
    menu.AddTable(submenu::Keys, [&](Tool tool, const wchar_t* text) {
        const Key key = KeyTools.CodeOf(tool);
        // On a percussion staff every key is grey, yet the present one still shows its check mark.
        menu.Add(text, [&view = menu.view, &place, key] { ChangeKey(view, place, key); },
                 {.enabled = place.GetStaffType() != StaffType::Percussion, .checked = place.key == key});
    });
}

void AddBarlineItems(MenuBuilder& menu, Measure& measure, bool opening) {
    Score& score = menu.score;
    // The first bar has no bar before it to hold the sign, so the sign is kept with the bar
    // itself. The single checked item takes it away by setting the normal style, with the extra
    // `true` that the ordinary choices below leave out.
    if (opening && !measure.Previous()) {
        const auto remove = [&] { return NewSetBarlineTypeAction(score, measure, BarlineStyle::Normal, true); };
        return menu.AddEdit(L"Begin Herhalen", remove, {.checked = true});
    }
    // A repeat sign at the start of a bar is the line at the end of the bar before it.
    Measure& holder = opening ? *measure.Previous() : measure;
    // A text's position is the number of its style, so the texts must keep the order of
    // BarlineStyle. For an opening sign at bar index 5, both the check mark and the edit concern
    // bar index 4.
    menu.AddChoices({L"Standaard", L"Dubbele", L"Einde", L"Begin Herhalen", L"Einde Herhalen", L"Dubbele Herhaling"},
                    holder.barlineStyle,
                    [&](BarlineStyle style) { return NewSetBarlineTypeAction(score, holder, style); });
}

void AddBarItems(MenuBuilder& menu, StaffMeasure& place) {
    // Time signature, inserting, multi-measure rest and layout work on the measure, which all
    // staves share; clef, key, simile marks and staff items need `place`, the bar on one staff.
    Measure& measure = *place.measure;
    AddClipboardItems(menu);
    menu.Add(Command::Delete, L"Verwijder");
    menu.AddSeparator();
    AddInsertItems(menu, measure);
    menu.AddSeparator();
    menu.AddSubmenu(L"Sleutels", [&] { AddClefItems(menu, place); });
    menu.AddSubmenu(L"Toonsoort", [&] { AddKeyItems(menu, place); });
    menu.AddSubmenu(L"Maatsoort", [&] { AddTimeItems(menu, measure); });
    menu.Add(Command::TempoDialog, L"Voeg toe/Bewerk Tempo...");
    menu.Add(Command::Transpose, L"Transponeren...");
    menu.AddSeparator();
    AddSimileItems(menu, place);
    AddMultiRestItems(menu, measure);
    menu.AddSeparator();
    menu.AddSubmenu(L"Maat Layout", [&] { AddLayoutItems(menu, measure); });
    menu.AddSubmenu(L"Notenbalk", [&] { AddStaffItems(menu, place); });
}

}  // namespace varnelo
