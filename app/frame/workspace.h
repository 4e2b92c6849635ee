#pragma once

#include <functional>
#include <memory>

#include "app/frame/job.h"
#include "vesk/window/native_window.h"

namespace varnelo {

/// Arranges what lies between the toolbar and the status bar: the tab strip, the score, the panes around it and,
/// while no score is open, the start screen or the empty background.
class Workspace final : public Job {
public:
    explicit Workspace(MainScoreWindow& window);
    ~Workspace() override;

    /// A child of the main window that fills the work area while no score is open; null for none.
    void SetStartPanel(HWND panel);
    /// The work area, in the main window's client coordinates.
    const ItemRect& Area() const { return area_; }
    void ShowToolboxes();
    void Layout(const ItemRect& area);

private:
    MainScoreWindow& window_;
    NativeWindow startPanel_;
    ItemRect area_;
};

}  // namespace varnelo
