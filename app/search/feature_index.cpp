/*
 * Turns the menu table and the toolbar into flat lists of findable commands and searches those
 * lists word by word. Both builders yield the same kind of entry, so their lists can be joined
 * before SearchCommands runs. RememberSearch then stores the outcome in the user's settings.
 */
#include "app/search/feature_index.h"

#include <algorithm>
#include <cstdlib>

namespace varnelo {
namespace {

/// Longer words of a query are cut to this many characters.
constexpr size_t MaxWordLength = 259;

}  // namespace

FeatureList BuildMenuIndex(std::span<const MenuRecord> table) {
    FeatureList index;
    StringList path = {L"Menu"};
    // The table is flat: a submenu record with text opens a level, and one without text closes it.
    // Items after "Bestand" and "Exporteer" thus get the path "Menu - Bestand - Exporteer" until a
    // closing record shortens it.
    for (const MenuRecord& record : table) {
        if (record.id != MenuRecord::SubmenuId) {
            // A negative id other than that of a submenu stands for its absolute value.
            if (record.text && record.id != 0) {
                // An id of -120 yields command 120.
                index.push_back({static_cast<Command>(std::abs(int{record.id})),
                                 StripMenuAmpersands(record.text).substr(0, MaxShortTextLength),
                                 Join(path, L" - ").substr(0, MaxShortTextLength)});
            }
        } else if (record.text) {
            path.push_back(StripMenuAmpersands(record.text));
        } else if (path.size() > 1) {
            path.pop_back();
        }
    }
    return index;
}

FeatureList BuildToolbarIndex(const ToolbarModel& toolbar) {
    FeatureList index;
    const std::vector<ToolbarTab>& tabs = toolbar.Tabs();
    for (const ToolbarSearchEntry& entry : toolbar.SearchEntries()) {
        // The toolbar lists its separators and dividers too; a search offers only what can be chosen.
        if (entry.label.empty()) continue;
        const auto tab = std::ranges::find_if(tabs, [&](const ToolbarTab& candidate) {
            // A button counts only if its category ends in the label of a visible tab that has
            // buttons.
            return !candidate.hidden && !candidate.buttons.empty() && entry.category.ends_with(candidate.label);
        });
        if (tab == tabs.end()) continue;
        index.push_back(
            {static_cast<Command>(entry.command), entry.label, entry.category, static_cast<int>(tab - tabs.begin())});
    }
    return index;
}

FeatureList SearchCommands(const FeatureList& index, std::wstring_view query, int limit) {
    WideString spaced(query);
    // Tabs and line breaks, as in pasted text, separate words like blanks.
    std::ranges::replace_if(
        spaced, [](wchar_t unit) { return unit < L' '; }, L' ');
    const auto same = [](const FeatureEntry& a, const FeatureEntry& b) {
        return a.command == b.command && EqualsNoCase(a.label, b.label) && a.path == b.path;
    };
    FeatureList results;
    // A limit of 0 is full at once and gives an empty result.
    const auto full = [&] { return limit != NoSearchLimit && std::ssize(results) >= limit; };
    for (const WideString& whole : Split(spaced, L' ')) {
        if (whole.empty()) continue;
        const std::wstring_view word = std::wstring_view(whole).substr(0, MaxWordLength);
        for (const FeatureEntry& entry : index) {
            if (full()) return results;
            const bool matches = ContainsNoCase(entry.label, word) || ContainsNoCase(entry.path, word);
            // An entry that matches two words is listed once, at its place under the first. The
            // tab number plays no part in the comparison.
            if (matches && std::ranges::none_of(results, [&](const FeatureEntry& r) { return same(r, entry); })) {
                results.push_back(entry);
            }
        }
    }
    return results;
}

void RememberSearch(std::wstring_view query, bool found) {
    constexpr UserSetting<WideString> FailedSearches{L"Logs", {}, setting::LastSearch.section};
    if (query.empty()) return;
    // A search without result clears the remembered one, so it is not offered again.
    setting::LastSearch.Write(found ? WideString(Trim(query)) : WideString());
    if (found) return;
    // Logged as typed: the statistics count what users tried, blanks and all.
    const WideString earlier = FailedSearches.Read();
    // After "noot" and "maat" have failed, the log holds " SearchItems:noot_maat".
    FailedSearches.Write((earlier.empty() ? L" SearchItems:" : earlier + L"_") + WideString(query));
}

}  // namespace varnelo
