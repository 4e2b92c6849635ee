#pragma once

#include "editor/commands/menus/menu_items.h"

namespace varnelo {

/// Empty outside the systems.
MenuItems BuildContextMenu(ScoreEditorView& view, EditingCommands& commands, const MenuTarget& target);
/// The groups of the radial menu of a note, a bar line, or a bar with its clef, key and time signature.
MenuItems BuildRadialMenu(ScoreEditorView& view, EditingCommands& commands, const MenuTarget& target);

// The parts that it is made of.

void AddClipboardItems(MenuBuilder& menu);
/// They act on all the selected notes, and show the state of this one.
void AddNoteItems(MenuBuilder& menu, Note& note);
/// The groups of the note's radial menu: duration, dots, accidental, articulation, ornament and breath mark.
void AddNoteRadialGroups(MenuBuilder& menu, Note& note);
/// They act on the selected bars, or on the place that was pointed at.
void AddBarItems(MenuBuilder& menu, StaffMeasure& place);
void AddClefItems(MenuBuilder& menu, StaffMeasure& place);
void AddKeyItems(MenuBuilder& menu, StaffMeasure& place);
void AddTimeItems(MenuBuilder& menu, Measure& measure);
/// For the line at the end of a measure, or the repeat sign at its start.
void AddBarlineItems(MenuBuilder& menu, Measure& measure, bool opening);

}  // namespace varnelo
