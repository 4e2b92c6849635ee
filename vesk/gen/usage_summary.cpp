#include "vesk/gen/usage_summary.h"

#include <algorithm>
#include <random>

#include "vesk/core/format.h"
#include "vesk/core/number_text.h"

namespace vesk {
namespace {

constexpr int SettingDraws = 5;
constexpr int MaxReportedCount = 255;

/// "&usage=" with the command in four hexadecimal digits and its count, at most 255, in two.
WideString CommandUsageSample(std::span<const CommandUseTable::Record> records, const IndexDraw& draw) {
    const auto firstEmpty = std::ranges::find_if(
        records, [](const CommandUseTable::Record& record) { return record.command == 0 || record.count <= 0; });
    const size_t used = static_cast<size_t>(firstEmpty - records.begin());
    if (used == 0) return {};
    const CommandUseTable::Record& record = records[draw(used) % used];
    return Format(L"&usage=%04X%02X", record.command, std::min(record.count, MaxReportedCount));
}

/// "&KEY=NAME%28VALUE%29": a sample of the section, its parentheses encoded.
WideString SettingSampleField(std::wstring_view field, std::wstring_view section,
                              std::span<const std::wstring_view> excluded, const IndexDraw& draw) {
    const std::optional<SettingSample> sample = PickRandomSettingValue(SettingsKey::User(section), excluded, draw);
    return sample ? Format(L"&%s=%U%%28%d%%29", field, sample->name, sample->value) : WideString();
}

}  // namespace

IndexDraw RandomIndexDraw() {
    return [](size_t count) {
        static thread_local std::mt19937 generator{std::random_device{}()};
        return count == 0 ? 0 : std::uniform_int_distribution<size_t>(0, count - 1)(generator);
    };
}

std::optional<SettingSample> PickRandomSettingValue(const SettingsKey& key, std::span<const std::wstring_view> excluded,
                                                    const IndexDraw& draw) {
    StringList names = key.ValueNames();
    // The key's unnamed default value is no sample.
    std::erase(names, WideString());
    if (names.empty()) return std::nullopt;
    const WideString* name = nullptr;
    for (int attempt = 0; attempt < SettingDraws; ++attempt) {
        name = &names[draw(names.size()) % names.size()];
        if (std::ranges::find(excluded, std::wstring_view(*name)) == excluded.end()) break;
    }
    return SettingSample{*name, TryParseInt64(key.ReadString(*name)).value_or(0)};
}

WideString BuildUsageSummary(std::span<const CommandUseTable::Record> commands, const IndexDraw& draw) {
    constexpr std::wstring_view NotSampled[] = {L"LastFailed", L"LastFailedReason"};
    WideString summary = CommandUsageSample(commands, draw);
    summary += SettingSampleField(L"usagestats", sections::UsageStats, NotSampled, draw);
    summary += SettingSampleField(L"usechoice", sections::UsageStatsChoice, {}, draw);
    const SettingsKey settings = SettingsKey::User(sections::Settings);
    if (const int days = settings.ReadInt(L"DaysUsedProgram"); days > 0)
        AppendFormat(summary, L"&daysusedprogram=%d", days);
    if (const WideString keys = settings.ReadString(L"UsedKeys"); !keys.empty())
        AppendFormat(summary, L"&usedkeys=%U", keys);
    return summary;
}

}  // namespace vesk
