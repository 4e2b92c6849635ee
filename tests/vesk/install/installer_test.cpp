#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/com.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/install/association_service.h"
#include "vesk/install/crash_report.h"
#include "vesk/install/file_types.h"
#include "vesk/install/installer.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/push_notifications.h"
#include "vesk/install/shortcuts.h"
#include "vesk/install/suite_catalogue.h"
#include "vesk/install/suite_shell.h"
#include "vesk/install/toast_notifications.h"
#include "vesk/install/uninstaller.h"

namespace vesk {
namespace {

constexpr InstallFileEntry Files[] = {
    {L".", L"shellmenu.dll"},
    {L"paths", L"clef-g.txt"},
    {L"templates/general", L"piano.vnl"},
    {L"sounds", L"beat.wav"},
};
constexpr InstallFileEntry Renamed[] = {{L"sounds", L"click.wav"}};

/// A data file for the table above; an entry without content is not carried.
ByteString DataFile(const std::vector<std::optional<std::string>>& contents) {
    ByteString data;
    uint32_t sum = 0;
    std::vector<uint32_t> sizes;
    for (const std::optional<std::string>& content : contents) {
        sizes.push_back(content ? static_cast<uint32_t>(content->size()) : 0);
        if (!content) continue;
        data += *content;
        for (const char byte : *content) sum += static_cast<uint8_t>(byte);
    }
    sizes.push_back(sum);
    for (const uint32_t value : sizes) {
        for (int shift = 0; shift < 32; shift += 8) data += static_cast<char>(value >> shift);
    }
    return data;
}

WideString LinkDescription(const WideString& path) {
    const ComScope com;
    const auto link = ComPtr<IShellLinkW>::Create(CLSID_ShellLink);
    const auto file = link.As<IPersistFile>();
    wchar_t text[INFOTIPSIZE] = {};
    if (!file || FAILED(file->Load(path.c_str(), STGM_READ)) || FAILED(link->GetDescription(text, INFOTIPSIZE))) {
        return L"(unreadable)";
    }
    return text;
}

class InstallerTest : public testing::Test {
protected:
    TempFolder root_;
    ScratchDataFolders data_;
    ScopedInstallFolderRoots roots_{InstallFolderRoots{root_.Path(L"Program Files"), root_.Path(L"Roaming")}};
    ScopedShortcutFolders links_{
        ShortcutFolders{root_.Path(L"Start"), root_.Path(L"Start"), root_.Path(L"Desktop"), root_.Path(L"Desktop")}};
    InstalledProduct product_{.files = Files, .renamedFiles = Renamed};
    RecordingTask task_;
    WideString setup_ = root_.Write(L"download\\varnelosetup.exe", "setup");

    InstallStatus Install(const ByteString& dataFile, const InstallFolder& folder = DetermineInstallFolder()) {
        const WideString path = root_.Write(L"download\\varnelo.dat", dataFile);
        InstallThread thread(product_, {ExecutablePath(), L"-installer", setup_, L"-instdata", path}, folder);
        return thread.Run(task_);
    }

