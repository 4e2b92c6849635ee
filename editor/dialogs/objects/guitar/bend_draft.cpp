/*
 * Edits a curve with one height per column, negative where there is no point. `Toggle` and `Move`
 * both go through `Clear` and `Set`, and keep `holdStart_` up to date so that the end follows the
 * point that starts the hold.
 */
#include "editor/dialogs/objects/guitar/bend_draft.h"

namespace varnelo {

BendDraft::BendDraft(const BendCurve& curve) : curve_(curve) {
    const auto last = LastPointBeforeEnd();
    if (last && curve_[*last] == curve_.back()) holdStart_ = last;
}

std::optional<int> BendDraft::LastPointBeforeEnd() const {
    for (int column = LastColumn - 1; column >= 0; --column) {
        if (curve_[column] >= 0) return column;
    }
    return std::nullopt;
}

void BendDraft::Toggle(BendCell cell) {
    if (HasPoint(cell)) {
        Clear(cell.column);
        if (cell.column == holdStart_) holdStart_.reset();
        return;
    }
    Set(cell);
    if (cell.column == holdStart_) {
        Set({LastColumn, cell.row});
    } else if (cell.column == LastColumn || cell.column == LastPointBeforeEnd()) {
        holdStart_.reset();
    }
}

BendCell BendDraft::Move(BendCell from, BendCell to) {
    // An end keeps its column, so dragging it only sideways gives `from` again and changes
    // nothing.
    if (IsEnd(from.column)) to.column = from.column;
    if (to == from) return from;
    Clear(from.column);
    if (from.column == LastColumn) {
        holdStart_.reset();
    } else if (from.column == holdStart_) {
        Set({LastColumn, to.row});
        holdStart_ = to.column;
    }
    Set(to);
    return to;
}

}  // namespace varnelo
