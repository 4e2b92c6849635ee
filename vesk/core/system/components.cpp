#include "vesk/core/components.h"

#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"

namespace vesk {
namespace {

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
    return std::nullopt;
}

TaskResult ComponentProvider::UpdateComponent(TaskContext& task, std::wstring_view id) {
    if (GetComponentPath(id)) {
        return TaskResult::Done;
    }
    task.ReportError(Format(L"Het onderdeel \"%s\" is niet geïnstalleerd en kan niet worden gedownload.", id));
    return TaskResult::Failed;
}

std::optional<WideString> GetComponentPath(std::wstring_view id) {
    return Provider().GetComponentPath(id);
}

TaskResult UpdateComponent(TaskContext& task, std::wstring_view id) {
    return Provider().UpdateComponent(task, id);
}

std::optional<WideString> EnsureComponent(TaskContext& task, std::wstring_view id) {
    if (auto path = GetComponentPath(id)) {
        return path;
    }
    return UpdateComponent(task, id) == TaskResult::Done ? GetComponentPath(id) : std::nullopt;
}

}  // namespace vesk
