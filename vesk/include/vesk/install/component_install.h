#pragma once

#include <optional>

#include "vesk/core/components.h"
#include "vesk/core/service.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

/// The 7-Zip unpacker, which also stands in for the shell's zip folders where the system has none.
inline constexpr wchar_t SevenZipComponent[] = L"7za32";

/// The two roots of the shared component folder: the machine's, used when it can be written, else the user's.
struct ComponentFolderRoots {
    WideString machine;
    WideString user;
};

using ScopedComponentFolderRoots = ScopedOverride<ComponentFolderRoots>;

/// The folder into which zip components are unpacked, created when missing; empty when neither root can hold it.
/// machineWide tells which root it is in.
WideString ChooseSharedComponentFolder(bool& machineWide);

/// An id names files, folders, registry keys and addresses, so it may hold no separator, quote or "..".
bool IsSafeComponentId(std::wstring_view id);

/// Unpacks a zip component into the shared folder and records its path. Members that would land outside their
/// folder are refused.
[[nodiscard]] TaskResult InstallZipComponent(TaskContext& task, const WideString& zipPath);
/// The same for a zip that came over the network: it must match the SHA-256 that the build names.
[[nodiscard]] TaskResult InstallDownloadedZipComponent(TaskContext& task, const WideString& zipPath);
/// True when the file's SHA-256 is the given hexadecimal text; an empty text matches nothing.
bool FileMatchesSha256(const WideString& path, std::wstring_view expectedHex);

/// Runs the unpacker with the arguments; Failed when it is missing, cannot start or ends with a code other than 0.
[[nodiscard]] TaskResult Run7Zip(TaskContext& task, std::wstring_view arguments);
[[nodiscard]] TaskResult Extract7z(TaskContext& task, const WideString& archive, const WideString& destination);

/// Installs the component when it is missing: from a zip that came with the program, else from the maker's
/// component server. True when it is found afterwards. Reports its own failure to the task.
[[nodiscard]] bool InstallComponent(TaskContext& task, std::wstring_view id, std::wstring_view displayName = {});
/// What becomes of an installer that neither server offers with the maker's signature: only a failure, or also a
/// message to the user.
enum class RejectedInstaller { Fail, Report };
/// Fetches a component's installer from the maker's servers, checks that the maker signed it and starts it quietly.
/// Done once it runs: the caller waits for what it installs. `tag` tells the installer who asked.
[[nodiscard]] TaskResult DownloadAndStartInstaller(TaskContext& task, std::wstring_view id,
                                                   std::wstring_view displayName, std::wstring_view tag,
                                                   RejectedInstaller rejected = RejectedInstaller::Fail);
/// True only when an outdated component was installed anew during the call; never without a version server.
[[nodiscard]] bool UpdateComponentIfOutdated(TaskContext& task, std::wstring_view id);

/// Whether a program of the maker, this one aside once its folder is gone, is still installed beside the shared
/// components.
bool OtherMakerProgramsRemain();
/// The records and the folders of the shared components, of the maker's present and former name.
void RemoveComponentRecords();

/// Finds the recorded and bundled components, and installs the missing ones as above.
class InstallingComponentProvider : public ComponentProvider {
public:
    [[nodiscard]] TaskResult UpdateComponent(TaskContext& task, std::wstring_view id,
                                             std::wstring_view displayName = {}) override;
};

}  // namespace vesk
