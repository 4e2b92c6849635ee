#pragma once

#include <optional>

#include "editor/undo/edit_action.h"
#include "editor/view/handles/edit_handle.h"
#include "editor/view/tools/tool_grip.h"
#include "editor/vocabulary/tool.h"

namespace varnelo {

/// Makes something between two clicks, which may come in either order. Meanwhile it follows the mouse as a preview.
class SpanTool : public EditHandle {
public:
    SpanTool(ScoreEditorView& view, Tool tool) : EditHandle(view), tool_(tool), startGrip_(view), mouseGrip_(view) {}

    void Cancel() override;
    HandleResult OnMouseMove() override;
    HandleResult OnMouseLeave() override;
    HandleResult OnLeftUp() override;
    bool MayBeInterrupted() const override { return !start_; }
    HCURSOR Cursor() const override;
    void Paint(GdiPlusCanvas& canvas) const override;

protected:
    Tool GetTool() const { return tool_; }
    /// Where the first click was, once there has been one.
    const std::optional<SpanAnchor>& Start() const { return start_; }

private:
    /// The end that the mouse stands for. Where there is none, the last one stays.
    virtual std::optional<SpanAnchor> EndAtMouse() const = 0;
    virtual Action MakePreview(const SpanAnchor& start, const SpanAnchor& end) const = 0;
    /// The preview has been taken back.
    virtual void Commit(const SpanAnchor& start, const SpanAnchor& end) = 0;
    /// Whether a click where the span cannot end finishes it where it last could, or is ignored.
    virtual bool EndsWhereItLastCould() const { return false; }
    /// Whether the start keeps its grip while the end follows the mouse.
    virtual bool ShowsStartWhileDrawing() const { return true; }

    void MoveEnd(const SpanAnchor& end);

    Tool tool_;
    std::optional<SpanAnchor> start_;
    SpanAnchor end_;
    ToolGrip startGrip_;
    ToolGrip mouseGrip_;
};

/// Hairpins, and octave, pedal, palm-mute, let-ring and vibrato lines. They are drawn level, on one staff.
class MarkingTool final : public SpanTool {
public:
    MarkingTool(ScoreEditorView& view, Tool tool);

private:
    std::optional<SpanAnchor> EndAtMouse() const override;
    Action MakePreview(const SpanAnchor& start, const SpanAnchor& end) const override;
    void Commit(const SpanAnchor& start, const SpanAnchor& end) override;
    /// A line drawn off its staff ends where the mouse left it; one that never left its start is no line.
    bool EndsWhereItLastCould() const override { return true; }
    /// The marking itself shows where it starts; the one grip is at the end that moves.
    bool ShowsStartWhileDrawing() const override { return false; }

    RangeKind kind_;
    int32_t subtype_;
};

/// Slurs and phrase marks, between two notes of one staff and voice.
class SlurTool final : public SpanTool {
public:
    using SpanTool::SpanTool;

private:
    std::optional<SpanAnchor> EndAtMouse() const override;
    Action MakePreview(const SpanAnchor& start, const SpanAnchor& end) const override;
    void Commit(const SpanAnchor& start, const SpanAnchor& end) override;
};

class TupletTool final : public SpanTool {
public:
    using SpanTool::SpanTool;

private:
    std::optional<SpanAnchor> EndAtMouse() const override;
    /// A tuplet would move the notes from under the mouse.
    Action MakePreview(const SpanAnchor&, const SpanAnchor&) const override { return nullptr; }
    void Commit(const SpanAnchor& start, const SpanAnchor& end) override;
};

/// A bracket from the first bar that is clicked to the second, which may be the same.
class VoltaTool final : public SpanTool {
public:
    using SpanTool::SpanTool;

private:
    std::optional<SpanAnchor> EndAtMouse() const override;
    Action MakePreview(const SpanAnchor& start, const SpanAnchor& end) const override;
    void Commit(const SpanAnchor& start, const SpanAnchor& end) override;
};

}  // namespace varnelo
