#pragma once

// Every action that can be done to a score, for `ScoreEditor::ExecuteAction`. A factory changes nothing itself, and the
// action looks at the score only when it is first done: an action that then finds nothing to do is no undo step.

#include "editor/undo/actions/bar_actions.h"
#include "editor/undo/actions/line_actions.h"
#include "editor/undo/actions/note_actions.h"
#include "editor/undo/actions/object_actions.h"
#include "editor/undo/actions/page_actions.h"
#include "editor/undo/actions/paste_actions.h"
#include "editor/undo/actions/rhythm_actions.h"
#include "editor/undo/actions/signature_actions.h"
#include "editor/undo/actions/spacing_actions.h"
#include "editor/undo/actions/staff_actions.h"
