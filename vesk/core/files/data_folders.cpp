#include "vesk/core/data_folders.h"

#include <shlobj.h>

#include <array>
#include <atomic>
#include <tuple>

#include "../system/everyone_access.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"

namespace vesk {
namespace {

WideString MakerFolder(WideString DataFolderRoots::*overridden, int csidl) {
    const DataFolderRoots* roots = ScopedDataFolders::Current();
    return JoinPath(roots ? roots->*overridden : ShellFolder(csidl), MakerName);
}

WideString SharedMakerFolder() {
    return MakerFolder(&DataFolderRoots::shared, CSIDL_COMMON_APPDATA);
}

WideString CreateOpenFolder(WideString folder) {
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
        GrantEveryoneAccess(folder);
    }
    return folder;
}

}  // namespace

WideString ExecutablePath() {
    WideString path;
    DWORD length = 0;
    do {
        path.resize(path.size() + MAX_PATH);
        length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    } while (length == path.size());
    return path.substr(0, length);
}

WideString ExecutableFolder() {
    return GetFolderPart(ExecutablePath());
}

WideString UserTempFolder() {
    if (const DataFolderRoots* roots = ScopedDataFolders::Current()) {
        return roots->temp;
    }
    std::array<wchar_t, MAX_PATH + 2> folder{};
    GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    return folder.data();
}

WideString ShellFolder(int csidl) {
    std::array<wchar_t, MAX_PATH> folder{};
    return SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder.data()) == S_OK ? folder.data() : L"";
}

WideString CreateUserDataFolder() {
    WideString folder = JoinPath(MakerFolder(&DataFolderRoots::user, CSIDL_APPDATA), ProductName);
    std::ignore = CreateFolderPath(folder);  // What is written there then fails, and tells.
    return folder;
}

WideString CreateLogFolder() {
    WideString folder = JoinPath(CreateUserDataFolder(), L"Logs");
    std::ignore = CreateFolderPath(folder);  // What is written there then fails, and tells.
    return folder;
}

WideString CreateSharedDataFolder() {
    return CreateOpenFolder(JoinPath(CreateOpenFolder(SharedMakerFolder()), ProductName));
}

WideString CreateSharedSubfolder(std::wstring_view name) {
    return CreateOpenFolder(JoinPath(CreateSharedDataFolder(), name));
}

void RemoveSharedDataFolder() {
    // What stays behind is only taken up again by the next installation.
    std::ignore = DeleteFolderTree(JoinPath(SharedMakerFolder(), ProductName), DefaultRetryBudget);
    RemoveDirectoryW(SharedMakerFolder().c_str());
}

bool GrantEveryoneAccess(const WideString& path) {
    const auto descriptor = EveryoneAccessDescriptor();
    return descriptor && SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.get());
}

WideString InstalledDataPath(std::wstring_view name) {
    const WideString shared = JoinPath(JoinPath(SharedMakerFolder(), ProductName), name);
    return FileExists(shared) ? shared : JoinPath(JoinPath(ExecutableFolder(), L"data"), name);
}

WideString MakeUniqueFileName(std::wstring_view folder, std::wstring_view extension) {
    static std::atomic<uint32_t> counter = 0;
    WideString path;
    do {
        path = JoinPath(folder, Format(L"%u-%u-%u", GetCurrentProcessId(), GetCurrentThreadId(), counter++), extension);
    } while (FileExists(path));
    return path;
}

WideString MakeTempFileName(std::wstring_view extension) {
    return MakeUniqueFileName(UserTempFolder(), extension);
}

}  // namespace vesk
