#include "vesk/controls/numeric_edit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vesk/core/format.h"
#include "vesk/core/number_text.h"

namespace vesk {
namespace {

constexpr double Negligible = std::numeric_limits<double>::epsilon();

/// The text with the settings' signs, and a comma, as the number parser reads them.
WideString PlainNumberText(const NativeWindow& edit, const NumericEditSettings& settings) {
    WideString text = edit.GetText();
    if (!settings.minusSign.empty() && text.starts_with(settings.minusSign))
        text.replace(0, settings.minusSign.size(), L"-");
    if (!settings.decimalPoint.empty()) text = ReplaceAll(text, settings.decimalPoint, L".");
    return ReplaceAll(text, L",", L".");
}

}  // namespace

void NumericEdit::Create(Window& dialog, ItemId spinId, double value) {
    dialog.CreateEdit(spinId + 1);
    dialog.CreateChildControl(spinId, UPDOWN_CLASSW, {}, WS_VISIBLE | UDS_ARROWKEYS | UDS_HOTTRACK);
    Attach(dialog, spinId);
    SetValue(value);
}

void NumericEdit::Attach(Window& dialog, ItemId spinId) {
    spin_ = dialog.Spin(spinId);
    edit_ = dialog.Item(spinId + 1);
    if (!(spin_.Style() & UDS_AUTOBUDDY)) spin_.Send(UDM_SETBUDDY, edit_.Handle());
    spin_.Send(UDM_SETRANGE32, 1, -1);  // Inverted, as the control starts out: up is a negative delta.
    edit_.ChangeStyle(ES_NUMBER, 0);

    handlers_.Clear();
    handlers_ += dialog.OnNotify<NMUPDOWN>(spinId, UDN_DELTAPOS, [this, &dialog](NMUPDOWN& change) {
        Spin(change.iDelta);
        return dialog.Reply(TRUE);  // The arrows keep no position of their own.
    });
    handlers_ += dialog.OnControl(spinId + 1, EN_CHANGE, [this] {
        if (onChange) onChange();
    });
    // The dialog asks the field about Enter as the key goes down, and the field hears it come up: each tells the
    // listener.
    enterKey_.Attach(edit_, [this](const SubclassMessage& message) {
        const bool enter = (message.id == WM_GETDLGCODE || message.id == WM_KEYUP) && message.wParam == VK_RETURN;
        if (enter && onEnter) onEnter();
        return message.Forward();
    });
}

double NumericEdit::GetValue() const {
    if (!edit_.Exists()) return settings.minimum;
    // A text that is no number, an empty one too, reads as 0.
    return std::max(settings.minimum, std::min(ParseDouble(PlainNumberText(edit_, settings)), settings.maximum));
}

void NumericEdit::SetValue(double value) {
    edit_.SetText(Format(value));
}

WideString NumericEdit::Format(double value) const {
    const bool showsAsZero = std::abs(value) <= Negligible;
    WideString text = vesk::Format(vesk::Format(L"%%.%df", settings.decimals), showsAsZero ? 0.0 : value);
    if (text.starts_with(L'-')) text.replace(0, 1, settings.minusSign);
    return ReplaceAll(text, L".", settings.decimalPoint);
}

bool NumericEdit::IsValidText() const {
    return IsDecimalText(PlainNumberText(edit_, settings));
}

void NumericEdit::Spin(int delta) {
    if (delta == 0) return;
    // An empty field counts from zero; any other from the clamped value it gives.
    const bool empty = PlainNumberText(edit_, settings).empty();
    const double old = empty ? 0 : GetValue();
    const double value = std::max(settings.minimum, std::min(old - delta * settings.step, settings.maximum));
    if (std::abs(value - old) <= Negligible) return;
    SetValue(value);
    if (onChange) onChange();
}

}  // namespace vesk
