#include "vesk/image/image_components.h"

#include <array>
#include <atomic>
#include <tuple>

#include "camera_raw.h"
#include "vesk/core/components.h"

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
    // The installer tells the user what went wrong; the codec that needed the component then fails.
    std::ignore = UpdateComponent(task, component.id);
    return GetComponentPath(component.id);
}

std::optional<WideString> InstalledRawConverter() {
    return GetComponentPath(ComponentOf(ImageComponent::CameraRaw).id);
}

}  // namespace vesk
