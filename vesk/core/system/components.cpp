#include "vesk/core/components.h"

#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"

namespace vesk {
namespace {

// Components that came with the program lie in a folder beside it, as programs, libraries or model files named after
// their id.
std::optional<WideString> FindComponentBesideProgram(std::wstring_view id) {
    const WideString folder = JoinPath(ExecutableFolder(), L"components");
    for (const std::wstring_view extension : {L".exe", L".dll", L".sdf"}) {
        WideString path = JoinPath(folder, id, extension);
        if (FileExists(path)) {
            return path;
        }
    }
    return std::nullopt;
}

ComponentProvider& Provider() {
    static ComponentProvider offline;
    ComponentProvider* installed = ScopedService<ComponentProvider>::Current();
    return installed ? *installed : offline;
}

}  // namespace

std::optional<WideString> ComponentProvider::GetComponentPath(std::wstring_view id) {
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const WideString path =
            SettingsKey(root, Format(L"Software\\%s\\Components\\%s", MakerName, id)).ReadString(L"Path");
        if (FileExists(path)) {
            return path;
        }
    }
    return FindComponentBesideProgram(id);
}

TaskResult ComponentProvider::UpdateComponent(TaskContext& task, std::wstring_view id, std::wstring_view displayName) {
    if (GetComponentPath(id)) {
        return TaskResult::Done;
    }
    task.ReportError(Format(L"Het onderdeel \"%s\" is niet geïnstalleerd en kan niet worden gedownload.",
                            displayName.empty() ? id : displayName));
    return TaskResult::Failed;
}

ComponentFolder::ComponentFolder(WideString folder, std::wstring_view extension)
    : folder_(std::move(folder)), extension_(extension) {}

std::optional<WideString> ComponentFolder::GetComponentPath(std::wstring_view id) {
    WideString path = JoinPath(folder_, id, extension_);
    return FileExists(path) ? std::optional(std::move(path)) : std::nullopt;
}

std::optional<WideString> GetComponentPath(std::wstring_view id) {
    return Provider().GetComponentPath(id);
}

TaskResult UpdateComponent(TaskContext& task, std::wstring_view id, std::wstring_view displayName) {
    return Provider().UpdateComponent(task, id, displayName);
}

std::optional<WideString> EnsureComponent(TaskContext& task, std::wstring_view id) {
    if (auto path = GetComponentPath(id)) {
        return path;
    }
    return UpdateComponent(task, id) == TaskResult::Done ? GetComponentPath(id) : std::nullopt;
}

}  // namespace vesk
