#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"

namespace varnelo {

/// Asks for a name that is not empty. An empty caption or prompt gives the general one. Nothing when cancelled.
std::optional<WideString> RunNameEntryDialog(HWND owner, const WideString& caption, const WideString& prompt,
                                             const WideString& name = {});

struct UniqueNameQuestion {
    WideString caption;
    WideString prompt;
    /// Of the message for a name that is the present one.
    WideString unchangedCaption;
    WideString conflictCaption;
    /// Says why a name is taken; empty when it is free.
    std::function<WideString(const WideString& name)> describeConflict;
};

/// Asks until the user gives up or has entered a free name. Entering the present name ends the question too.
std::optional<WideString> AskUniqueName(HWND owner, const UniqueNameQuestion& question, const WideString& presentName);

}  // namespace varnelo
