#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "vesk/core/strings.h"
#include "vesk/install/suite_catalogue.h"

namespace vesk {

/// One program in the launcher's list, with the tasks of the tab that it does.
struct SuiteTile {
    const SuiteProduct* product = nullptr;
    /// As it was when the list was built; it keeps the tile's place until the tab changes.
    bool installed = false;
    std::vector<const SuiteTask*> tasks;
};

/// The tabs, in the order of their first task.
StringList SuiteCategories(const SuiteCatalogue& catalogue);
/// The programs of a tab: those not installed first, then by weight, then those without one by name.
std::vector<SuiteTile> BuildSuiteTiles(const SuiteCatalogue& catalogue, std::wstring_view category, bool includeSelf);
/// At most three distinct tasks of the tab, drawn at random by `draw`, which answers an index below its argument.
/// The program's own task is never among them.
std::vector<const SuiteTask*> PickRecommendedTasks(const SuiteCatalogue& catalogue, std::wstring_view category,
                                                   const std::function<size_t(size_t)>& draw);

/// Counts one use of a program from the launcher.
void RecordSuiteLinkUse(std::wstring_view key, std::wstring_view tab, std::wstring_view task, bool installed);
/// Forgets the launcher's counts, as a new installation does.
void DeleteSuiteUsage();
/// The launcher's counts as the query of an address, for the report that an uninstallation sends.
WideString BuildSuiteUsageQuery(const std::function<size_t(size_t)>& draw);

/// The modal launcher. Without an owner it lists the program itself too, and counts as opened from outside.
void ShowSuiteDialog(HWND owner, const WideString& initialTab = {});
/// Runs a program of the catalogue, installing it first when it is missing.
void RunSuiteProgram(HWND owner, const SuiteProduct& product, std::wstring_view tab, std::wstring_view task);

}  // namespace vesk
