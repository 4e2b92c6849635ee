#pragma once

#include <span>
#include <vector>

#include "editor/vocabulary/command.h"
#include "vesk/controls/toolbar_model.h"
#include "vesk/core/user_setting.h"
#include "vesk/window/menu.h"

namespace varnelo {

namespace setting {
/// The last query, if it found anything.
inline constexpr UserSetting<WideString> LastSearch{L"LastSearch", {}, L"Search"};
}  // namespace setting

/// A menu item or toolbar button that a search can find.
struct FeatureEntry {
    static constexpr int InMenu = 0;

    Command command;
    WideString label;
    /// "Menu - Bestand - Exporteer"
    WideString path;
    int toolbarTab = InMenu;

    bool operator==(const FeatureEntry&) const = default;
};

using FeatureList = std::vector<FeatureEntry>;

FeatureList BuildMenuIndex(std::span<const MenuRecord> table);
FeatureList BuildToolbarIndex(const ToolbarModel& toolbar);

inline constexpr int NoSearchLimit = -1;

/// The entries whose label or path holds any word of the query, those of the first word first; no more than `limit`.
FeatureList SearchCommands(const FeatureList& index, std::wstring_view query, int limit = NoSearchLimit);

/// Notes a query that the user gave, for repeating it or, when it found nothing, for the usage figures. An empty query
/// leaves both as they were.
void RememberSearch(std::wstring_view query, bool found);

}  // namespace varnelo
