#pragma once

#include <type_traits>

/// Gives a scoped enumeration the operators |, &, ^, ~, |= and &=, and HasFlag. Use it in the enumeration's namespace.
#define VESK_FLAGS(Enum)                                                                \
    constexpr Enum operator|(Enum a, Enum b) {                                          \
        return Enum(std::underlying_type_t<Enum>(a) | std::underlying_type_t<Enum>(b)); \
    }                                                                                   \
    constexpr Enum operator&(Enum a, Enum b) {                                          \
        return Enum(std::underlying_type_t<Enum>(a) & std::underlying_type_t<Enum>(b)); \
    }                                                                                   \
    constexpr Enum operator^(Enum a, Enum b) {                                          \
        return Enum(std::underlying_type_t<Enum>(a) ^ std::underlying_type_t<Enum>(b)); \
    }                                                                                   \
    constexpr Enum operator~(Enum a) {                                                  \
        return Enum(~std::underlying_type_t<Enum>(a));                                  \
    }                                                                                   \
    constexpr Enum& operator|=(Enum& a, Enum b) {                                       \
        return a = a | b;                                                               \
    }                                                                                   \
    constexpr Enum& operator&=(Enum& a, Enum b) {                                       \
        return a = a & b;                                                               \
    }                                                                                   \
    constexpr bool HasFlag(Enum flags, Enum flag) {                                     \
        return (flags & flag) != Enum{};                                                \
    }                                                                                   \
    static_assert(std::is_enum_v<Enum>)
