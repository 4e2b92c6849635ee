#pragma once

#include "vesk/audioui/decibels.h"
#include "vesk/window/painted_control.h"

namespace vesk {

struct LDBEditOptions {
    DbRange range = {-36, 12};
    /// Above this value the bar is red from 0 dB on.
    DbValue redAbove = 0;
    /// Without the edit box; the plus and minus keys then move the thumb.
    bool compact = false;
    bool dark = false;
};

inline constexpr wchar_t LDBEditClass[] = L"LDBEdit";

/// Where the control keeps its state in its window's extra bytes, as 16-bit words but for the field's 32-bit handle.
/// Other code may read them, and change the range and the red zone, which the control reads at every use.
enum class DbEditWord : int {
    Value = 0,  ///< Its low byte is the value.
    Maximum = 2,
    Minimum = 4,
    RedAbove = 6,
    Field = 8,
    ThumbLeft = 12,  ///< The thumb as last painted, its bottom row included.
    ThumbTop = 14,
    ThumbBottom = 16,
};
inline constexpr int DbEditExtraBytes = 18;

/// Needed before a dialog template with such a control is created; every LDBEdit does it too, and a second time
/// changes nothing.
void RegisterDbEditClass();
/// A window property that, while it is set on the control, gives it dark colours too.
inline constexpr wchar_t DarkDbEditProperty[] = L"DarkDBEDit";

/// A gain in whole decibels: an edit box and a bar with a thumb. The owner gets EN_CHANGE when the user changes it.
class LDBEdit final : public PaintedControl {
public:
    explicit LDBEdit(LDBEditOptions options = {});

    DbValue Value() const { return value_; }
    /// Limited to the range; does not notify, and leaves the edit box's text as it is.
    void SetValue(int value);
    /// Writes the value into the edit box as "%ddB"; below -126 it reads -127.
    void UpdateText();
    /// Does not exist in the compact form.
    EditBox Field() const;
    /// The bar, right of the edit box.
    ItemRect Track() const;
    /// Where the thumb is drawn, over the bar at the value.
    ItemRect Thumb() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnAttached() override;
    void OnSize() override;
    void OnCommand(int id, int notification) override;
    void OnSetFocus() override;
    void OnKillFocus() override { InvalidateAll(); }
    bool OnKeyDown(KeyCode key) override;
    void OnLButtonDown(POINT point) override;
    void OnLButtonUp(POINT point) override;
    void OnMouseMove(POINT point) override;
    void OnCaptureLost() override;
    void Draw(DeviceContext& dc) override;

    /// As the window words hold it, once there is a window.
    DbRange Range() const;
    DbValue RedAbove() const;
    void StoreWord(DbEditWord word, int value) const;
    bool IsDark() const;
    int FieldWidth() const;
    int ValueToX(DbValue value) const;
    void DrawThumb(DeviceContext& dc) const;
    /// Within the thumb as it was last painted, edges included.
    bool IsOnThumb(POINT point) const;
    /// The mouse is held while it rests on the thumb, which then lights up, and while the thumb is dragged.
    void Grab();
    void DragTo(int x);
    /// The owner hears of a change by the mouse once that mouse message is done with.
    void ChangeByMouse(int value);

    LDBEditOptions options_;
    DbValue value_;
    bool pressed_ = false;
    bool writingText_ = false;
};

}  // namespace vesk
