#include <algorithm>

#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/install/sibling_programs.h"
#include "vesk/install/suite_launcher.h"

namespace vesk {
namespace {

SettingsKey Usage() {
    return SettingsKey::User(L"SuiteUsage");
}

SettingsKey Links() {
    return Usage().Child(L"Links");
}

void CountUp(std::wstring_view name) {
    const SettingsKey usage = Usage();
    usage.WriteInt(name, usage.ReadInt(name) + 1);
}

// Programs that are missing go first; then higher weights; programs without one by name. Equal ones keep their order.
bool GoesBefore(const SuiteTile& tile, const SuiteTile& other) {
    if (tile.installed != other.installed) {
        return !tile.installed;
    }
    const int32_t weight = tile.product->weight;
    const int32_t otherWeight = other.product->weight;
    if (weight != 0 || otherWeight != 0) {
        return weight != 0 && (otherWeight == 0 || weight > otherWeight);
    }
    return CompareNoCase(tile.product->displayName, other.product->displayName) < 0;
}

}  // namespace

StringList SuiteCategories(const SuiteCatalogue& catalogue) {
    StringList categories;
    for (const SuiteTask& task : catalogue.tasks) {
        if (std::ranges::none_of(categories,
                                 [&](const WideString& name) { return EqualsNoCase(name, task.category); })) {
            categories.emplace_back(task.category);
        }
    }
    return categories;
}

std::vector<SuiteTile> BuildSuiteTiles(const SuiteCatalogue& catalogue, std::wstring_view category, bool includeSelf) {
    std::vector<SuiteTile> tiles;
    for (const SuiteTask& task : catalogue.tasks) {
        if (!EqualsNoCase(task.category, category)) {
            continue;
        }
        const SuiteProduct* product = catalogue.FindProduct(task.key);
        if (!product || (!includeSelf && EqualsNoCase(product->key, OwnSuiteKey))) {
            continue;
        }
        auto tile = std::ranges::find(tiles, product, &SuiteTile::product);
        if (tile == tiles.end()) {
            SuiteTile added{product, IsSuiteProgramInstalled(product->key, product->webPath.starts_with(L'+'))};
            const auto place =
                std::ranges::find_if(tiles, [&](const SuiteTile& other) { return GoesBefore(added, other); });
            tile = tiles.insert(place, std::move(added));
        }
        tile->tasks.push_back(&task);
    }
    return tiles;
}

std::vector<const SuiteTask*> PickRecommendedTasks(const SuiteCatalogue& catalogue, std::wstring_view category,
                                                   const std::function<size_t(size_t)>& draw) {
    std::vector<const SuiteTask*> rows;
    for (const SuiteTask& task : catalogue.tasks) {
        if (EqualsNoCase(task.category, category)) {
            rows.push_back(&task);
        }
    }
    // Rows are drawn among all of the tab's; one of the program itself or of an unknown program shows nothing.
    std::vector<bool> taken(rows.size());
    std::vector<const SuiteTask*> picked;
    for (size_t drawn = 0; drawn < std::min<size_t>(rows.size(), 3);) {
        const size_t index = draw(rows.size()) % rows.size();
        if (taken[index]) {
            continue;
        }
        taken[index] = true;
        ++drawn;
        const SuiteProduct* product = catalogue.FindProduct(rows[index]->key);
        if (product && !EqualsNoCase(product->key, OwnSuiteKey)) {
            picked.push_back(rows[index]);
        }
    }
    return picked;
}

void RecordSuiteLinkUse(std::wstring_view key, std::wstring_view tab, std::wstring_view task, bool installed) {
    CountUp(installed ? L"ar" : L"ai");
    const SettingsKey links = Links();
    for (const WideString& name : links.SubkeyNames()) {
        const SettingsKey link = links.Child(name);
        if (link.ReadString(L"lk") == key && link.ReadString(L"lt") == tab && link.ReadString(L"lf") == task) {
            link.WriteInt(L"lc", link.ReadInt(L"lc") + 1);
            return;
        }
    }
    int number = 1;
    while (links.Child(Format(L"%d", number)).Exists()) {
        ++number;
    }
    const SettingsKey link = links.Child(Format(L"%d", number));
    link.WriteString(L"lk", key);
    link.WriteString(L"lt", tab);
    link.WriteString(L"lf", task);
    link.WriteString(L"lc", L"1");
}

void DeleteSuiteUsage() {
    Usage().DeleteTree();
}

WideString BuildSuiteUsageQuery(const std::function<size_t(size_t)>& draw) {
    WideString query;
    const SettingsKey links = Links();
    const StringList names = links.SubkeyNames();
    if (!names.empty()) {
        const SettingsKey link = links.Child(names[draw(names.size()) % names.size()]);
        const WideString tab = link.ReadString(L"lt").substr(0, 2);
        WideString task = link.ReadString(L"lf");
        std::erase(task, L' ');
        task.resize(std::min<size_t>(task.size(), 12));
        query += Format(L"lk=%s&lt=%U&lf=%U&lc=%d&", link.ReadString(L"lk"), tab, task, link.ReadInt(L"lc"));
    }
    const SettingsKey usage = Usage();
    query += Format(L"dt=%U&oi=%d&oe=%d&os=%d&ai=%d&ar=%d", L"Audio", usage.ReadInt(L"oi"), usage.ReadInt(L"oe"),
                    usage.ReadInt(L"os"), usage.ReadInt(L"ai"), usage.ReadInt(L"ar"));
    return query;
}

}  // namespace vesk
