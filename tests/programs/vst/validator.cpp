// Validates plug-ins as the editor's own child process does, but without a message box about a crash.

#include "vesk/audio/vst_plugin_host.h"
#include "vesk/audio/vst_scan.h"

int wmain(int argc, wchar_t** argv) {
    const vesk::ScopedPluginCrashHandler quiet([](const vesk::WideString&) {});
    const vesk::ChildTool tools[] = {vesk::VstValidatorTool()};
    return argc == 3 && vesk::RunRegisteredTool(argv[2], tools) == vesk::TaskResult::Done ? 0 : 1;
}
