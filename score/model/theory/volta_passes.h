#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"

namespace varnelo {

/// The passes of a repeat on which an ending is played.
struct VoltaPasses {
    static constexpr int MaxPass = 31;

    /// As stored: 0 is no pass, a positive number that one pass, and a negative one a set with bit n - 1 for pass n.
    int32_t value = 0;

    bool IsSet() const { return value < 0; }
    bool IsEmpty() const { return HighestPass() == 0; }
    bool Contains(int pass) const;
    /// 0 when there is none.
    int HighestPass() const;
    /// Makes the value a set. Passes outside 1 to 31 are ignored.
    void SetPass(int pass, bool played);

    bool operator==(const VoltaPasses&) const = default;
};

/// Reads a list such as "1, 3-5, 8". The empty text and "0" give no pass; anything else that is not a list fails.
std::optional<VoltaPasses> ParsePassList(std::wstring_view text);
/// "1-3, 5", or "1.-3. 5." with dots.
WideString FormatPassList(VoltaPasses passes, bool withDots);

}  // namespace varnelo
