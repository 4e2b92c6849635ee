#include "vesk/controls/slider_number_box.h"

#include <algorithm>

#include "vesk/core/format.h"
#include "vesk/core/number_text.h"
#include "vesk/core/scope.h"
#include "vesk/core/system_info.h"
#include "vesk/window/dialog_background.h"
#include "vesk/window/tooltips.h"

namespace vesk {
namespace {

enum Control { SliderId = 7001, SpinId = 7002, EditId = 7003 };

constexpr int SliderSteps = 100;

}  // namespace

bool SliderNumberBox::CreateInPlaceOf(const DialogItems& parent, ItemId id) {
    id_ = id;
    if (!Create(parent)) return false;
    if (const NativeWindow placeholder = parent.Item(id); placeholder.Exists()) {
        const ItemRect rect = placeholder.RectInParent();
        SetWindowPos(Handle(), placeholder, rect.x, rect.y, rect.width, rect.height, SWP_NOACTIVATE);
        DestroyWindow(placeholder);
    }
    SetWindowLongPtrW(Handle(), GWLP_ID, id);
    Show(true);
    return true;
}

void SliderNumberBox::OnInit() {
    constexpr int ClicksAcrossRange = 32;
    // The box is part of its parent's surface.
    AttachThemedBackground(*this, DialogBackground::Painter()).SetParentColor();
    const UpDown arrows = CreateUpDown(SpinId, minimum_, maximum_, minimum_);
    arrows.ChangeStyle(0, UDS_ALIGNRIGHT);
    // Wine speeds the arrows up by itself, from steps of one.
    const int step = IsRunningUnderWine() ? 1 : std::max((maximum_ - minimum_) / ClicksAcrossRange, 1);
    arrows.Setup(minimum_, maximum_, step);
    Item(EditId).ChangeStyle(ES_NUMBER, 0);
    const Trackbar slider = CreateTrackbar(SliderId, TBS_AUTOTICKS);
    slider.SetRange(0, SliderSteps);
    slider.Send(TBM_SETTICFREQ, SliderSteps / 2);

    OnControl(EditId, EN_CHANGE, [this] { OnTextChanged(); });
    // The field shows the arrows' own number again: a refused text gives way to the last number they took.
    OnControl(EditId, EN_KILLFOCUS, [this] { ShowValue(Value()); });
    OnScroll(SliderId, [this] {
        // Truncated towards zero, also where the range starts below it.
        const int64_t scaled =
            int64_t{maximum_ - minimum_} * Slider(SliderId).GetPos() + int64_t{minimum_} * SliderSteps;
        ShowValue(static_cast<int>(scaled / SliderSteps));
        SendCommandToParent(id_);
    });
}

void SliderNumberBox::LayoutAt(const ItemRect& area) {
    // In dialog units.
    constexpr int FieldWidth = 44;
    constexpr int FieldHeight = 12;
    constexpr int ArrowsWidth = 14;
    const int height = DluToPixelsY(FieldHeight);
    const ItemRect field{area.x, area.y + (area.height - height) / 2, DluToPixelsX(FieldWidth), height};
    const ItemRect arrows{field.Right(), field.y, DluToPixelsX(ArrowsWidth), height};
    SetDlgItemPos(EditId, field);
    SetDlgItemPos(SpinId, arrows);
    SetDlgItemPos(SliderId, {arrows.Right(), area.y + 1, area.Right() - arrows.Right(), area.height - 1});
}

int SliderNumberBox::Value() const {
    // The arrows read their field, and keep their last number while its text is no number within the range.
    return std::clamp(Spin(SpinId).GetPos(), minimum_, maximum_);
}

bool SliderNumberBox::MayStand(std::wstring_view text) const {
    const std::wstring_view digits = text.substr(minimum_ < 0 && text.starts_with(L'-') ? 1 : 0);
    const bool isNumber = minimum_ < 0 ? digits.find_first_not_of(L"0123456789") == digits.npos : IsAllDigits(text);
    const int value = ParseInt(text);
    return isNumber && value >= minimum_ && value <= maximum_;
}

bool SliderNumberBox::IsValid() const {
    const WideString text = GetDlgItemString(EditId);
    return MayStand(text) && text.find_first_of(L"0123456789") != WideString::npos;
}

void SliderNumberBox::SetValue(int value) {
    ShowValue(std::clamp(value, minimum_, maximum_));
    MoveSliderTo(Value());
    SendCommandToParent(id_);
}

void SliderNumberBox::ShowValue(int value) {
    const ScopedValue writing(writing_, true);
    Spin(SpinId).SetPos(value);
    SetDlgItemString(EditId, std::to_wstring(value));
}

void SliderNumberBox::MoveSliderTo(int value) {
    Slider(SliderId).SetPos(MulDiv(value - minimum_, SliderSteps, std::max(maximum_ - minimum_, 1)));
}

void SliderNumberBox::OnTextChanged() {
    if (writing_) return;
    if (MayStand(GetDlgItemString(EditId))) {
        GetBalloon().Hide();
    } else {
        // The user is sent back to the number, with nothing selected that the next key would replace.
        const EditBox edit(Item(EditId));
        SetFocus(edit);
        GetBalloon().Show(edit, {Format(L"Voer waarden in van %d tot %d.", minimum_, maximum_),
                                 L"Ongeldige Waarde Ingevoerd", TTI_WARNING});
        edit.Send(EM_SETSEL, -1, 0);
        edit.Send(EM_SCROLLCARET);
    }
    MoveSliderTo(Value());
    SendCommandToParent(id_);
}

}  // namespace vesk
