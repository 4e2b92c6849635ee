#include <winsock2.h>

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/sibling_programs.h"
#include "vesk/install/suite_options.h"

namespace vesk {
namespace {

SettingsKey ProgramSettings(HKEY root, std::wstring_view maker, std::wstring_view key) {
    return SettingsKey(root, Format(L"Software\\%s\\%s\\Settings", maker, key));
}

TEST(SiblingProgramsTest, ALegacyInstallCountsOnlyWhenLegacyNamesAreLookedAt) {
    ProgramSettings(HKEY_CURRENT_USER, L"Orvik Tindra", L"Tunewell").Create();
    ProgramSettings(HKEY_LOCAL_MACHINE, L"Orvik Software", L"Sonvale").WriteString(L"RunEdit", L"current");
    ProgramSettings(HKEY_CURRENT_USER, L"Orvik Tindra", L"Sonvale").WriteString(L"Convert", L"legacy");

    EXPECT_TRUE(IsSuiteProgramInstalled(L"Tunewell", false));
    EXPECT_FALSE(IsSuiteProgramInstalled(L"Tunewell", true));
    EXPECT_TRUE(IsSuiteProgramRegistered(L"Tunewell"));
    EXPECT_TRUE(IsSuiteProgramInstalled(L"Sonvale", true));
    EXPECT_FALSE(IsSuiteProgramInstalled(L"Convira", false));
    EXPECT_FALSE(IsSuiteProgramRegistered(L""));

    EXPECT_EQ(ReadSuiteProgramSetting(true, L"Sonvale", L"RunEdit"), L"current");
    EXPECT_EQ(ReadSuiteProgramSetting(false, L"Sonvale", L"Convert"), L"legacy");
    EXPECT_EQ(ReadSuiteProgramSetting(true, L"Sonvale", L"Convert"), std::nullopt);
}

TEST(SiblingProgramsTest, ExecutablesAreFoundInTheirFoldersInOrderAndQuoted) {
    const TempFolder programFiles;
    const TempFolder appData;
    const ScopedSuiteProgramFolders folders({programFiles.Path(), appData.Path()});
    const WideString user = appData.Write(L"Orvik Software\\Program Files\\Trackmere\\Trackmere.exe", "MZ");
    const WideString legacy = programFiles.Write(L"Orvik Tindra\\Beatmark\\Beatmark.exe", "MZ");

    EXPECT_EQ(FindSuiteProgramPath(L"Trackmere", true), user);
    EXPECT_EQ(FindSuiteProgramPath(L"Beatmark", false), legacy);
    EXPECT_EQ(FindSuiteProgramPath(L"Beatmark", true), std::nullopt);
    const WideString machine = programFiles.Write(L"Orvik Software\\Trackmere\\Trackmere.exe", "MZ");
    EXPECT_EQ(FindSuiteProgramPath(L"Trackmere", true), machine);
    // A key never walks out of the maker's folders.
    EXPECT_EQ(FindSuiteProgramPath(L"..\\Orvik Software\\Trackmere", true), std::nullopt);

    const std::optional<WideString> command = FormatSuiteCommandLine(L"Trackmere", true);
    ASSERT_TRUE(command);
    EXPECT_EQ(ExpandSiblingCommand(*command, L"\"C:\\a b\\song.mid\""),
              Format(L"\"%s\" \"C:\\a b\\song.mid\"", machine));
}

TEST(SiblingProgramsTest, AStoredCommandTakesTheArgumentLiterallyInItsOneFormatPlace) {
    struct Case {
        std::wstring_view command;
        std::wstring_view argument;
        std::wstring_view line;
    };
    const Case cases[] = {
        {L"\"C:\\P\\sv.exe\" -edit %s", L"\"x.wav\"", L"\"C:\\P\\sv.exe\" -edit \"x.wav\""},
        // Further conversions are text, not reads of arguments that are not there.
        {L"sv.exe %s %s %d %n %x", L"a", L"sv.exe a %s %d %n %x"},
        {L"sv.exe 100%% %s", L"%s%n", L"sv.exe 100% %s%n"},
        {L"sv.exe", L"ignored", L"sv.exe"},
        {L"sv.exe %", L"a", L"sv.exe %"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandSiblingCommand(c.command, c.argument), c.line) << WideToUtf8(c.command);
    }
    EXPECT_EQ(QuoteCommandArgument(L"C:\\a \"b\"\\"), L"\"C:\\a b\"");
}

TEST(SiblingProgramsTest, AMissingProgramWithoutAServerFailsOnceWithoutStartingAnything) {
    const ScopedMakerServers none({});
    const TempFolder empty;
    const ScopedSuiteProgramFolders folders({empty.Path(), empty.Path()});
    RecordingTask task;
    const SiblingRunRequest request{{}, L"Sonvale", L"RunEdit", L"svsetup", L"Sonvale"};
    EXPECT_EQ(RunSibling(request, task), TaskResult::Failed);
    ASSERT_EQ(task.errors.size(), 1U);
    EXPECT_NE(task.errors[0].find(L"Sonvale is niet geïnstalleerd"), WideString::npos);
}

TEST(SiblingProgramsTest, AStoredCommandStartsTheProgramAndTheWaitEndsWithIt) {
    const TempFolder empty;
    const ScopedSuiteProgramFolders folders({empty.Path(), empty.Path()});
    // cmd.exe stands in for the sibling; its folder is nowhere near the maker's.
    ProgramSettings(HKEY_CURRENT_USER, L"Orvik Software", L"Sonvale").WriteString(L"RunEdit", L"cmd.exe /c exit %s");
    RecordingTask task;
    const SiblingRunRequest request{L"0", L"Sonvale", L"RunEdit", L"svsetup", L"Sonvale", true};
    EXPECT_EQ(RunSibling(request, task), TaskResult::Done);
    EXPECT_NE(std::ranges::find(task.statusTexts, L"Wachten op Sonvale"), task.statusTexts.end());
}

WideString StandIn() {
    return JoinPath(ExecutableFolder(), L"sibling_standin.exe");
}

TEST(SiblingProgramsTest, TheWaitFollowsTheWorkToTheInstanceThatWasRunning) {
    const TempFolder folder;
    const ScopedSuiteProgramFolders folders({folder.Path(), folder.Path()});
    // The instance that was running: a stand-in held up until the test lets it go.
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION running{};
    WideString line = Format(L"\"%s\" \"%s\"", StandIn(), folder.Path(L"running.txt"));
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                               &startup, &running));
    const UniqueKernelHandle process(running.hProcess);
    const UniqueKernelHandle thread(running.hThread);
    ProgramSettings(HKEY_CURRENT_USER, L"Orvik Software", L"Sonvale")
        .WriteString(L"RunEdit", Format(L"\"%s\" %%s %d", StandIn(), running.dwProcessId));

