#pragma once

#include "score/model/namespace.h"
#include "vesk/core/user_setting.h"

namespace varnelo::setting {

inline constexpr UserSetting<bool> PlayRepeats{L"PlayRepetition", true};
/// A note sounds when it is entered or changed.
inline constexpr UserSetting<bool> PlayPlacedNotes{L"PlayPitch", true};
/// How many more times the user is told that repeats are not being played.
inline constexpr UserSetting<int> RepeatsHintsLeft{L"RepetitionNotifyCount", 5};

}  // namespace varnelo::setting
