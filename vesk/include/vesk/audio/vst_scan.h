#pragma once

#include "vesk/audio/audio_effect.h"
#include "vesk/core/child_tool.h"
#include "vesk/core/service.h"

namespace vesk {

/// The child's side of ValidatePluginInChild. Every program that hosts plug-ins must offer it to RunRegisteredTool.
ChildTool VstValidatorTool();

/// Names a program that offers the validator, in place of the running one.
struct ValidatorProgram {
    WideString path;
};
using ScopedValidatorProgram = ScopedOverride<ValidatorProgram>;

/// Creates that many instances in a child process, where a crash or a hang does no harm.
[[nodiscard]] TaskResult ValidatePluginInChild(int count, const WideString& pluginPath, TaskContext& task);

enum class PluginKind { Effect, Instrument, Any };

struct PluginScan {
    bool recursive = true;
    PluginKind kind = PluginKind::Instrument;
    /// Each find goes to the front.
    VstiList found;
    /// The libraries that are not working plug-ins.
    StringList failed;
};

/// Done or Cancelled; what was found until then stays.
[[nodiscard]] TaskResult ScanPluginFolder(TaskContext& task, const WideString& folder, PluginScan& scan);

}  // namespace vesk
