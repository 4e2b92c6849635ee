#pragma once

#include <type_traits>

#include "vesk/core/settings.h"

namespace vesk {

/// The name, type and default of one of the user's settings, for all who read or write it. `Value` is bool, an integer
/// or WideString.
template <class Value>
struct UserSetting {
    static constexpr bool IsText = std::is_same_v<Value, WideString>;

    const wchar_t* name;
    std::conditional_t<IsText, std::wstring_view, Value> fallback = {};
    const wchar_t* section = sections::Settings;

    Value Read() const {
        if constexpr (IsText) {
            return ReadSettingString(section, name, fallback);
        } else if constexpr (std::is_same_v<Value, bool>) {
            return ReadSettingBool(section, name, fallback);
        } else {
            return static_cast<Value>(ReadSettingInt(section, name, static_cast<int>(fallback)));
        }
    }

    bool Write(const Value& value) const {
        if constexpr (IsText) {
            return WriteSettingString(section, name, value);
        } else if constexpr (std::is_same_v<Value, bool>) {
            return WriteSettingBool(section, name, value);
        } else {
            return WriteSettingInt(section, name, value);
        }
    }

    /// A value that the user never changed goes on following the default.
    bool WriteIfChanged(const Value& value) const { return value == Read() || Write(value); }
};

}  // namespace vesk
