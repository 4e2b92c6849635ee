#pragma once

#include <optional>

#include "vesk/core/service.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

/// Finds and installs optional components, such as encoders. This base finds those that the registry lists, then
/// those that came with the program in its folder "components", and reports that it cannot download; a ScopedService
/// puts another in its place.
class ComponentProvider {
public:
    virtual ~ComponentProvider() = default;

    /// Only when the file exists.
    virtual std::optional<WideString> GetComponentPath(std::wstring_view id);
    /// Installs the component when it is missing or out of date. Reports its own failure to the task, naming the
    /// component by its display name where one is given.
    [[nodiscard]] virtual TaskResult UpdateComponent(TaskContext& task, std::wstring_view id,
                                                     std::wstring_view displayName = {});
};

/// Serves components from one folder, each as the file there named by its id and the extension: for tools and tests
/// that bring their own.
class ComponentFolder final : public ComponentProvider {
public:
    ComponentFolder(WideString folder, std::wstring_view extension);

    std::optional<WideString> GetComponentPath(std::wstring_view id) override;

private:
    WideString folder_;
    WideString extension_;
};

/// The one component that the maker shares as a zip among its programs rather than as an installer: the folder of the
/// transcription's model.
inline constexpr wchar_t SharedZipComponentId[] = L"transcription";

std::optional<WideString> GetComponentPath(std::wstring_view id);
[[nodiscard]] TaskResult UpdateComponent(TaskContext& task, std::wstring_view id, std::wstring_view displayName = {});
/// The component's path, after installing it if it was missing.
[[nodiscard]] std::optional<WideString> EnsureComponent(TaskContext& task, std::wstring_view id);

}  // namespace vesk
