#pragma once

#include <array>
#include <optional>

#include "editor/view/handles/edit_handle.h"
#include "editor/view/handles/staff_points.h"

// For markings that have a piece on every system that they touch. These handles stay until the next press elsewhere.

namespace varnelo {

/// Shows all the pieces of a marking as selected.
class SegmentHighlight : public EditHandle {
public:
    SegmentHighlight(ScoreEditorView& view, const SegmentedLayout& marking) : EditHandle(view), marking_(marking) {}

    void Begin() override { HighlightSegments(true); }
    void Cancel() override { HighlightSegments(false); }
    HandleResult OnLeftDown() override { return HandleResult::EndAndPassOn; }
    /// The right button ends it on its release, which the tool below takes for its menu.
    HandleResult OnRightUp() override { return HandleResult::EndAndPassOn; }

protected:
    /// Every piece lights up; a piece that is in the selection stays lit when the others go out.
    void HighlightSegments(bool on) const;

private:
    const SegmentedLayout& marking_;
};

/// Gives each end of a hairpin or line two grips: one for its place in the music and one for where it is drawn.
class RangeMarkingHandle final : public SegmentHighlight {
public:
    RangeMarkingHandle(ScoreEditorView& view, RangeMarking& marking)
        : SegmentHighlight(view, marking), marking_(marking) {}

    void Begin() override;
    void Cancel() override;
    HandleResult OnMouseMove() override;
    HandleResult OnLeftDown() override;
    HandleResult OnLeftUp() override;
    /// The press waits for its release, which ends the grips, gives up a drag and goes on to the tool.
    HandleResult OnRightDown() override { return HandleResult::Keep; }
    HandleResult OnCaptureLost() override { return drag_ ? HandleResult::End : HandleResult::Keep; }
    /// The live drag is a preview, which the automatic save leaves out, so the save need not wait for the release.
    bool MayBeInterrupted() const override { return true; }
    void Paint(GdiPlusCanvas& canvas) const override;

private:
    struct Grip {
        size_t end;  // 0 for the start, 1 for the end.
        bool onColumn;
        bool operator==(const Grip&) const = default;
    };
    using Ends = std::array<SpanAnchor, 2>;

    std::optional<Grip> PickRangeHandle() const;
    void DragColumn(Ends& ends, size_t end) const;
    void DragHeight(Ends& ends, size_t end) const;
    void ShowEnds(bool trim);
    void UpdateGrips();
    void InvalidateGrips() const;
    /// Only a hairpin's ends may be drawn away from their columns, and only hairpins may overlap.
    bool IsHairpin() const { return marking_.kind == RangeKind::Hairpin; }

    RangeMarking& marking_;
    std::array<HandlePoint, 2> points_;
    std::optional<Grip> hovered_;
    /// Where the ends are going while the hovered grip is dragged.
    std::optional<Ends> drag_;
    Ends saved_;
};

}  // namespace varnelo
