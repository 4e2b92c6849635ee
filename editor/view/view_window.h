#pragma once

#include "score/model/namespace.h"
#include "vesk/window/painted_control.h"

namespace varnelo {

class ScoreEditorView;

/// The window of a score view: it turns messages into the view's operations and keeps the scroll bars.
class ViewWindow final : public SmoothControl {
public:
    explicit ViewWindow(ScoreEditorView& view) : view_(view) {}

    /// Hidden, and without a size.
    void Create(Window& owner, ItemId id);
    void Close();
    void UpdateScrollBars();
    /// Moves what is shown, and paints only what that lays bare.
    void ShiftPixels(int dx, int dy);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void DrawContent(GraphicsContext& context) override;
    void OnSize() override;
    void OnMouseMove(POINT point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(POINT point) override;
    void OnLButtonUp(POINT point) override;
    void OnLButtonDoubleClick(POINT point) override;
    void OnRButtonDown(POINT point) override;
    void OnRButtonUp(POINT point) override;
    void OnMouseWheel(POINT point, int delta) override;
    void OnMouseHWheel(POINT point, int delta) override;
    void OnCaptureLost() override;
    void OnKillFocus() override;
    bool OnKeyDown(KeyCode key) override;
    void OnKeyUp(KeyCode key) override;
    void OnChar(wchar_t character) override;

    void OnScrollBar(int bar, int code);
    int WheelPixels(int delta) const;

    ScoreEditorView& view_;
    bool leftDown_ = false;
    bool rightDown_ = false;
};

}  // namespace varnelo
