#pragma once

#include <functional>
#include <string_view>

#include "vesk/window/subclass.h"
#include "vesk/window/window.h"

namespace vesk {

struct NumericEditSettings {
    int decimals = 3;
    double minimum = 0.002;
    double maximum = 3600;
    double step = 0.1;
    /// What the field shows for these two; a typed comma is read as a decimal point as well.
    std::wstring_view decimalPoint = L".";
    std::wstring_view minusSign = L"-";
};

/// A decimal number in an edit box with arrows. It shows the settings' decimal point, and reads that or a comma.
class NumericEdit {
public:
    explicit NumericEdit(NumericEditSettings initial = {}) : settings(initial) {}

    /// Creates the arrows with this id and the edit box with the next; LayoutBox::AddUpDown places the pair.
    void Create(Window& dialog, ItemId spinId, double value);
    /// Takes over such a pair that exists already.
    void Attach(Window& dialog, ItemId spinId);

    /// Clamped to the range; the minimum when there is no edit box.
    double GetValue() const;
    /// The field reports the new text through onChange, as it does any other.
    void SetValue(double value);
    WideString Format(double value) const;
    /// An optional minus sign, then only digits and at most one decimal point.
    bool IsValidText() const;
    void Enable(bool enable) const { spin_.EnablePair(enable); }

    NumericEditSettings settings;
    /// The text changed, by typing, by the arrows or by SetValue; the arrows report their step once more.
    std::function<void()> onChange;
    /// Enter in the field: once as the key goes down and once as it comes up.
    std::function<void()> onEnter;

private:
    void Spin(int delta);

    UpDown spin_{nullptr};
    NativeWindow edit_;
    ScopedHandlers handlers_;
    ScopedSubclass enterKey_;
};

}  // namespace vesk
