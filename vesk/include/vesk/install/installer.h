#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <span>

#include "vesk/core/strings.h"
#include "vesk/core/worker_thread.h"
#include "vesk/install/install_data_file.h"
#include "vesk/install/install_folder.h"

namespace vesk {

/// What the product tells the installer and the uninstaller about itself.
struct InstalledProduct {
    /// In the order of the setup data file.
    std::span<const InstallFileEntry> files;
    /// Names in the shared data folder that the set-up after installing gives to carried files.
    std::span<const InstallFileEntry> renamedFiles;
    /// The extensions whose association the set-up makes, with their dots.
    std::span<const std::wstring_view> fileTypes;
    /// The end-user agreement that the wizard shows.
    std::wstring_view agreement;
    /// Asks running copies of the program to close, after they have saved what they would otherwise lose.
    std::function<void()> closeRunningInstances;
    /// False when the user declines to install over this installation.
    std::function<bool(HWND owner)> confirmInstall;
    /// File types, examples and the first window placement, once the files are in place.
    std::function<void()> setUpAfterInstall;
};

/// Copies the files and records the installation, on a thread of its own at the lowest priority.
class InstallThread {
public:
    InstallThread(const InstalledProduct& product, StringList arguments, InstallFolder folder);

    [[nodiscard]] bool Start();
    void Wait();
    bool IsRunning() const { return thread_.IsRunning(); }
    /// Meaningful once the thread has ended.
    InstallStatus Status() const { return status_; }

    /// The work of the thread, run here on the caller's.
    InstallStatus Run(TaskContext& task);

private:
    void FinishInstallation();

    const InstalledProduct& product_;
    StringList arguments_;
    InstallFolder folder_;
    std::atomic<InstallStatus> status_ = InstallStatus::Done;
    WorkerThread thread_;
};

/// The value after an option of the installer's command line, at most 259 characters; empty when absent.
WideString InstallerArgument(const StringList& arguments, std::wstring_view option);
/// Keeps what the program of the maker that ran this installer passed on: its feature variants as "InstallerSVar",
/// and its reference data as "RefData" when none is stored yet.
void StoreInstallerArguments(const StringList& arguments);

/// Handles "-installer" and "-bootstrap": answers the process's exit code. LQUIET in the environment, or the
/// bootstrap mode, installs without the wizard.
int RunInstaller(const InstalledProduct& product, const StringList& arguments, bool bootstrap);

/// Tells the user why an installation failed; nothing for success or a cancel.
void ShowInstallError(InstallStatus status, HWND owner);

/// Writes the uninstall entry of the executable under the machine's key, or under the user's when that did not take.
void WriteUninstallEntry(const WideString& executable, const WideString& command);
void RemoveUninstallEntry();

/// Starts a program with the rights of the desktop shell rather than this process's. The path is quoted.
bool LaunchAsShellUser(const WideString& file, const WideString& arguments, int showCommand);

enum class SetupStart { Started, NotSigned, Failed };

/// Starts a setup program only when its signature is the publisher's; the file stays open against change until the
/// program has started.
[[nodiscard]] SetupStart StartVerifiedSetup(const WideString& path, PROCESS_INFORMATION* started = nullptr);
/// The same, telling the user when it refuses or fails, or when this build cannot run a setup program at all.
bool RunVerifiedSetup(HWND owner, const WideString& path);
/// False when the build names no publisher, so that no setup program's signature can be accepted.
bool CanRunVerifiedSetups();
/// Tells the user that `what` (a sentence's subject, such as "Repareren") cannot be done by this build.
void ShowSetupUnavailable(HWND owner, std::wstring_view what);

}  // namespace vesk