    class ReleasingTask : public RecordingTask {
    public:
        explicit ReleasingTask(HANDLE thread) : thread_(thread) {}

    protected:
        WaitResult Wait(std::span<const HANDLE> handles, DWORD milliseconds) override {
            // Once the launcher waits on the instance that took the work over, that instance may end.
            if (++waits_ == 2) ResumeThread(thread_);
            return RecordingTask::Wait(handles, milliseconds);
        }

    private:
        HANDLE thread_;
        int waits_ = 0;
    } task(thread.get());
    const WideString record = folder.Path(L"handed over.txt");
    const SiblingRunRequest request{QuoteCommandArgument(record), L"Sonvale", L"RunEdit", L"svsetup", L"Sonvale", true};
    EXPECT_EQ(RunSibling(request, task), TaskResult::Done);
    EXPECT_EQ(WaitForSingleObject(process.get(), 0), WAIT_OBJECT_0);
    TerminateProcess(process.get(), 1);
    EXPECT_FALSE(folder.Read(L"handed over.txt").empty());
}

TEST(SiblingProgramsTest, ExtFindStartsARegisteredProgramWithTheQuotedFileAtOnce) {
    const TempFolder folder;
    const ScopedSuiteProgramFolders folders({folder.Path(), folder.Path()});
    const WideString executable = folder.Path(L"Orvik Software\\Sonvale\\Sonvale.exe");
    ASSERT_TRUE(CreateFolderPath(GetFolderPart(executable)));
    ASSERT_TRUE(CopyFileW(StandIn().c_str(), executable.c_str(), FALSE));
    SettingsKey(HKEY_CURRENT_USER, L"Software\\Orvik Software\\Sonvale").Create();
    const WideString file = folder.Path(L"met spatie.txt");

    HandleExtFind({L"varnelo.exe", L"-extfind", L"Sonvale", file});

    for (int tries = 0; tries < 200 && !FileExists(file); ++tries) Sleep(50);
    const ByteString recorded = folder.Read(L"met spatie.txt");
    const WideString line(reinterpret_cast<const wchar_t*>(recorded.data()), recorded.size() / sizeof(wchar_t));
    EXPECT_EQ(line, Format(L"\"%s\" \"%s\"", executable, file));
}

/// Takes connections and never answers them, so that a download lasts until it is cancelled.
class SilentServer {
public:
    SilentServer() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {}, .sin_zero = {}};
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(listen(listener_, 4), 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() {
        closesocket(listener_);
        WSACleanup();
    }
    int Port() const { return port_; }

private:
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
};

TEST(SiblingProgramsTest, ExtFindDownloadsUnderAWindowOfItsOwnOnceTheUserAgrees) {
    const SilentServer server;
    MakerServers servers;
    servers.componentHost = Format(L"127.0.0.1:%d", server.Port());
    const ScopedMakerServers scoped(servers);
    const ScopedMakerHosts hosts({.web = L"127.0.0.1"});
    bool prompted = false;
    bool downloading = false;
    gui::ExpectDialog prompt(L"Onderdeel Installatie op aanvraag", [&](DialogItems dialog) {
        gui::Screenshot(dialog, L"extfind_prompt");
        prompted = true;
        gui::Click(dialog.Item(IDOK));
    });
    gui::ExpectDialog progress(L"Download installatie op aanvraag", [&](DialogItems window) {
        downloading = true;
        EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
        EXPECT_NE(gui::FindChildByClass(window, L"Static").Send(STM_GETICON), 0);
        gui::Click(window.Item(IDCANCEL));
    });
    HandleExtFind({L"varnelo.exe", L"-extfind", L"Sonvale", L"C:\\a.wav"});
    EXPECT_TRUE(prompted);
    EXPECT_TRUE(downloading);
    EXPECT_EQ(FindWindowW(nullptr, L"Download installatie op aanvraag"), nullptr);
}

}  // namespace
}  // namespace vesk
