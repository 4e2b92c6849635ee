#pragma once

#include <vector>

#include "editor/undo/actions/object_actions.h"
#include "editor/undo/score_editor.h"
#include "editor/vocabulary/code_runs.h"

namespace varnelo {

/// Makes chord symbols show their name, their diagram or both, as one undo step.
inline bool SetChordDisplay(ScoreEditor& editor, const std::vector<ChordSymbol*>& symbols, ChordDisplay display) {
    return editor.ExecuteAction(
        NewCompoundAction(L"Wijzig weergave akkoord stijlgroep", symbols, [&](ChordSymbol* symbol) {
            ChordSymbolData data = symbol->data;
            data.displayFlags = (data.displayFlags & ~NameAndDiagram) | display;
            return NewSetChordDataAction(editor.GetScore(), *symbol, data);
        }));
}

}  // namespace varnelo
