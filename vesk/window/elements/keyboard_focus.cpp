#include "vesk/window/elements/keyboard_focus.h"

#include <algorithm>

namespace vesk {
namespace {

/// The element itself when it is a target, or else the first target inside it, in the given direction.
PaintedElement* FirstTargetWithin(PaintedElement& element, bool forward) {
    if (element.IsFocusTarget()) return &element;
    const auto* const container = dynamic_cast<const ElementContainer*>(&element);
    if (!container || !element.IsVisible()) return nullptr;
    const auto& children = container->Children();
    const auto search = [forward](auto first, auto last) -> PaintedElement* {
        for (; first != last; ++first) {
            if (PaintedElement* const found = FirstTargetWithin(**first, forward)) return found;
        }
        return nullptr;
    };
    return forward ? search(children.begin(), children.end()) : search(children.rbegin(), children.rend());
}

PaintedElement* AdjacentTarget(PaintedElement& from, bool forward, bool arrowMode) {
    PaintedElement* current = &from;
    while (ElementContainer* const parent = current->Parent()) {
        const auto& children = parent->Children();
        const auto self = std::ranges::find(children, current, &std::shared_ptr<PaintedElement>::get);
        if (forward) {
            for (auto sibling = self == children.end() ? self : self + 1; sibling != children.end(); ++sibling) {
                if (PaintedElement* const found = FirstTargetWithin(**sibling, true)) return found;
            }
        } else {
            for (auto sibling = std::make_reverse_iterator(self); sibling != children.rend(); ++sibling) {
                if (PaintedElement* const found = FirstTargetWithin(**sibling, false)) return found;
            }
        }
        current = parent;
    }
    return arrowMode ? nullptr : FirstTargetWithin(*current, forward);
}

}  // namespace

PaintedElement* NextFocusTarget(PaintedElement& from, bool arrowMode) {
    return AdjacentTarget(from, true, arrowMode);
}

PaintedElement* PreviousFocusTarget(PaintedElement& from, bool arrowMode) {
    return AdjacentTarget(from, false, arrowMode);
}

bool MoveKeyboardFocus(PaintedElementHost& host, bool forward, bool arrowMode) {
    const auto focused = host.FocusedElement();
    PaintedElement* target = focused ? AdjacentTarget(*focused, forward, arrowMode) : FirstTargetWithin(host, forward);
    // Tab takes every target; the arrow keys pass over those that do not want them. A full circle finds nothing.
    while (target && arrowMode && !target->TakesArrowFocus() && target != focused.get()) {
        target = AdjacentTarget(*target, forward, arrowMode);
    }
    if (target && target != focused.get()) {
        if (target->DrawsFocusCues()) host.SetFocusCues(true);
        host.SetFocusedElement(target);
        target->OnKeyboardFocus();
        return true;
    }
    if (!host.ShowsFocusCues() && focused && focused->DrawsFocusCues()) {
        host.SetFocusCues(true);
        focused->Invalidate();
    }
    return false;
}

bool FocusFirstTarget(ElementContainer& container) {
    PaintedElement* const target = FirstTargetWithin(container, true);
    if (target) target->SetFocus();
    return target != nullptr;
}

}  // namespace vesk
