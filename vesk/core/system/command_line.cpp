#include "vesk/core/command_line.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include "vesk/core/unique_handle.h"

namespace vesk {
namespace {

StringList SplitProcessCommandLine() {
    int count = 0;
    const UniqueHandle<wchar_t**, LocalFree> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    return arguments ? StringList(arguments.get(), arguments.get() + count) : StringList();
}

/// The option and all after it; empty when it is absent.
std::span<const WideString> FromOption(std::wstring_view option) {
    const StringList& arguments = CommandLineArguments();
    const auto first = arguments.begin() + (arguments.empty() ? 0 : 1);
    return {std::find(first, arguments.end(), option), arguments.end()};
}

}  // namespace

const StringList& CommandLineArguments() {
    static const StringList real = SplitProcessCommandLine();
    const CommandLine* pretended = ScopedCommandLine::Current();
    return pretended ? pretended->arguments : real;
}

bool HasCommandLineOption(std::wstring_view option) {
    return !FromOption(option).empty();
}

std::optional<WideString> GetCommandLineValue(std::wstring_view option) {
    const auto rest = FromOption(option);
    return rest.size() >= 2 ? std::optional(rest[1]) : std::nullopt;
}

WideString QuoteArgument(std::wstring_view argument) {
    // Backslashes are special only in front of a quote, where each must be doubled.
    WideString quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t unit : argument) {
        if (unit == L'"') {
            quoted.append(backslashes + 1, L'\\');
        }
        backslashes = unit == L'\\' ? backslashes + 1 : 0;
        quoted += unit;
    }
    return quoted.append(backslashes, L'\\').append(L"\"");
}

}  // namespace vesk
