#pragma once

#include <type_traits>

namespace vesk {

/// The number of a dialog item, a painted element or a command. They share one number space, because all three report
/// through WM_COMMAND. Any enumerator converts to it, so callers never cast.
class ItemId {
public:
    constexpr ItemId(int value = 0) : value_(value) {}
    template <typename Enum>
    requires std::is_enum_v<Enum>
    constexpr ItemId(Enum value) : value_(static_cast<int>(value)) {}

    constexpr operator int() const { return value_; }

private:
    int value_;
};

using CommandId = ItemId;

/// For labels and frames that nothing refers to.
inline constexpr ItemId NoItem = -1;

}  // namespace vesk
