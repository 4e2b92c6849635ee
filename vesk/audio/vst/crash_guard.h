#pragma once

#include <string_view>

#include "vesk/core/diagnostics.h"
#include "vesk/core/strings.h"

namespace vesk {

/// False when an exception of any kind leaves the call. Those that the called code handles itself are left to it.
extern "C" bool CallUnderGuard(void (*function)(void*), void* argument);

void ShowPluginCrashMessage(const WideString& pluginName);

/// Runs foreign code, and records a crash in it under the label. A crash runs no destructors: let `call` own nothing.
template <class Call>
bool CallGuarded(std::wstring_view label, Call call) {
    const bool survived = CallUnderGuard([](void* closure) { (*static_cast<Call*>(closure))(); }, &call);
    if (!survived) RecordCallStack(label);
    return survived;
}

}  // namespace vesk
