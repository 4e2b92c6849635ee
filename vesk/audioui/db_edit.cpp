#include "vesk/audioui/db_edit.h"

#include <algorithm>

#include "vesk/core/scope.h"
#include "vesk/window/window.h"

namespace vesk {
namespace {

constexpr int FieldId = 100;
constexpr int FieldWidthDlu = 56;
constexpr int ThumbWidth = 12;
constexpr size_t LongestReadText = 259;
/// Any of these style bits makes a control from a dialog template compact.
constexpr DWORD CompactStyles = 0x1 | 0x2 | 0x8;
constexpr COLORREF Outline = RGB(113, 123, 111);
constexpr COLORREF Grey = RGB(128, 128, 128);
constexpr COLORREF Charcoal = RGB(48, 48, 48);

struct Shade {
    COLORREF fill;
    COLORREF outline;
};

struct BarShades {
    Shade safe;
    Shade loud;
    Shade rest;
};

BarShades ChooseShades(bool enabled, bool dark) {
    if (!enabled) {
        const Shade off = {dark ? Charcoal : Grey, Grey};
        return {off, off, off};
    }
    if (dark) return {{RGB(159, 222, 70), Outline}, {RGB(200, 23, 101), Outline}, {Charcoal, Outline}};
    return {
        {RGB(153, 204, 102), RGB(102, 153, 51)}, {RGB(192, 0, 85), RGB(135, 10, 22)}, {RGB(167, 174, 166), Outline}};
}

void DrawBox(DeviceContext& dc, const ItemRect& box, Shade shade) {
    dc.FillRect(shade.outline, box.ToRect());
    if (!box.Inset(1, 1).IsEmpty()) dc.FillRect(shade.fill, box.Inset(1, 1).ToRect());
}

/// One stretch of the bar, lined along the top and bottom, and on the ends where the bar ends; where two stretches
/// meet there is no line.
struct BarEnds {
    bool left;
    bool right;
};

void DrawBarPart(DeviceContext& dc, const ItemRect& part, Shade shade, BarEnds ends) {
    if (part.IsEmpty()) return;
    dc.FillRect(shade.fill, part.ToRect());
    dc.FillRectXYWH(shade.outline, part.x, part.y, part.width, 1);
    dc.FillRectXYWH(shade.outline, part.x, part.Bottom() - 1, part.width, 1);
    if (ends.left) dc.FillRectXYWH(shade.outline, part.x, part.y, 1, part.height);
    if (ends.right) dc.FillRectXYWH(shade.outline, part.Right() - 1, part.y, 1, part.height);
}

const wchar_t* RegisteredDbEditClass() {
    RegisterDbEditClass();
    return LDBEditClass;
}

int8_t ReadDbWord(HWND window, DbEditWord word) {
    const auto stored = static_cast<int16_t>(GetWindowWord(window, static_cast<int>(word)));
    return static_cast<int8_t>(std::clamp<int>(stored, INT8_MIN, INT8_MAX));
}

}  // namespace

void RegisterDbEditClass() {
    RegisterPaintedControlClass();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW dbEdit = {};
    if (GetClassInfoW(instance, LDBEditClass, &dbEdit)) return;
    // A painted control with room for the words that others may read and write.
    if (!GetClassInfoW(instance, PaintedControlClass, &dbEdit)) return;
    dbEdit.cbWndExtra = DbEditExtraBytes;
    dbEdit.hInstance = instance;
    dbEdit.lpszClassName = LDBEditClass;
    RegisterClassW(&dbEdit);
}

LDBEdit::LDBEdit(LDBEditOptions options)
    : PaintedControl(RegisteredDbEditClass()), options_(options), value_(options.range.Clamp(0)) {}

DbRange LDBEdit::Range() const {
    if (!Exists()) return options_.range;
    return {ReadDbWord(Handle(), DbEditWord::Minimum), ReadDbWord(Handle(), DbEditWord::Maximum)};
}

DbValue LDBEdit::RedAbove() const {
    return Exists() ? ReadDbWord(Handle(), DbEditWord::RedAbove) : options_.redAbove;
}

void LDBEdit::StoreWord(DbEditWord word, int value) const {
    SetWindowWord(Handle(), static_cast<int>(word), static_cast<WORD>(value));
}

EditBox LDBEdit::Field() const {
    return DialogItems(Handle()).Edit(FieldId);
}

int LDBEdit::FieldWidth() const {
    return options_.compact ? 0 : DluToPixelsX(FieldWidthDlu);
}

ItemRect LDBEdit::Track() const {
    const int left = options_.compact ? 0 : FieldWidth() + 1;
    return ItemRect{left, 0, std::max(Width() - left, 1), Height()}.Inset(0, 2);
}

int LDBEdit::ValueToX(DbValue value) const {
    return Track().x + Range().Position(value, Track().width);
}

ItemRect LDBEdit::Thumb() const {
    const ItemRect track = Track();
    const int width = ScaleForDpi(ThumbWidth);
    const int left = std::max(std::min(ValueToX(value_) - width / 2, track.Right() - width - 1), track.x + 1);
    return {left, track.y - 1, width, track.height + 2};
}

void LDBEdit::SetValue(int value) {
    const DbValue before = value_;
    value_ = Range().Clamp(value);
    StoreWord(DbEditWord::Value, value_);
    if (!Exists()) return;
    // Between the old and the new thumb, a thumb's width on either side: the bar changes only there.
    const int margin = ScaleForDpi(ThumbWidth);
    const int from = std::max(std::min(ValueToX(before), ValueToX(value_)) - margin, FieldWidth());
    const int to = std::max(ValueToX(before), ValueToX(value_)) + margin;
    if (to >= from) Invalidate({from, 0, to - from + 1, Height()});
}

void LDBEdit::UpdateText() {
    if (options_.compact) return;
    const ScopedValue writing(writingText_, true);
    Field().SetText(FormatDb(ClampDecibels(value_)));
}

void LDBEdit::OnAttached() {
    StoreWord(DbEditWord::Value, value_);
    StoreWord(DbEditWord::Maximum, options_.range.maximum);
    StoreWord(DbEditWord::Minimum, options_.range.minimum);
    StoreWord(DbEditWord::RedAbove, options_.redAbove);
    options_.compact = options_.compact || (GetWindowLongW(Handle(), GWL_STYLE) & CompactStyles) != 0;
    if (options_.compact) return ChangeStyle(0, WS_TABSTOP);
    ChangeStyle(WS_TABSTOP, WS_CLIPCHILDREN);
    ChangeExtendedStyle(0, WS_EX_CONTROLPARENT);
    const ScopedValue writing(writingText_, true);
    DialogItems(Handle()).CreateEdit(FieldId, FormatDb(value_), ES_RIGHT | ES_AUTOHSCROLL);
    // Window handles have 32 significant bits, on 64-bit Windows too.
    SetWindowLongW(Handle(), static_cast<int>(DbEditWord::Field),
                   static_cast<LONG>(reinterpret_cast<LONG_PTR>(Field().Handle())));
    OnSize();
}

void LDBEdit::OnSize() {
    Field().Move({0, 0, FieldWidth(), Height()});
    InvalidateAll();
}

bool LDBEdit::IsDark() const {
    return options_.dark || GetPropW(Handle(), DarkDbEditProperty) != nullptr;
}

LRESULT LDBEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) RemovePropW(Handle(), DarkDbEditProperty);
    if (message == WM_ENABLE) {
        Field().Enable(wParam != 0);
        InvalidateAll();
    }
    return PaintedControl::WindowProc(message, wParam, lParam);
}