    WideString Shared(std::wstring_view name) const { return JoinPath(CreateSharedDataFolder(), name); }
};

ByteString Read(const WideString& path) {
    const std::optional<ByteBuffer> bytes = ReadWholeFile(path, 0);
    return bytes ? ByteString(bytes->begin(), bytes->end()) : ByteString("(missing)");
}

TEST_F(InstallerTest, WritesTheCarriedFilesAndRecordsTheInstallation) {
    ASSERT_TRUE(CreateFolderPath(root_.Path(L"Start")) && CreateFolderPath(root_.Path(L"Desktop")));
    ASSERT_EQ(Install(DataFile({std::nullopt, "G-sleutel", "piano", "tik"})), InstallStatus::Done);

    const WideString folder = MachineInstallFolder();
    EXPECT_EQ(Read(Shared(L"paths\\clef-g.txt")), "G-sleutel");
    EXPECT_EQ(Read(Shared(L"templates\\general\\piano.vnl")), "piano");
    EXPECT_EQ(Read(Shared(L"sounds\\beat.wav")), "tik");
    EXPECT_FALSE(FileExists(JoinPath(folder, L"shellmenu.dll")));  // not carried, so never created
    EXPECT_EQ(FileSizeByName(JoinPath(folder, L"varnelo.exe")), FileSizeByName(ExecutablePath()));
    EXPECT_EQ(Read(JoinPath(folder, SetupCopyName())), "setup");

    const SettingsKey settings = SettingsKey::User(sections::Settings);
    EXPECT_EQ(settings.ReadString(L"InstallerPath"), folder);
    EXPECT_EQ(settings.ReadString(L"InstalledByAdmin"), L"1");
    EXPECT_EQ(settings.ReadString(L"CurrentVersion"), ProductVersion);
    EXPECT_EQ(SettingsKey::Machine(sections::Software).ReadString(L"Installer"), JoinPath(folder, SetupCopyName()));
    EXPECT_EQ(SettingsKey::User(sections::Software).ReadString(L"IID").size(), 11u);
    const SettingsKey entry(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnelo");
    EXPECT_EQ(entry.ReadString(L"UninstallString"), Format(L"\"%s\\varnelo.exe\" -uninstall", folder));
    EXPECT_FALSE(entry.ValueExists(L"URLInfoAbout"));  // no web server is known
    const WideString link = JoinPath(root_.Path(L"Desktop"), L"Varnelo Dovevirorazedozerivid.lnk");
    EXPECT_TRUE(ShellLinkPointsTo(link, JoinPath(folder, L"varnelo.exe")));
    const SettingsKey scheme(HKEY_LOCAL_MACHINE, L"Software\\Classes\\orvik.varnelo\\shell\\open\\command");
    EXPECT_EQ(scheme.ReadString(L""), Format(L"\"%s\\varnelo.exe\" \"%%1\"", folder));
    ASSERT_EQ(RecordedInstallFolder().value_or(InstallFolder{}).path, folder);
}

TEST_F(InstallerTest, ADamagedDataFileIsRefusedBeforeTheInstallationIsTouched) {
    ASSERT_EQ(Install(DataFile({std::nullopt, "G-sleutel", "piano", "tik"})), InstallStatus::Done);
    const WideString program = JoinPath(MachineInstallFolder(), L"varnelo.exe");
    ASSERT_TRUE(WriteWholeFile(program, AsBytes(std::string_view("the installed program"))));

    ByteString changed = DataFile({std::nullopt, "F-sleutel", "orgel", "tak"});
    changed[3] ^= 1;
    ByteString shortened = DataFile({std::nullopt, "F-sleutel", "orgel", "tak"});
    shortened.erase(2, 1);
    const struct {
        const char* what;
        ByteString data;
    } cases[] = {{"one byte changed", changed}, {"one byte missing", shortened}, {"no table", "abc"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Install(c.data), InstallStatus::Corrupt) << c.what;
        EXPECT_EQ(Read(program), "the installed program") << c.what;
        EXPECT_EQ(Read(Shared(L"paths\\clef-g.txt")), "G-sleutel") << c.what;
    }

    InstallThread withoutData(product_, {ExecutablePath(), L"-installer", setup_}, DetermineInstallFolder());
    EXPECT_EQ(withoutData.Run(task_), InstallStatus::MissingData);
    InstallThread missingData(product_, {ExecutablePath(), L"-instdata", root_.Path(L"nothing.dat")},
                              DetermineInstallFolder());
    EXPECT_EQ(missingData.Run(task_), InstallStatus::MissingData);
}

TEST_F(InstallerTest, AProgramOfTheMakerThatInstallsThisOnePassesOnItsVariantsAndReference) {
    const WideString path = root_.Write(L"download\\varnelo.dat", DataFile({std::nullopt, "G", "p", "t"}));
    const SettingsKey software = SettingsKey::User(sections::Software);
    const struct {
        std::vector<WideString> passed;
        const wchar_t* storedReference;
        const wchar_t* by;
        const wchar_t* variants;
        const wchar_t* reference;
    } cases[] = {
        {{L"-instby", L"coSonvale", L"-instsvar", L"VARNELONewbtnon", L"-instrefdata", L"ref=1"},
         L"",
         L"coSonvale",
         L"VARNELONewbtnon",
         L"ref=1"},
        // A reference once stored is kept; without the installing program nothing is taken.
        {{L"-instby", L"rp", L"-instrefdata", L"ref=2"}, L"ref=1", L"rp", L"", L"ref=1"},
        {{L"-instsvar", L"VARNELONewbtnoff"}, L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        software.DeleteValue(L"InstallerSVar");
        software.WriteString(L"RefData", c.storedReference);
        StringList arguments = {ExecutablePath(), L"-installer", setup_, L"-instdata", path};
        arguments.insert(arguments.end(), c.passed.begin(), c.passed.end());
        InstallThread thread(product_, arguments, DetermineInstallFolder());
        ASSERT_EQ(thread.Run(task_), InstallStatus::Done);
        EXPECT_EQ(software.ReadString(L"InstalledBy"), c.by);
        EXPECT_EQ(software.ReadString(L"InstallerSVar"), c.variants) << WideToUtf8(c.by);
        EXPECT_EQ(software.ReadString(L"RefData"), c.reference) << WideToUtf8(c.by);
    }
}

TEST_F(InstallerTest, AUserWhoCannotWriteProgramFilesGetsAnInstallationOfHisOwn) {
    const WideString blocker = root_.Write(L"blocker", "a file where a folder should be");
    const ScopedInstallFolderRoots roots(
        InstallFolderRoots{JoinPath(blocker, L"Program Files"), root_.Path(L"Roaming")});
    const InstallFolder folder = DetermineInstallFolder();
    EXPECT_TRUE(folder.perUser);
    EXPECT_EQ(folder.path, UserInstallFolder());
    ASSERT_EQ(Install(DataFile({std::nullopt, "G", "p", "t"}), folder), InstallStatus::Done);
    EXPECT_FALSE(UserSettingExists(sections::Settings, L"InstalledByAdmin"));
    const SettingsKey entry(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnelo");
    EXPECT_TRUE(entry.ReadString(L"UninstallString").ends_with(L"\" -uninstall -usermode"));
    EXPECT_TRUE(RecordedInstallFolder().value_or(InstallFolder{}).perUser);
}

TEST_F(InstallerTest, OnlyTheTwoInstallFoldersAndSetupCopiesInsideThemAreAccepted) {
    ASSERT_EQ(Install(DataFile({std::nullopt, "G", "p", "t"})), InstallStatus::Done);
    const WideString victim = root_.Write(L"victim\\important.txt", "keep");
    EXPECT_TRUE(IsOwnSetupCopy(JoinPath(MachineInstallFolder(), SetupCopyName())));
    for (const WideString& forged : {victim, JoinPath(MachineInstallFolder(), L"..\\varnelosetup_v1.exe"),
                                     JoinPath(MachineInstallFolder(), L"other.exe")}) {
        EXPECT_FALSE(IsOwnSetupCopy(forged)) << WideToUtf8(forged);
    }
    // Anyone may write the machine's key; the user's own record comes first and a forged one counts for nothing.
    SettingsKey::Machine(sections::Settings).WriteString(L"InstallerPath", GetFolderPart(victim));
    EXPECT_EQ(RecordedInstallFolder().value_or(InstallFolder{}).path, MachineInstallFolder());
    SettingsKey::User(sections::Settings).WriteString(L"InstallerPath", GetFolderPart(victim));
    EXPECT_FALSE(RecordedInstallFolder());
}

TEST_F(InstallerTest, UninstallingRemovesWhatWasInstalledAndKeepsWhatUsersAdded) {
    ASSERT_EQ(Install(DataFile({std::nullopt, "G", "p", "t"})), InstallStatus::Done);
    ASSERT_TRUE(MoveFileRetrying(Shared(L"sounds\\beat.wav"), Shared(L"sounds\\click.wav")));
    ASSERT_TRUE(WriteWholeFile(Shared(L"user_tuning.prs"), AsBytes(std::string_view("mijn stemming"))));
    ASSERT_TRUE(WriteWholeFile(Shared(L"templates\\general\\mine.vnl"), AsBytes(std::string_view("mijn sjabloon"))));
    SettingsKey(HKEY_CURRENT_USER, L"Software\\Orvik Software\\Tunewell").WriteString(L"Kept", L"1");
    // What runs left for the user: the crash dumps and the maker's notices go, the user's own score stays.
    const WideString left[] = {CrashDumpPath(), InvalidParameterDumpPath(), NotificationsFilePath()};
    for (const WideString& path : left)
        ASSERT_TRUE(WriteWholeFile(path, AsBytes(std::string_view("van het programma"))));
    const WideString score = JoinPath(CreateUserDataFolder(), L"mijn.vnl");
    ASSERT_TRUE(WriteWholeFile(score, AsBytes(std::string_view("mijn partituur"))));

    const InstallFolder folder = RecordedInstallFolder().value_or(InstallFolder{});
    {
        // While the program runs nothing goes.
        const UniqueKernelHandle running(CreateFileW(JoinPath(folder.path, L"varnelo.exe").c_str(), GENERIC_READ, 0,
                                                     nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(RemoveInstallation(product_, folder, true));
        EXPECT_TRUE(FileExists(Shared(L"paths\\clef-g.txt")));
    }
    EXPECT_TRUE(RemoveInstallation(product_, folder, true));
    EXPECT_FALSE(FolderExists(folder.path));
    EXPECT_FALSE(FolderExists(Shared(L"paths")));
    EXPECT_FALSE(FolderExists(Shared(L"sounds")));
    EXPECT_EQ(Read(Shared(L"user_tuning.prs")), "mijn stemming");
    EXPECT_EQ(Read(Shared(L"templates\\general\\mine.vnl")), "mijn sjabloon");
    EXPECT_FALSE(FileExists(Shared(L"templates\\general\\piano.vnl")));
    EXPECT_FALSE(SettingsKey::User({}).Exists());
    EXPECT_FALSE(SettingsKey(HKEY_LOCAL_MACHINE, L"Software\\Classes\\orvik.varnelo").Exists());
    EXPECT_FALSE(
        SettingsKey(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnelo").Exists());
    EXPECT_TRUE(SettingsKey(HKEY_CURRENT_USER, L"Software\\Orvik Software\\Tunewell").Exists());
    EXPECT_FALSE(FileExists(JoinPath(root_.Path(L"Desktop"), L"Varnelo Dovevirorazedozerivid.lnk")));
    for (const WideString& path : left) EXPECT_FALSE(FileExists(path)) << WideToUtf8(path);
    EXPECT_EQ(Read(score), "mijn partituur");
}

TEST_F(InstallerTest, WithAServerTheSuiteIsRegisteredAndTheUninstallationTakesBackOnlyItsOwn) {
    ASSERT_TRUE(CreateFolderPath(root_.Path(L"Start")) && CreateFolderPath(root_.Path(L"Desktop")));
    MakerServers servers;
    servers.componentHost = L"127.0.0.1";
    const ScopedMakerServers loopback(servers);
    constexpr SuiteFileType Types[] = {{L"Sonvale", L"svproj"}};
    constexpr SuiteShellVerb Verbs[] = {{L"Bewerk met Sonvale", L"Sonvale", L"Orvikeditsound", L"wav zzq"}};
    const ScopedSuiteCatalogue catalogue({{}, {}, Types, Verbs});
    const WideString program = JoinPath(MachineInstallFolder(), L"varnelo.exe");
    const ScopedSuiteShellFolders folders({root_.Path(L"Start"), root_.Path(L"Start"), {}, {}, program});
    // Another program opens sounds, with an icon of its own.
    const SettingsKey classes(HKEY_CURRENT_USER, L"Software\\Classes");
    classes.Child(L".wav").WriteString({}, L"Player.wav");
    classes.Child(L"Player.wav\\shell\\open\\command").WriteString({}, L"\"player.exe\" \"%1\"");
    classes.Child(L"Player.wav\\DefaultIcon").WriteString({}, L"player.exe,1");

    ASSERT_EQ(Install(DataFile({std::nullopt, "G", "p", "t"})), InstallStatus::Done);
    const WideString sonvale = SuiteExtFindCommand(program, L"Sonvale");
    EXPECT_EQ(classes.Child(L".svproj").ReadString({}), L"svprojfile");
    EXPECT_EQ(classes.Child(L"svprojfile\\shell\\open\\command").ReadString({}), sonvale);
    // Verbs go where the installation's file types go, here the machine's.
    const SettingsKey machine(HKEY_LOCAL_MACHINE, L"Software\\Classes");
    EXPECT_EQ(machine.Child(L"SystemFileAssociations\\.wav\\Shell\\Orvikeditsound\\command").ReadString({}), sonvale);
    EXPECT_EQ(classes.Child(L".zzq").ReadString({}), L"zzqfile");
    const WideString suiteLink = JoinPath(root_.Path(L"Desktop"), L"Orvik Suite.lnk");
    EXPECT_TRUE(ShellLinkPointsTo(suiteLink, program));
    EXPECT_EQ(LinkDescription(suiteLink), L"Open de Orvik Software Suite Quick Launcher");
    EXPECT_EQ(LinkDescription(JoinPath(root_.Path(L"Desktop"), L"Varnelo Dovevirorazedozerivid.lnk")),
              L"Voer Varnelo Dovevirorazedozerivid uit");
    const SettingsKey activator(HKEY_CURRENT_USER, Format(L"Software\\Classes\\CLSID\\{%s}", ToastActivatorClassId()));
    EXPECT_EQ(activator.Child(L"LocalServer32").ReadString({}), Format(L"\"%s\" -systemnotifyevent", program));

    ASSERT_TRUE(RemoveInstallation(product_, RecordedInstallFolder().value_or(InstallFolder{}), true));
    EXPECT_FALSE(classes.Child(L"svprojfile\\shell\\open").Exists());
    EXPECT_FALSE(machine.Child(L"SystemFileAssociations\\.wav\\Shell\\Orvikeditsound").Exists());
    // Types made for extensions that nobody handled go again.
    EXPECT_FALSE(classes.Child(L".zzq").Exists());
    EXPECT_FALSE(classes.Child(L"zzqfile").Exists());
    EXPECT_FALSE(classes.Child(L".svproj").Exists());
    EXPECT_EQ(classes.Child(L"Player.wav\\DefaultIcon").ReadString({}), L"player.exe,1");
    EXPECT_FALSE(FileExists(suiteLink));
    EXPECT_FALSE(activator.Exists());
    for (const wchar_t* key : {L".wav", L"Player.wav"}) {
        classes.Child(key).DeleteTree();
    }
}

TEST_F(InstallerTest, WithoutAServerTheInstallationClaimsNothingForTheSuite) {
    ASSERT_TRUE(CreateFolderPath(root_.Path(L"Start")) && CreateFolderPath(root_.Path(L"Desktop")));
    const ScopedMakerServers none({});
    const SettingsKey classes(HKEY_CURRENT_USER, L"Software\\Classes");
    const StringList before = classes.SubkeyNames();
    ASSERT_EQ(Install(DataFile({std::nullopt, "G", "p", "t"})), InstallStatus::Done);
    EXPECT_FALSE(FileExists(JoinPath(root_.Path(L"Desktop"), L"Orvik Suite.lnk")));
    EXPECT_FALSE(FolderExists(JoinPath(root_.Path(L"Start"), L"Orvik Software Suite")));
    // Only the notifications' activator, which needs no server.
    StringList added;
    for (const WideString& name : classes.SubkeyNames()) {
        if (std::ranges::find(before, name) == before.end()) added.push_back(name);
    }
    EXPECT_TRUE(added.empty() || added == StringList{L"CLSID"}) << WideToUtf8(Join(added, L" "));
}

TEST_F(InstallerTest, FileTypesGoBackToTheirFormerOwnersAndForeignKeysStay) {
    const SettingsKey classes(HKEY_LOCAL_MACHINE, L"Software\\Classes");
    SettingsKey::User(sections::Settings).WriteString(L"InstalledByAdmin", L"1");
    classes.Child(L".vnl").WriteString(L"", L"Other.Editor");
    classes.Child(L"Other.Editor\\DefaultIcon").WriteString(L"", L"other.exe,0");
    RegisterFileType(L".vnl", L"Varnelo Muzieknotatiebestand", L"C:\\Varnelo\\varnelo.exe", 0);
    RegisterFileType(L".vnl", L"Varnelo Muzieknotatiebestand", L"C:\\Varnelo\\varnelo.exe", 0);
    EXPECT_EQ(classes.Child(L".vnl").ReadString(L""), L"Orvik.Varnelo.vnl");
    EXPECT_EQ(classes.Child(L".vnl").ReadString(L"Varnelo.BAK"), L"Other.Editor");  // the first backup is kept
    EXPECT_EQ(classes.Child(L"Orvik.Varnelo.vnl\\shell\\open\\command").ReadString(L""),
              L"\"C:\\Varnelo\\varnelo.exe\" \"%L\"");

    // Entries that anyone could have written must not lead the removal to other programs' keys.
    const SettingsKey associations = SettingsKey::Machine(L"Capabilities\\FileAssociations");
    associations.WriteString(L".evil", L"Other.Editor");
    associations.WriteString(L".dots", L"Orvik.Varnelo.\\..\\Other.Editor");
    SettingsKey::Machine(L"Capabilities\\FileTypes").WriteString(L"", L"");
    UnregisterFileType(L".vnl");
    UnregisterFileType(L"");
    UnregisterAllFileTypes();
    EXPECT_EQ(classes.Child(L".vnl").ReadString(L""), L"Other.Editor");
    EXPECT_FALSE(classes.Child(L".vnl").ValueExists(L"Varnelo.BAK"));
    EXPECT_EQ(classes.Child(L"Other.Editor\\DefaultIcon").ReadString(L""), L"other.exe,0");
    EXPECT_FALSE(classes.Child(L"Orvik.Varnelo.vnl").Exists());
    EXPECT_FALSE(classes.Child(L"Applications\\varnelo.exe").Exists());

    // Another program of the maker adds and removes types by a command line of lists.
    AddRemoveFileTypes(L" .abc\t.xyz ", L"Alfa;Xylofoon", L".vnl", L"C:\\Varnelo\\varnelo.exe", 2);
    EXPECT_EQ(classes.Child(L"Orvik.Varnelo.xyz").ReadString(L""), L"Xylofoon");
    EXPECT_EQ(classes.Child(L"Orvik.Varnelo.abc\\DefaultIcon").ReadString(L""), L"C:\\Varnelo\\varnelo.exe,2");
    AddRemoveFileTypes(L"", L"", L".abc .xyz", L"C:\\Varnelo\\varnelo.exe", 0);
    EXPECT_FALSE(classes.Child(L".abc").Exists());

    // A type that another program took over after the installation keeps its new owner.
    RegisterFileType(L".vnl", L"", L"C:\\Varnelo\\varnelo.exe", 0);
    classes.Child(L".vnl").WriteString(L"", L"Newer.Editor");
    UnregisterFileType(L".vnl");
    EXPECT_EQ(classes.Child(L".vnl").ReadString(L""), L"Newer.Editor");
}

/// The type of a value as the registry holds it, found where the test's registry lies.
DWORD ValueType(HKEY root, const WideString& path, const WideString& name) {
    const RegistryRoot* scratch = ScopedRegistryRoot::Current();
    const WideString real = scratch ? Format(L"%s\\%p\\%s", scratch->path, root, path) : path;
    DWORD type = REG_SZ;
    return RegGetValueW(scratch ? HKEY_CURRENT_USER : root, real.c_str(), name.c_str(), RRF_RT_ANY, &type, nullptr,
                        nullptr) == ERROR_SUCCESS
               ? type
               : REG_SZ;
}

/// The system's record of the user's defaults, as a test sets it up.
class RecordingAssociations final : public AssociationService {
public:
    WideString QueryCurrentDefault(std::wstring_view) override { return current; }
    bool SetAppAsDefault(std::wstring_view application, std::wstring_view extension) override {
        asked.push_back(Format(L"%s %s", application, extension));
        return accepts;
    }

    WideString current;
    bool accepts = true;
    StringList asked;
};

TEST_F(InstallerTest, WhereTheSystemKeepsTheUsersChoiceItIsAskedAndGivenBack) {
    const ScopedOsVersion windows10({.major = 10, .build = 19045});
    RecordingAssociations associations;
    associations.current = L"Other.Editor";
    const ScopedService<AssociationService> service(associations);
    const SettingsKey exts(HKEY_CURRENT_USER,
                           L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.vnl");
    RegisterFileType(L".vnl", L"Varnelo Muzieknotatiebestand", L"C:\\Varnelo\\varnelo.exe", 0);
    EXPECT_EQ(associations.asked, StringList{L"Varnelo .vnl"});
    EXPECT_EQ(exts.ReadString(L"Varnelo.BAK"), L"Other.Editor");
    EXPECT_FALSE(exts.ValueExists(L"Progid"));  // the system keeps the choice
    const SettingsKey classes(HKEY_CURRENT_USER, L"Software\\Classes");
    EXPECT_EQ(ValueType(HKEY_CURRENT_USER, L"Software\\Classes\\.vnl\\OpenWithProgIds", L"Orvik.Varnelo.vnl"),
              static_cast<DWORD>(REG_NONE));
    EXPECT_EQ(SettingsKey(HKEY_CURRENT_USER, L"Software\\RegisteredApplications").ReadString(L"Varnelo"),
              L"Software\\Orvik Software\\Varnelo\\Capabilities");

    // The previous program is found among the registered applications, by its ProgId in any case.
    const SettingsKey registered(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications");
    registered.WriteString(L"Ander Programma", L"Software\\Ander\\Capabilities");
    registered.WriteString(L"Other Editor", L"Software\\Other\\Capabilities");
    SettingsKey(HKEY_LOCAL_MACHINE, L"Software\\Ander\\Capabilities\\FileAssociations")
        .WriteString(L".vnl", L"Ander.vnl");
    SettingsKey(HKEY_LOCAL_MACHINE, L"Software\\Other\\Capabilities\\FileAssociations")
        .WriteString(L".vnl", L"other.editor");
    SettingsKey(HKEY_CLASSES_ROOT, L"Applications\\other.exe").WriteString(L"", L"Other Program");
    const struct {
        std::wstring_view progId;
        std::wstring_view application;
    } found[] = {
        {L"Other.Editor", L"Other Editor"}, {L"Applications\\other.exe", L"Other Program"}, {L"Nobody.vnl", L""}};
    for (const auto& c : found) EXPECT_EQ(FindRegisteredApplication(L".vnl", c.progId), c.application);

    // Given back, the choice that the system made for this program stays for the system to replace.
    const SettingsKey choice = exts.Child(L"UserChoice");
    choice.WriteString(L"Progid", L"Orvik.Varnelo.vnl");
    associations.asked.clear();
    UnregisterFileType(L".vnl");
    EXPECT_EQ(associations.asked, StringList{L"Other Editor .vnl"});
    EXPECT_TRUE(choice.Exists());

    // Refused, the system's choice of this program is removed, so that the user is asked again.
    RegisterFileType(L".vnl", L"", L"C:\\Varnelo\\varnelo.exe", 0);
    associations.accepts = false;
    UnregisterFileType(L".vnl");
    EXPECT_FALSE(choice.Exists());
    UnregisterAllFileTypes();
    EXPECT_FALSE(SettingsKey(HKEY_CURRENT_USER, L"Software\\RegisteredApplications").ValueExists(L"Varnelo"));
}

TEST_F(InstallerTest, VerbsForAnotherProgramsFileTypesComeAndGoWithoutTakingTheTypes) {
    const SettingsKey classes(HKEY_CURRENT_USER, L"Software\\Classes");
    classes.Child(L".mp3").WriteString({}, L"Player.mp3");
    classes.Child(L"Player.mp3\\DefaultIcon").WriteString({}, L"player.exe,1");
    const WideString exe = L"C:\\Sonvale\\sonvale.exe";
    // Unsafe names are skipped, the rest written.
    AddShellVerbs(L"Bewerk=-edit;..\\Evil=-x; =-y", L" .mp3 ,.aqq,bad,.a\\b", exe, 3);
    EXPECT_EQ(classes.Child(L"Player.mp3\\Shell\\Bewerk\\command").ReadString({}),
              L"\"C:\\Sonvale\\sonvale.exe\" -edit \"%L\"");
    EXPECT_EQ(classes.Child(L"SystemFileAssociations\\.mp3\\Shell\\Bewerk\\command").ReadString({}),
              L"\"C:\\Sonvale\\sonvale.exe\" -edit \"%L\"");
    EXPECT_EQ(classes.Child(L".aqq").ReadString({}), L"Orvik.Varnelo.aqq");
    EXPECT_FALSE(classes.Child(L"Player.mp3\\Shell\\..").Exists());
    EXPECT_EQ(SettingsKey::User(L"Capabilities\\FileTypes").ReadString(L".mp3"), L"Player.mp3");

    RemoveShellVerbs(L"Bewerk", L".mp3,.aqq");
    EXPECT_FALSE(classes.Child(L"Player.mp3\\Shell\\Bewerk").Exists());
    EXPECT_FALSE(classes.Child(L"SystemFileAssociations\\.mp3\\Shell\\Bewerk").Exists());
    // The uninstallation gives back the types it recorded and leaves the other program its own.
    UnregisterAllFileTypes();
    EXPECT_EQ(classes.Child(L".mp3").ReadString({}), L"Player.mp3");
    EXPECT_EQ(classes.Child(L"Player.mp3\\DefaultIcon").ReadString({}), L"player.exe,1");
    EXPECT_FALSE(classes.Child(L"Orvik.Varnelo.aqq").Exists());
    EXPECT_FALSE(classes.Child(L".aqq").Exists());
    for (const wchar_t* key : {L".mp3", L"Player.mp3", L".aqq", L"SystemFileAssociations"})
        classes.Child(key).DeleteTree();
}

}  // namespace
}  // namespace vesk
