#pragma once

#include "vesk/window/dialog.h"

namespace vesk {

struct PanelOptions {
    bool scrollHorizontally = false;
    bool scrollVertically = false;
    /// Shows the bar disabled, not hidden, while it is not needed.
    bool keepHorizontalBar = false;
    bool keepVerticalBar = false;
    bool edge = false;
};

/// A panel inside another window. It lays itself out whenever its size changes, and can scroll its controls when it
/// is smaller than its layout.
class ModelessDialog : public Dialog {
public:
    explicit ModelessDialog(PanelOptions options = {}) : options_(options) {}

    bool Create(HWND parent);
    /// The resource's own size becomes the content size.
    bool CreateFromResource(HWND parent, int resourceId);

    /// For panels that place their controls by hand; a layout sets it by itself.
    void SetContentSize(SIZE size);
    SIZE ContentSize() const { return content_; }
    void ScrollTo(POINT offset);
    POINT ScrollOffset() const { return offset_; }
    void UpdateScrollBars();
    virtual void EnableChildren(bool enable);

    /// Passed on to the parent.
    void OnHelp() override;
    void UpdateLayout() override;
    void LayoutAt(const ItemRect& area) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual void OnHScroll(int code);
    virtual void OnVScroll(int code);
    virtual void OnWheel(int delta);

private:
    SIZE PageSize() const;
    void SetBarRanges();

    PanelOptions options_;
    SIZE content_ = {};
    POINT offset_ = {};
    int wheelRemainder_ = 0;
    bool settingBars_ = false;
};

}  // namespace vesk