void LDBEdit::OnCommand(int, int notification) {
    if (notification != EN_CHANGE || writingText_) return;
    // The text stays as it is being typed.
    // What was typed is compared as it reads, from its first 259 characters; the value keeps within the range.
    const WideString text = Field().GetText();
    const DbValue typed = ParseDb(std::wstring_view(text).substr(0, LongestReadText));
    if (typed == value_) return;
    value_ = Range().Clamp(typed);
    StoreWord(DbEditWord::Value, value_);
    InvalidateAll();
    NotifyOwner(EN_CHANGE);
}

void LDBEdit::OnSetFocus() {
    InvalidateAll();
    if (options_.compact) return;
    SetFocus(Field());
    // The longest text the control writes, "-127dB", and two characters to spare.
    Field().Send(EM_SETSEL, 0, 8);
}

bool LDBEdit::OnKeyDown(KeyCode key) {
    if (!options_.compact || (key != VK_ADD && key != VK_SUBTRACT)) return false;
    // A step by the keys is not told to the owner.
    SetValue(value_ + (key == VK_ADD ? 1 : -1));
    return true;
}

bool LDBEdit::IsOnThumb(POINT point) const {
    const auto word = [&](DbEditWord at) { return int{static_cast<int16_t>(GetWindowWord(Handle(), int(at)))}; };
    const int left = word(DbEditWord::ThumbLeft);
    return point.x >= left && point.x <= left + ScaleForDpi(ThumbWidth) && point.y >= word(DbEditWord::ThumbTop) &&
           point.y <= word(DbEditWord::ThumbBottom);
}

