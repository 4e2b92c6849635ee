/*
 * Reads a distance from an edit field and words the reason when it lies outside its limits; an
 * absent distance is refused as too small.
 */
#include "editor/dialogs/setup/distance_rules.h"

#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/geometry.h"
#include "vesk/core/number_text.h"

namespace varnelo {

std::optional<float> ReadDistance(const NumericEdit& field, const NativeWindow& edit, float original) {
    // A stored 21.004 shows as 21.00. Giving back the original keeps that rounding from counting
    // as a change.
    if (edit.GetText() == field.Format(original)) return original;
    if (!field.IsValidText()) return std::nullopt;
    return static_cast<float>(ParseDouble(ReplaceAll(edit.GetText(), L",", L".")));
}

WideString DescribeBadDistance(std::optional<float> distance, float minimum, float maximum) {
    if (IsFeatureOn(Feature::Disableminspace)) minimum = 0;
    // Limits are often products of floats, so a value that misses one by a mere rounding error
    // passes.
    if (!distance || (*distance < minimum && !NearlyEqual(*distance, minimum))) {
        return LimitText(L"Kan niet kleiner zijn dan", minimum);
    }
    if (*distance > maximum && !NearlyEqual(*distance, maximum)) return LimitText(L"Kan niet groter zijn dan", maximum);
    return {};
}

WideString LimitText(std::wstring_view text, float millimetres) {
    return Format(L"%s %0.2fmm", text, millimetres);
}

}  // namespace varnelo
