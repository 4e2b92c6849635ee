/*
 * Builds the radial menu for the thing that a menu target stands on. BuildRadialMenu tries a note
 * head first, then a barline, then a clef, key signature, time signature or empty part of a staff.
 * The first match decides which groups go into the builder, and the finished items are returned. A
 * target that fits none of these gives an empty menu.
 */
#include "editor/commands/menus/context_menus.h"
#include "editor/undo/actions.h"
#include "editor/vocabulary/display_names.h"
#include "score/engrave/objects/measure/barline_object.h"
#include "score/engrave/objects/measure/measure_mark_objects.h"
#include "score/engrave/objects/measure/signature_objects.h"
#include "score/engrave/objects/notes/note_head_object.h"

namespace varnelo {
namespace {

void AddBarlineGroups(MenuBuilder& menu, Measure& measure, bool opening) {
    menu.AddSubmenu(L"Maatstreep", [&] { AddBarlineItems(menu, measure, opening); });
    // A mark at a line stands in the bar that the line ends.
    Measure& holder = opening && measure.Previous() ? *measure.Previous() : measure;
    // An opening line of bar 5 thus sets the mark on bar 4. Without a bar before it, the bar
    // itself holds the mark.
    menu.AddSubmenu(L"Markeerders", [&] {
        for (const JumpMark mark : JumpMarksInMenuOrder) {
            menu.AddEdit(JumpMarkName(mark),
                         [&score = menu.score, &holder, mark] { return NewSetJumpMarkAction(score, holder, mark); },
                         {.checked = holder.jumpMark == mark});
        }
    });
}

void AddMeasureGroups(MenuBuilder& menu, StaffMeasure& place) {
    menu.AddSubmenu(L"Sleutels", [&] { AddClefItems(menu, place); });
    // A percussion staff gets no group for keys.
    if (place.GetStaffType() != StaffType::Percussion) {
        menu.AddSubmenu(L"Toonsoort", [&] { AddKeyItems(menu, place); });
    }
    menu.AddSubmenu(L"Maatsoort", [&] { AddTimeItems(menu, *place.measure); });
}

/// The bar of a clef, key or time signature, or of the empty part of a staff.
StaffMeasure* MeasureOfTarget(const Score& score, const MenuTarget& target) {
    // Without an object the answer may be null, and the menu then stays empty.
    if (!target.object) return target.staffMeasure;
    if (const auto* clef = target.object->As<ClefObject>()) return &clef->Element();
    if (const auto* key = target.object->As<KeySignatureObject>()) return &key->Element();
    const auto* time = target.object->As<TimeSignatureObject>();
    if (!time) return nullptr;
    // A time signature leads to a measure and not to one staff, so the staff comes from the target
    // or, failing that, is the first visible one of the part.
    const int staff = target.staffMeasure ? target.staffMeasure->StaffIndex() : score.FirstVisiblePartStaff();
    return time->Element().GetStaffMeasure(staff);
}

}  // namespace

MenuItems BuildRadialMenu(ScoreEditorView& view, EditingCommands& commands, const MenuTarget& target) {
    MenuBuilder menu(view, commands);
    if (const auto* head = target.object ? target.object->As<NoteHeadObject>() : nullptr) {
        Note& note = head->Element();
        // A head on a tablature staff or of a grace note gives an empty menu. It does not fall
        // through to the bar groups, as those belong to the outer chain of tests.
        if (note.event->GetStaffType() != StaffType::Tablature && !note.event->IsGrace()) {
            AddNoteRadialGroups(menu, note);
        }
    } else if (const auto* line = target.object ? target.object->As<BarlineObject>() : nullptr) {
        AddBarlineGroups(menu, line->Element(), line->IsOpening());
    } else if (StaffMeasure* place = MeasureOfTarget(view.GetScore(), target)) {
        AddMeasureGroups(menu, *place);
    }
    return menu.Items();
}

}  // namespace varnelo
