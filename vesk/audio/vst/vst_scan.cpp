#include "vesk/audio/vst_scan.h"

#include <shlwapi.h>

#include <array>

#include "crash_guard.h"
#include "vesk/audio/vst_plugin_host.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vst_plugin.h"

namespace vesk {
namespace {

constexpr wchar_t ValidatorToolName[] = L"VSTPluginValidator";

struct ValidatorRequest {
    std::array<wchar_t, MaxShortTextLength + 1> path{};
    int32_t count = 0;
    int32_t editorParent = 0;  // A window handle has 32 significant bits in every process.

    std::span<uint8_t> Bytes() { return {reinterpret_cast<uint8_t*>(this), sizeof *this}; }
};
static_assert(sizeof(ValidatorRequest) == 528);

/// Shows a heading and a path over a progress bar that has no measure, for as long as it lives.
class BusyStatus {
public:
    BusyStatus(TaskContext& task, std::wstring_view heading) : task_(task) {
        task_.SetStatusText(heading, 0);
        task_.BeginIndeterminate();
    }
    ~BusyStatus() { task_.EndIndeterminate(); }

    void ShowPath(const WideString& path) const {
        constexpr UINT Room = 51;
        std::array<wchar_t, MAX_PATH> compact{};
        PathCompactPathExW(compact.data(), path.c_str(), Room, 0);
        task_.SetStatusText(compact.data(), 1);
    }

private:
    TaskContext& task_;
};

/// Keeps the system from showing its boxes about libraries that do not load.
class QuietErrorMode {
public:
    ~QuietErrorMode() { SetErrorMode(previous_); }

private:
    UINT previous_ = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOALIGNMENTFAULTEXCEPT |
                                  SEM_NOOPENFILEERRORBOX);
};

/// The plug-in is created and closed without being opened.
bool ExerciseBareInstance(vst::Entry& entry, HWND editorParent) {
    using enum vst::Opcode;
    vst::Effect* const effect = entry(VstPlugin::HostCallback);
    if (!effect) return false;
    const auto send = [effect](vst::Opcode opcode, void* pointer) {
        effect->dispatch(effect, opcode, 0, 0, pointer, 0);
    };
    if (editorParent) {
        send(OpenEditor, editorParent);
        send(CloseEditor, editorParent);
        send(EditorIdle, nullptr);
    }
    send(SwitchMains, nullptr);
    send(Close, nullptr);
    return true;
}

TaskResult RunPluginValidator(const ValidatorRequest& request, TaskContext& task) {
    const WideString path(request.path.data());
    const QuietErrorMode quiet;
    const BusyStatus status(task, L"VST's zoeken en cachen... Valideren");
    status.ShowPath(path);
    // Named as the parent names it, for the message about a crash. Whether the parent can use it is the parent's to
    // find out: here only its instances are made.
    const WideString name = VstPluginHost(path).GetName();
    const auto editorParent = static_cast<HWND>(LongToHandle(request.editorParent));
    for (int round = 0; round < request.count; ++round) {
        // The handles are never freed: the child ends after this one request.
        const HMODULE library = LoadLibraryW(path.c_str());
        if (!library) return TaskResult::Failed;
        vst::Entry* const entry = FindPluginEntry(library);
        if (task.IsCancelled()) return TaskResult::Cancelled;
        if (!entry) return TaskResult::Failed;
        if (task.IsCancelled()) return TaskResult::Cancelled;
        bool created = false;
        if (!CallGuarded(L"LVSTPValidtr", [&] { created = ExerciseBareInstance(*entry, editorParent); })) {
            ShowPluginCrashMessage(name);
            return TaskResult::Failed;
        }
        if (!created) return TaskResult::Failed;
        if (task.IsCancelled()) return TaskResult::Cancelled;
    }
    return TaskResult::Done;
}

TaskResult ServeValidation(ToolChannel& channel) {
    ValidatorRequest request;
    const bool understood = channel.ReadInput(request.Bytes());
    request.path.back() = L'\0';
    const TaskResult result = understood ? RunPluginValidator(request, channel) : TaskResult::Failed;
    channel.SendResult(result, request.Bytes());
    return result;
}

void ExamineLibrary(TaskContext& task, const WideString& path, PluginScan& scan) {
    // One that was not seen through, a cancel among them, is not loaded here and counts as failed.
    if (ValidatePluginInChild(1, path, task) != TaskResult::Done) return scan.failed.push_back(GetFileTitle(path));
    VstPluginHost host(path);
    if (!host.IsUsable()) return scan.failed.push_back(host.GetName());
    // Loading may take a while; a cancel given meanwhile keeps this one out.
    if (task.IsCancelled()) return;
    if (scan.kind != PluginKind::Any && host.IsInstrument() != (scan.kind == PluginKind::Instrument)) return;
    AudioEffect effect = host.GetHolder().Get();
    effect.displayOrder = static_cast<int>(scan.found.size());
    scan.found.insert(scan.found.begin(), std::move(effect));
}

void ScanEntries(TaskContext& task, const BusyStatus& status, const WideString& folder, PluginScan& scan, int depth) {
    // Links are followed, since that is how users gather plug-ins; this ends a circle of them.
    constexpr int DeepestFolder = 16;
    for (const FolderEntry& entry : ListFolder(folder)) {
        if (task.IsCancelled()) return;
        if (entry.IsFolder() && scan.recursive) {
            if (depth < DeepestFolder) ScanEntries(task, status, entry.path, scan, depth + 1);
            continue;
        }
        status.ShowPath(entry.path);
        if (!entry.IsFolder() && HasExtension(entry.name, L".dll")) ExamineLibrary(task, entry.path, scan);
    }
}

}  // namespace

ChildTool VstValidatorTool() {
    return {ValidatorToolName, ServeValidation};
}

TaskResult ValidatePluginInChild(int count, const WideString& pluginPath, TaskContext& task) {
    if (pluginPath.size() > MaxShortTextLength) return TaskResult::Failed;
    ValidatorRequest request{.count = count, .editorParent = ReadSettingInt(L"VST", L"ValidatorHWnd", 0)};
    CopyToBuffer(request.path, pluginPath);
    const ValidatorProgram* const program = ScopedValidatorProgram::Current();
    return RunToolInChildProcess(ValidatorToolName, program ? program->path : ExecutablePath(), task, request.Bytes(),
                                 ToolPatience::Quick);
}

TaskResult ScanPluginFolder(TaskContext& task, const WideString& folder, PluginScan& scan) {
    const QuietErrorMode quiet;
    const BusyStatus status(task, L"VST's zoeken en cachen...Zoeken");
    ScanEntries(task, status, folder, scan, 0);
    return task.IsCancelled() ? TaskResult::Cancelled : TaskResult::Done;
}

}  // namespace vesk
