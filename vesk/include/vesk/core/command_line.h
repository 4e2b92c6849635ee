#pragma once

#include <optional>

#include "vesk/core/service.h"
#include "vesk/core/strings.h"

namespace vesk {

struct CommandLine {
    /// The first is the program.
    StringList arguments;
};

using ScopedCommandLine = ScopedOverride<CommandLine>;

/// Of this process; the first is the program.
const StringList& CommandLineArguments();
/// Letter case matters.
bool HasCommandLineOption(std::wstring_view option);
/// The argument after the option.
std::optional<WideString> GetCommandLineValue(std::wstring_view option);

/// In quotes, and escaped so that a child process receives exactly this one argument.
WideString QuoteArgument(std::wstring_view argument);

}  // namespace vesk
