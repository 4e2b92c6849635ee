#include "vesk/image/image_components.h"

#include <array>
#include <atomic>

#include "camera_raw.h"
#include "vesk/core/components.h"
#include "vesk/core/format.h"

namespace vesk {
namespace {

struct Component {
    std::wstring_view id;
    std::atomic_flag checkedThisRun = {};
};

/// By ImageComponent, under the names the installer knows them by.
constinit std::array<Component, 4> components = {{{L"openjpeg3"}, {L"libpgf3"}, {L"dcraw"}, {L"libtiff4"}}};

Component& ComponentOf(ImageComponent component) {
    return components[static_cast<size_t>(component)];
}

}  // namespace

std::optional<WideString> EnsureImageComponent(ImageType type, TaskContext& task) {
    const ImageTypeInfo& info = DescribeImageType(type);
    if (info.shortName.empty()) return std::nullopt;
    if (info.component == ImageComponent::None) return WideString();

    Component& component = ComponentOf(info.component);
    std::optional<WideString> path = GetComponentPath(component.id);
    // Once it has been checked in this run, an installed component is used as it is; a missing one is asked for on
    // every request, so that the user can still install it.
    if (component.checkedThisRun.test_and_set() && path) return path;
    const bool explained = UpdateComponent(task, component.id) != TaskResult::Done;
    path = GetComponentPath(component.id);
    if (!path && !explained) {
        task.ReportError(Format(L"Voor %s afbeeldingen is het onderdeel \"%s\" nodig. Dat is niet geïnstalleerd.",
                                info.displayName, component.id));
    }
    return path;
}

std::optional<WideString> InstalledRawConverter() {
    return GetComponentPath(ComponentOf(ImageComponent::CameraRaw).id);
}

}  // namespace vesk
