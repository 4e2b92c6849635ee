#include <gtest/gtest.h>
#include <shobjidl.h>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/com.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/install/component_install.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/shell_menu_package.h"
#include "vesk/install/suite_catalogue.h"
#include "vesk/install/suite_records.h"
#include "vesk/install/suite_shell.h"

namespace vesk {
namespace {

constexpr OsVersion Windows11 = {.major = 10, .build = 22631};
constexpr OsVersion Windows10 = {.major = 10, .build = 19045};
constexpr OsVersion Windows8 = {.major = 6, .minor = 2};
constexpr OsVersion WineAsWindows11 = {.major = 10, .build = 22631, .wine = true};

/// What the package manager was asked, one line a call.
class RecordingDeployment final : public PackageDeployment {
public:
    explicit RecordingDeployment(uint16_t major = 0) : major_(major) {}

    bool AddSparsePackage(const WideString& packageFile, const WideString& externalFolder) override {
        calls.push_back(Format(L"add %s in %s", GetFileNamePart(packageFile), externalFolder));
        return true;
    }
    bool RemovePackagesByName(std::wstring_view name) override {
        calls.push_back(Format(L"remove %s", name));
        return true;
    }
    uint16_t GetPackageMajorVersion(std::wstring_view name) override {
        calls.push_back(Format(L"version %s", name));
        return major_;
    }

    StringList calls;

private:
    uint16_t major_;
};

/// The shell's verbs on the shortcut, and what was asked of it.
class RecordingStartMenu final : public StartMenuShell {
public:
    explicit RecordingStartMenu(StringList verbs, bool reachable = true)
        : verbs_(std::move(verbs)), reachable_(reachable) {}

    bool Connect() override {
        calls.push_back(L"connect");
        return reachable_;
    }
    WideString LoadShellString(unsigned id) override {
        calls.push_back(Format(L"string %u", id));
        return id == 51201 ? L"Aan Start vastmaken" : id == 51394 ? L"Van Start losmaken" : L"";
    }
    StringList ListVerbs(const WideString& folder, const WideString& fileName) override {
        calls.push_back(Format(L"verbs of %s in %s", fileName, folder));
        return verbs_;
    }
    void InvokeVerb(size_t index) override { calls.push_back(Format(L"invoke %d", index)); }

    StringList calls;

private:
    StringList verbs_;
    bool reachable_;
};

/// The icon that a shortcut shows: its file and index.
std::pair<WideString, int> ShortcutIcon(const WideString& link) {
    const ComScope com;
    const auto shellLink = ComPtr<IShellLinkW>::Create(CLSID_ShellLink);
    const auto file = shellLink.As<IPersistFile>();
    wchar_t icon[MAX_PATH] = {};
    int index = 0;
    if (!file || FAILED(file->Load(link.c_str(), STGM_READ)) ||
        FAILED(shellLink->GetIconLocation(icon, MAX_PATH, &index))) {
        return {};
    }
    return {icon, index};
}

/// A program folder as an installation leaves it, and the shared component folder in a test folder.
struct ShellMenuFiles {
    explicit ShellMenuFiles(std::string_view contents = "MZ") {
        for (const wchar_t* name : {L"shellmenu.dll", L"shellmenua.msix", L"shellmenub.msix"}) {
            program.Write(name, contents);
        }
    }

    static constexpr wchar_t Copy[] = L"machine\\Orvik Software\\Components\\Shared\\shellmenu\\shellmenu.dll";

    WideString CopyFolder() const { return GetFolderPart(shared.Path(Copy)); }
    bool ProgramFolderIsEmpty() const { return program.Names().empty(); }

