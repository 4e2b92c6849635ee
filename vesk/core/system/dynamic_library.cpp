#include "vesk/core/dynamic_library.h"

#include <array>

#include "vesk/core/path.h"

namespace vesk {

DynamicLibrary::DynamicLibrary(const WideString& path) {
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    module_.reset(LoadLibraryExW(ReplaceAll(path, L"/", L"\\").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    SetErrorMode(previousMode);
}

DynamicLibrary DynamicLibrary::System(std::wstring_view fileName) {
    std::array<wchar_t, MAX_PATH> folder{};
    GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    return folder.front() ? DynamicLibrary(JoinPath(folder.data(), fileName)) : DynamicLibrary();
}

}  // namespace vesk
