#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "vesk/core/settings.h"
#include "vesk/core/strings.h"
#include "vesk/gen/command_use_table.h"

namespace vesk {

/// Answers an index below the count it is given: a random one for the reports, a fixed one for the tests.
using IndexDraw = std::function<size_t(size_t count)>;
/// A fresh random draw for each call.
IndexDraw RandomIndexDraw();

struct SettingSample {
    WideString name;
    /// The value as a decimal number; 0 for one that is text.
    int64_t value = 0;
};

/// One named value of the key, drawn up to five times while the draw lands on an excluded name; the fifth draw stands
/// whatever it names. Nothing when the key has no named value.
std::optional<SettingSample> PickRandomSettingValue(const SettingsKey& key, std::span<const std::wstring_view> excluded,
                                                    const IndexDraw& draw);

/// A glimpse of how the program is used, as query fields that each begin with "&": one of the commands with its use
/// count (only those before the first empty record are drawn from), one usage counter, one recorded choice, the days
/// of use and the keys used. Names and texts are percent-encoded.
WideString BuildUsageSummary(std::span<const CommandUseTable::Record> commands, const IndexDraw& draw);

}  // namespace vesk
