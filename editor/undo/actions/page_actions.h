#pragma once

#include "editor/undo/edit_action.h"
#include "score/model/score.h"

namespace varnelo {

// The page and what stands on every system. Lengths are in millimetres.

Action NewSetPageFormatAction(Score& score, int paperId, float width, float height);
Action NewSetPageArrangementAction(Score& score, PageArrangement arrangement);
Action NewSetStaffHeightAction(Score& score, float staffSize);
/// Both take what is added to the distance that scales with the staff size.
Action NewSetSystemSpacingAction(Score& score, float systemSpacing);
Action NewSetGlobalStaffSpacingAction(Score& score, float staffSpacing);
/// The deviation of the space above one staff of a system, or with -1 above each but the first.
Action NewSetStaffExtraSpaceAction(Score& score, System& system, int staffIndex, float deviation);
/// The margins of the system on which the staff-measure lies.
Action NewSetCellSpacingAction(Score& score, const StaffMeasure& staffMeasure, float left, float right);
/// Hides a staff (-1 for all) on those of the systems where it is empty, or shows it. One staff always stays.
Action NewHideEmptyStaffAction(Score& score, int firstSystem, int lastSystem, bool hide, int staffIndex = -1);

Action NewSetClefRepeatAction(Score& score, RepeatMode mode);
Action NewSetKeySignatureRepeatAction(Score& score, RepeatMode mode);
Action NewSetTimeSignatureRepeatAction(Score& score, RepeatMode mode);
Action NewSetVoiceLabelRepeatAction(Score& score, LabelRepeat mode);
Action NewSetFullVoiceLabelRepeatAction(Score& score, LabelRepeat mode);
Action NewSetBarNumberModeAction(Score& score, BarNumberMode mode);
Action NewSetPageNumberModeAction(Score& score, PageNumberMode mode);

// Each takes only its own fields from the watermark.
Action NewSetTextWatermarkAction(Score& score, const Watermark& watermark);
Action NewSetImageWatermarkAction(Score& score, const Watermark& watermark);
Action NewShowWatermarkAction(Score& score, bool showOnScore);

// Headings and styles

Action NewSetTitleAction(Score& score, const WideString& title);
Action NewSetScoreTextAction(Score& score, HeadingKind kind, const WideString& text, const FontSpec& font, Color color);
Action NewSetDefaultLyricStyleAction(Score& score, const FontSpec& font, Color color);
/// An empty style makes the verse follow the default one.
Action NewSetVerseStyleAction(Score& score, int verse, const TextStyles::Style& style);
Action NewSetSpeechColourAction(Score& score, int voiceNumber, Color color);
/// For new chord symbols; the font is sized in staff units.
Action NewSetDefaultChordNameStyleAction(Score& score, const FontSpec& font, Color color);
Action NewSetDefaultNoteNameDisplayAction(Score& score, bool show);

}  // namespace varnelo