void LDBEdit::Grab() {
    if (GetCapture() != Handle()) SetCapture(Handle());
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    if (!hand) hand = LoadCursorW(nullptr, IDC_SIZENS);
    // While the mouse is held no WM_SETCURSOR comes, so the cursor is set here too.
    SetControlCursor(hand);
    SetCursor(hand);
    Invalidate(Thumb());
}

void LDBEdit::OnCaptureLost() {
    pressed_ = false;
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    SetControlCursor(arrow);
    SetCursor(arrow);
    Invalidate(Thumb());
}

void LDBEdit::OnLButtonDown(POINT) {
    pressed_ = true;
    Grab();
}

void LDBEdit::OnLButtonUp(POINT point) {
    pressed_ = false;
    DragTo(point.x);
    if (GetCapture() == Handle()) ReleaseCapture();
    Invalidate(Thumb());
}

void LDBEdit::OnMouseMove(POINT point) {
    if (GetCapture() != Handle()) {
        if (IsOnThumb(point)) Grab();
    } else if (!pressed_) {
        if (!IsOnThumb(point)) ReleaseCapture();
    } else {
        DragTo(point.x);
    }
}

void LDBEdit::DragTo(int x) {
    // Measured from the edit box's right edge, which the painted bar starts one pixel after.
    const int width = std::max(Width() - FieldWidth(), 1);
    const DbRange range = Range();
    ChangeByMouse(range.minimum + std::clamp(x - FieldWidth(), 0, width) * range.Span() / width);
}

void LDBEdit::ChangeByMouse(int value) {
    const DbValue before = value_;
    SetValue(value);
    UpdateText();
    if (value_ == before) return;
    if (!Owner()) return NotifyOwner(EN_CHANGE);
    (void)Owner()->Post(WM_COMMAND, MAKEWPARAM(Id(), EN_CHANGE), reinterpret_cast<LPARAM>(Handle()));
}

void LDBEdit::Draw(DeviceContext& dc) {
    FillParentBackground(dc);
    const ItemRect track = Track();
    const BarShades shades = ChooseShades(IsEnabled(), IsDark());
    const auto between = [&](int from, int to) {
        return ItemRect{from, track.y, std::max(to - from, 0), track.height};
    };

    // Green up to the thumb; above the threshold, green up to 0 dB and red from there to the thumb.
    const bool loud = value_ > RedAbove();
    const int thumbX = ValueToX(value_);
    const int safeEnd = loud ? ValueToX(0) : thumbX;
    DrawBarPart(dc, between(track.x, safeEnd), shades.safe, {.left = true, .right = false});
    if (loud) DrawBarPart(dc, between(safeEnd, thumbX), shades.loud, {.left = false, .right = false});
    DrawBarPart(dc, between(thumbX, track.Right()), shades.rest, {.left = false, .right = true});
    DrawThumb(dc);
}

void LDBEdit::DrawThumb(DeviceContext& dc) const {
    const ItemRect outer = Thumb();
    StoreWord(DbEditWord::ThumbLeft, outer.x);
    StoreWord(DbEditWord::ThumbTop, outer.y);
    StoreWord(DbEditWord::ThumbBottom, outer.Bottom() - 1);
    ItemRect thumb = outer;
    const bool dark = IsDark();
    const bool enabled = IsEnabled();
    const COLORREF fill = GetCapture() == Handle() || HasFocus() ? RGB(204, 204, 204) : RGB(230, 230, 230);
    if (dark) {
        DrawBox(dc, thumb, {fill, enabled ? RGB(0, 0, 0) : RGB(230, 230, 230)});
        thumb = thumb.Inset(1, 1);
    }
    // Lit from above: a shadow along the right and bottom edges, and on the left where no frame holds the thumb.
    DrawBox(dc, thumb, {fill, enabled ? RGB(75, 81, 84) : Grey});
    dc.FillRectXYWH(enabled ? Outline : Grey, thumb.x, thumb.y, thumb.width, 1);
    const COLORREF grip = !enabled ? Grey : dark ? RGB(0, 0, 0) : RGB(136, 143, 147);
    for (const int offset : {4, 6}) {
        dc.FillRectXYWH(grip, outer.x + ScaleForDpi(offset), outer.y + 3, 1, outer.height - 6);
    }
}

}  // namespace vesk
