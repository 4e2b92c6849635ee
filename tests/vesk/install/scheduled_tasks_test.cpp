#include <windows.h>

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/temp_folder.h"

#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/install_location.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/install/scheduled_tasks.h"

namespace vesk {
namespace {

SettingsKey TaskList(HKEY root) {
    return SettingsKey(root, L"Software\\Orvik Software\\Varnelo\\Scheduler");
}

/// Where the system's first scheduler, which serves Wine, keeps a task.
WideString TaskFile(std::wstring_view suffix) {
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    return JoinPath(JoinPath(windows, L"Tasks"), Format(L"Varnelo%s", suffix), L".job");
}

TEST(ScheduledTasks, AnUninstallationRemovesTheTasksOfBothLists) {
    const TimeValue tomorrow = CurrentTime() + SecondsPerDay;
    ASSERT_TRUE(ScheduleProgramTask(InstalledReminderTask, ExecutablePath(), L"-notifyinstalled", tomorrow));
    // Again: the task is replaced, not added.
    ASSERT_TRUE(ScheduleProgramTask(InstalledReminderTask, ExecutablePath(), L"-notifyinstalled", tomorrow));
    EXPECT_EQ(TaskList(HKEY_LOCAL_MACHINE).ReadString(InstalledReminderTask), L"1");
    EXPECT_TRUE(FileExists(TaskFile(InstalledReminderTask)));

    // As when the machine's list could not be written.
    ASSERT_TRUE(ScheduleProgramTask(L"UserOnly", ExecutablePath(), {}, tomorrow));
    TaskList(HKEY_LOCAL_MACHINE).DeleteValue(L"UserOnly");
    TaskList(HKEY_CURRENT_USER).WriteString(L"UserOnly", L"1");

    DeleteAllProgramTasks();
    EXPECT_TRUE(TaskList(HKEY_LOCAL_MACHINE).ValueNames().empty());
    EXPECT_TRUE(TaskList(HKEY_CURRENT_USER).ValueNames().empty());
    EXPECT_FALSE(FileExists(TaskFile(InstalledReminderTask)));
    EXPECT_FALSE(FileExists(TaskFile(L"UserOnly")));
}

TEST(ScheduledTasks, TheInstallationsReminderIsScheduledOnlyWhereItsNoticeShows) {
    TempFolder root;
    const ScopedInstallFolderRoots roots(InstallFolderRoots{root.Path(L"Program Files"), root.Path(L"Roaming")});
    SettingsKey::User(sections::Settings).WriteString(L"InstallerPath", UserInstallFolder());
    // Wine's scheduler would take the task, but nothing there shows its notification.
    EXPECT_FALSE(InstallScheduledTasks());
    EXPECT_TRUE(TaskList(HKEY_LOCAL_MACHINE).ValueNames().empty());
    EXPECT_TRUE(TaskList(HKEY_CURRENT_USER).ValueNames().empty());
    EXPECT_FALSE(FileExists(TaskFile(InstalledReminderTask)));
}

}  // namespace
}  // namespace vesk
