#pragma once

#include <array>
#include <vector>

#include "vesk/window/status_bar.h"
#include "vesk/window/subclass.h"
#include "vesk/window/timer.h"

namespace vesk {

struct ZoomOptions {
    std::vector<int> levels = {100, 75, 50, 25, 5};  // Percentages: the menu, and the ends of the slider.
    CommandId changeCommand = 1069;
    CommandId fitCommand = 1070;
};

/// A percentage with a menu, a slider and two buttons, in a part of a status bar. Its commands go to the bar's frame.
class ZoomControl {
public:
    /// For SetZoom: the frame chooses the level.
    static constexpr int Automatic = -1;

    void Create(StatusBarPanel& bar, int part, ZoomOptions options = {});
    void SetButtonTooltips(const WideString& zoomOut, const WideString& zoomIn);

    int Zoom() const { return parts_.slider.GetPos(); }
    /// Whether the level shown was chosen by the frame, as SetZoom(Automatic) asks.
    bool IsAutomatic() const { return automatic_; }
    /// Clamps the percentage, shows it and sends the change command.
    void SetZoom(int percentage);
    /// The same without the command, for a zoom that changed elsewhere.
    void ShowZoom(int percentage, bool automatic = false);
    /// To the next multiple of ten, up for a positive direction.
    void Step(int direction);
    const StatusZoomParts& Parts() const { return parts_; }

private:
    void CreateChildren();
    LRESULT OnBarMessage(const SubclassMessage& message);
    LRESULT OnChildMessage(const SubclassMessage& message);
    LRESULT OnButtonMessage(const SubclassMessage& message);
    LRESULT OnSliderDraw(const NMCUSTOMDRAW& draw) const;
    bool IsThumbLit() const;
    void SendToFrame(CommandId command) const;
    void OnSliderScroll(int code, int reported);
    void PressButton(HWND button);
    void ShowLevelMenu();
    void PaintButton(const NativeWindow& button) const;
    LRESULT ChildBackground(HWND child, HDC dc);

    ZoomOptions options_;
    DialogItems bar_;
    StatusZoomParts parts_;
    HWND hot_ = nullptr;
    bool thumbLit_ = false;
    bool automatic_ = false;
    int repeatTicks_ = 0;
    int valueTextHeight_ = 0;
    UniqueBrush pattern_;  // Rebuilt when the height of the control asking for it changes.
    int patternHeight_ = 0;
    UniqueFont valueFont_;
    UniqueFont signFont_;
    Tooltips tooltips_;
    Timer repeat_;
    ScopedSubclass barSubclass_;
    std::array<ScopedSubclass, 4> childSubclasses_;
};

}  // namespace vesk
