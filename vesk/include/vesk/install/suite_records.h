#pragma once

#include "vesk/core/strings.h"

namespace vesk {

// The records from which the shell menu of the maker's programs is built on systems that take such menus only from a
// packaged extension: each program of the maker lists itself and its entries, and offers programs that are missing.

/// True where the shell reads these records: Windows 11, not under Wine.
bool UsesSuiteShellMenu();

/// This program's record: its executable and when it was built.
void RegisterSuiteProgram(const WideString& executable, int64_t builtSeconds);
void DeleteSuiteProgramRecord();
/// One entry of this program for files of an extension; the leading "." and "-" are dropped.
bool WriteSuiteExtensionEntry(std::wstring_view extension, std::wstring_view text, const WideString& executable,
                              std::wstring_view option, int64_t nowSeconds);
/// Deletes the first entry of the extension that shows this text.
void RemoveSuiteExtensionEntryByText(std::wstring_view extension, std::wstring_view text);
/// Offers every program of the maker that is not installed for its extensions; none while no server can fetch them.
void WriteSuiteOffers();
void RemoveSuiteOffers();
/// At uninstallation: this program's record, and the offers when no other program of the maker is left.
void UnregisterSuiteRecords();

}  // namespace vesk
