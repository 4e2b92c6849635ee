#pragma once

#include "editor/undo/score_editor.h"
#include "vesk/core/paper_size.h"
#include "vesk/window/common_controls.h"

namespace varnelo {

/// A paper as it lies, in millimetres.
struct PageFormat {
    static PageFormat Of(const Score& score);

    bool IsLandscape() const { return width > height; }
    PageFormat Turned(bool landscape) const;
    /// Another paper the same way up. Unchanged for the same paper and for an id that names none.
    PageFormat OnPaper(PaperId other) const;
    bool operator==(const PageFormat& other) const;

    PaperId paper = PaperId::Invalid;
    float width = 0;
    float height = 0;
};

/// Lists the papers that a score can be given. An entry's data is its PaperId, which is Invalid for a heading.
void FillPaperCombo(const ComboBox& combo, bool withHeadings);
/// Selects nothing for a paper that is not listed.
void SelectPaper(const ComboBox& combo, PaperId paper);
PaperId SelectedPaper(const ComboBox& combo);

/// Sets the format and lets the music flow over the new pages. Call it inside an action group.
void ApplyPageFormat(ScoreEditor& editor, const PageFormat& format);

}  // namespace varnelo
