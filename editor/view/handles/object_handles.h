#pragma once

#include <memory>

#include "editor/undo/edit_action.h"
#include "editor/view/handles/edit_handle.h"
#include "editor/view/view_commands.h"
#include "score/engrave/scene/element_object.h"

// What can be done to an object of each kind.

namespace varnelo {

/// The text, dynamic, chord symbol, tempo change or handbell mark that an object shows; null for another object.
AttachedObject* AttachedObjectOf(const ElementObject& object);
/// For the object that is under the mouse, or for none.
MenuTarget TargetAtMouse(const ScoreEditorView& view, ElementObject* object);

/// For a press on the object; null when it can only be selected.
std::unique_ptr<EditHandle> CreateObjectEditHandle(ScoreEditorView& view, ElementObject& object);
/// May open a dialog instead, and answers null then.
std::unique_ptr<EditHandle> CreateDoubleClickEditHandle(ScoreEditorView& view, ElementObject& object);
/// The command a selected object answers to, deleting it: builds the undoable action itself, so there is no
/// handle to drive. Null for what cannot be deleted. The action no longer needs the object, so those of a whole
/// selection can be made first and then done in one compound.
Action CreateCommandHandle(ScoreEditorView& view, ElementObject& object);
/// What the pointer looks like over the object; null for the arrow.
HCURSOR UpdateCursor(const ElementObject& object);

}  // namespace varnelo