    TempFolder program;
    TempFolder shared;
    ScopedComponentFolderRoots roots{{shared.Path(L"machine"), shared.Path(L"user")}};
};

TEST(ShellMenuPackageTest, APackageBelowTheCurrentVersionOrWithoutItsLibraryIsRegisteredAnew) {
    const struct {
        uint16_t installedMajor;
        bool libraryInPlace;
        bool registers;
    } cases[] = {{0, false, true}, {5, true, true}, {6, false, true}, {6, true, false}, {65535, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Format(L"%d %d", c.installedMajor, c.libraryInPlace));
        const ShellMenuFiles files;
        if (c.libraryInPlace) files.shared.Write(ShellMenuFiles::Copy, "old");
        RecordingDeployment deployment(c.installedMajor);
        const ScopedService<PackageDeployment> scoped(deployment);

        InstallShellMenuPackage(files.program.Path());

        const StringList registered = {
            L"version shellmenua",
            L"remove shellmenua",
            L"remove shellmenub",
            Format(L"add shellmenuA.msix in %s", files.CopyFolder()),
            Format(L"add shellmenuB.msix in %s", files.CopyFolder()),
        };
        EXPECT_EQ(deployment.calls, c.registers ? registered : StringList{L"version shellmenua"});
        EXPECT_EQ(files.shared.Read(ShellMenuFiles::Copy), c.registers ? "MZ" : "old");
        EXPECT_TRUE(files.ProgramFolderIsEmpty());
    }
}

TEST(ShellMenuPackageTest, TheEmptyFilesOfTheSetupProgramRegisterNothingAndLeaveNoCopy) {
    const ShellMenuFiles files("");
    RecordingDeployment deployment;
    const ScopedService<PackageDeployment> scoped(deployment);
    InstallShellMenuPackage(files.program.Path());
    EXPECT_EQ(deployment.calls, (StringList{L"version shellmenua", L"remove shellmenua", L"remove shellmenub"}));
    EXPECT_FALSE(FileExists(JoinPath(files.CopyFolder(), L"shellmenu.dll")));
    EXPECT_TRUE(files.ProgramFolderIsEmpty());
}

TEST(ShellMenuPackageTest, ThePackageGoesWithTheLastProgramOfTheMakerOnly) {
    const ScopedOsVersion windows11(Windows11);
    const ShellMenuFiles files;
    RecordingDeployment deployment;
    const ScopedService<PackageDeployment> scoped(deployment);
    InstallShellMenuPackage(files.program.Path());
    deployment.calls.clear();
    const SettingsKey programs(HKEY_CURRENT_USER, L"Software\\Orvik Software\\Suite\\Programs");
    RegisterSuiteProgram(L"C:\\Varnelo\\varnelo.exe", 1);
    programs.Child(L"Sonvale").WriteString(L"Path", L"C:\\Sonvale\\sonvale.exe");

    UnregisterSuiteRecords();
    EXPECT_EQ(deployment.calls, StringList{});
    EXPECT_TRUE(FileExists(JoinPath(files.CopyFolder(), L"shellmenu.dll")));

    programs.Child(L"Sonvale").DeleteTree();
    RegisterSuiteProgram(L"C:\\Varnelo\\varnelo.exe", 1);
    UnregisterSuiteRecords();
    EXPECT_EQ(deployment.calls, (StringList{L"remove shellmenua", L"remove shellmenub"}));
    EXPECT_FALSE(FolderExists(files.CopyFolder()));
    EXPECT_EQ(programs.SubkeyNames(), StringList{});
}

TEST(ShellMenuPackageTest, PinningInvokesThePinVerbUnlessTheShortcutIsPinnedAlready) {
    const ScopedOsVersion windows10(Windows10);
    const StringList asked = {L"connect", L"string 51201", L"string 51394", L"verbs of Orvik Suite.lnk in C:\\Start"};
    const struct {
        StringList verbs;
        bool reachable;
        StringList calls;
    } cases[] = {
        {{L"Openen", L"Aan Start vastmaken", L"Aan Start vastmaken"}, true, {}},
        {{L"Openen", L"Van Start losmaken", L"Aan Start vastmaken"}, true, {}},
        {{L"Openen"}, true, {}},
        {{L"Aan Start vastmaken"}, false, {L"connect"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        RecordingStartMenu shell(cases[i].verbs, cases[i].reachable);
        const ScopedService<StartMenuShell> scoped(shell);
        EXPECT_TRUE(PinToStart(L"C:\\Start\\Orvik Suite.lnk"));
        StringList expected = cases[i].calls.empty() ? asked : cases[i].calls;
        // Only the first pin verb is carried out.
        if (i == 0) expected.push_back(L"invoke 1");
        EXPECT_EQ(shell.calls, expected) << i;
    }
}

/// Under Wine, and before Windows 11 for the package, the system is asked nothing.
TEST(ShellMenuPackageTest, OnlyWindowsItselfIsAskedAndTheShortcutIsPinnedFromWindows81) {
    constexpr SuiteShortcut Shortcuts[] = {{L"Sonvale", L"Audiobewerkingssoftware"}};
    const ScopedSuiteCatalogue catalogue({{}, {}, {}, {}, Shortcuts});
    MakerServers servers;
    servers.componentHost = L"127.0.0.1";
    const ScopedMakerServers loopback(servers);
    const struct {
        OsVersion system;
        bool pins;
        bool deploys;
    } cases[] = {
        {WineAsWindows11, false, false}, {Windows8, false, false}, {Windows10, true, false}, {Windows11, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Format(L"%d.%d.%d wine %d", c.system.major, c.system.minor, c.system.build, c.system.wine));
        const ScopedOsVersion system(c.system);
        const ShellMenuFiles files;
        const TempFolder start;
        const WideString executable = JoinPath(files.program.Path(), L"varnelo.exe");
        const ScopedSuiteShellFolders folders({start.Path(), start.Path(), {}, {}, executable});
        RecordingDeployment deployment;
        const ScopedService<PackageDeployment> scopedDeployment(deployment);
        RecordingStartMenu shell({L"Aan Start vastmaken"});
        const ScopedService<StartMenuShell> scopedShell(shell);

        RegisterSuiteIntegration();
        EXPECT_EQ(!shell.calls.empty(), c.pins);
        EXPECT_EQ(!deployment.calls.empty(), c.deploys);
        EXPECT_EQ(files.ProgramFolderIsEmpty(), c.deploys);
        EXPECT_EQ(SettingsKey(HKEY_CURRENT_USER, L"Software\\Orvik Software\\Suite").Exists(), c.deploys);
        if (c.pins) {
            EXPECT_EQ(shell.calls.back(), L"invoke 0");
            // The launcher's own icon, which the program carries as icon 910.
            EXPECT_EQ(ShortcutIcon(start.Path(L"Orvik Suite.lnk")), std::pair(executable, -910));
        }

        deployment.calls.clear();
        UnregisterSuiteIntegration();
        EXPECT_EQ(deployment.calls,
                  c.deploys ? (StringList{L"remove shellmenua", L"remove shellmenub"}) : StringList{});
    }
}

}  // namespace
}  // namespace vesk
