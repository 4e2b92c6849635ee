#pragma once

#include <optional>

#include "score/model/events/note.h"

namespace varnelo {

/// A crossing of the bend grid: a moment and a height.
struct BendCell {
    int column = 0;
    int row = 0;

    bool operator==(const BendCell&) const = default;
};

/// A bend curve while it is being drawn. When the curve holds its last height to the end, the final point follows the
/// point at which that hold starts.
class BendDraft {
public:
    static constexpr int LastColumn = std::tuple_size_v<BendCurve> - 1;

    explicit BendDraft(const BendCurve& curve);

    const BendCurve& Curve() const { return curve_; }
    bool HasPoint(BendCell cell) const { return curve_[cell.column] == cell.row; }

    /// Removes the point that is there, or else puts the point of that column there.
    void Toggle(BendCell cell);
    /// Answers where the point went: the first and the last one only move up and down. A point that is moved onto
    /// an end takes its place, and from then on moves as that end.
    BendCell Move(BendCell from, BendCell to);

private:
    static bool IsEnd(int column) { return column == 0 || column == LastColumn; }
    void Clear(int column) { curve_[column] = IsEnd(column) ? 0 : NoBendPoint; }
    void Set(BendCell cell) { curve_[cell.column] = static_cast<int8_t>(cell.row); }
    std::optional<int> LastPointBeforeEnd() const;

    BendCurve curve_;
    std::optional<int> holdStart_;
};

}  // namespace varnelo
