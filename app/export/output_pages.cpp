/*
 * Prepares a score's pages for output once the user has answered what must be asked first. Prepare
 * ends editing in the view, asks about a staff without notes and then about a lost watermark, and
 * only then builds the pages. The compact form takes them from a copy, made by writing the score
 * to memory and reading it back; otherwise they come from the view's own score.
 */
#include "app/export/output_pages.h"

#include "editor/view/score_editor_view.h"
#include "score/format/score_file.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/file.h"

namespace varnelo {
namespace {

/// IDYES for the compact form, IDNO for the normal one, or IDCANCEL.
int AskChordTextPrintMode(HWND owner, const Score& score) {
    if (score.StaffCount() != 1 || score.HasAnyEvent()) return IDNO;
    return AskYesNoCancel(owner,
                          L"Er zijn geen noten op de notenbalk in de partituur. Wilt u alleen het akkoord en de tekst "
                          L"op de notenbalk afdrukken?",
                          L"Akkoord en Tekst Modus", L"Compact Afdrukken", L"Normaal Afdrukken");
}

/// Null when memory runs out.
std::unique_ptr<Score> MakeCompactCopy(const Score& score) {
    const std::optional<ByteBuffer> bytes = SerializeScore(score);
    if (!bytes) return nullptr;
    auto copy = std::make_unique<Score>();
    MemoryReader reader(*bytes);
    if (ReadScore(*copy, reader) != LoadStatus::Loaded) return nullptr;
    // Staff 0 exists, as the compact form is offered only for a score of exactly one staff.
    copy->GetStaff(0)->SetCollapsed(true);
    return copy;
}

}  // namespace

std::unique_ptr<OutputPages> OutputPages::Prepare(HWND owner, ScoreEditorView& view) {
    view.EndActiveTool();
    view.ClearSelection();
    const Score& score = view.GetScore();
    const int mode = AskChordTextPrintMode(owner, score);
    if (mode == IDCANCEL || !ConfirmMissingWatermark(owner, score)) return nullptr;
    // A copy that could not be made is null, just as for the normal form, so the pages then come
    // from the view's score and IsCompact answers false.
    return std::make_unique<OutputPages>(view, mode == IDYES ? MakeCompactCopy(score) : nullptr);
}

// Members are built in the order of their declaration, so pages_ must stay below compactCopy_: it
// refers to the member, the parameter having been moved from by then.
OutputPages::OutputPages(ScoreEditorView& view, std::unique_ptr<Score> compactCopy)
    : voices_(view.Voices()),
      compactCopy_(std::move(compactCopy)),
      pages_(compactCopy_ ? *compactCopy_ : view.GetScore(), this) {}

bool IsWatermarkPictureMissing(const Score& score) {
    const Watermark& watermark = score.watermark;
    return watermark.imageEnabled && !watermark.imagePath.empty() && !FileExists(watermark.imagePath);
}

bool ConfirmMissingWatermark(HWND owner, const Score& score) {
    return !IsWatermarkPictureMissing(score) ||
           AskTwoChoices(owner, L"Kan watermerk niet vinden. Wilt u doorgaan met exporteren?", L"Bevestig Export",
                         L"Ja", L"Annuleer");
}

}  // namespace varnelo
