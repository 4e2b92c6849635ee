#pragma once

#include "editor/dialogs/setup/page_format.h"

// The edits by which the print preview makes a score suit its paper. Each is one undo step.

namespace varnelo {

/// Also shrinks staves that are too large for the new width. The music flows over the new pages.
void FitScoreToPaper(ScoreEditor& editor, const PageFormat& format);
/// Gives every line at most that many bars; what is attached to a page follows its music.
void LimitBarsPerLine(ScoreEditor& editor, int barsPerLine);

/// Whether the first page has room for so many of the score's lines.
bool LinesFitOnPage(const Score& score, int lines);
/// Replaces the score's breaks by a page break after every so many lines; a limit whose lines do not fit on the
/// first page changes nothing.
void SetMaximumLinesPerPage(ScoreEditor& editor, int lines);

}  // namespace varnelo
