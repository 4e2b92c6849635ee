#include <gtest/gtest.h>

#include "app/start/single_instance.h"
#include "tests/app/start/browser_stand_in.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/notify_window.h"
#include "vesk/core/settings.h"
#include "vesk/net/dropbox_provider.h"
#include "vesk/net/google_drive_provider.h"
#include "vesk/net/http_client.h"

namespace varnelo {
namespace {

/// Handles this thread's messages while it waits, as a progress window does.
class PumpingTask : public RecordingTask {
protected:
    // Waits in slices of at most 200 ms, so that a cancel is noticed without any message arriving.
    // When a wait of 500 ms gets no messages, the clock is looked at after about 200, 400 and 600
    // ms.
    WaitResult Wait(std::span<const HANDLE> handles, DWORD milliseconds) override {
        const ULONGLONG end = GetTickCount64() + milliseconds;
        for (;;) {
            const DWORD outcome =
                MsgWaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, 200, QS_ALLINPUT);
            // With two handles, outcomes 0 and 1 mean that one of them was signalled. Outcome 2
            // means that a message came, and a slice that ran out gives a larger number still;
            // both go on below.
            if (outcome < WAIT_OBJECT_0 + handles.size()) return WaitResult::Done;
            // Empties the queue, because the next wait wakes for new input and not for messages
            // that an earlier look left behind.
            for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&message);
            if (cancelled) return WaitResult::Cancelled;
            if (milliseconds != INFINITE && GetTickCount64() >= end) return WaitResult::TimedOut;
        }
    }
};

TEST(BrowserReturn, SignsInToBothServicesThroughASecondStartOfTheProgramAndTransfersAScore) {
    LoopbackServer& server = LoopbackServer::Shared();
    ASSERT_TRUE(server.IsRunning());
    // The second copy asks nothing before it hands its arguments over.
    SetEnvironmentVariableW(L"LQUIET", L"1");
    const WideString host = Utf8ToWide(Format("localhost:%d", server.Port(L"https")));
    // Every host of the service is pointed at the same loopback server, so no request leaves the
    // machine.
    for (const wchar_t* name : {L"WebHost", L"ApiHost", L"ContentHost"}) {
        ASSERT_TRUE(SettingsKey::User(L"DropboxV2").WriteString(name, host));
    }
    ASSERT_TRUE(SettingsKey::User(L"DropboxV2").WriteString(L"AppKey", L"testkey"));
    for (const wchar_t* name : {L"SignInHost", L"ApiHost"}) {
        ASSERT_TRUE(SettingsKey::User(L"GoogleDrive").WriteString(name, host));
    }
    ASSERT_TRUE(SettingsKey::User(L"GoogleDrive").WriteString(L"ClientId", L"testid"));

    const HiddenWindow mainWindow(L"VarneloTestMainWindow", L"main", HiddenWindow::Kind::TopLevel,
                                  [](UINT, WPARAM, LPARAM) { return std::nullopt; });
    StringList documents;
    // Arguments that are no answer to a sign-in are kept, so that the check of documents can show
    // that there were none.
    const InstanceWindow instance(mainWindow.Handle(), [&](const StringList& arguments) {
        if (!DispatchBrowserReturn(arguments)) documents = arguments;
    });
    // The handles stay open, which keeps the exit codes readable after the processes have ended.
    std::vector<UniqueKernelHandle> started;
    const CloudHost browser{
        .openBrowser = [&](std::wstring_view url) { return StartProgramWithRedirect(url, started); },
        .bringToFront = [] {}};

    // Must be the pumping kind: a wait that blocked this thread would also keep the second copy's
    // arguments from arriving.
    PumpingTask task;
    DropboxProvider dropbox(browser);
    ASSERT_EQ(dropbox.Authorize(task, CloudAccessLevel::OwnFiles), TaskResult::Done)
        << WideToUtf8(task.errors.empty() ? WideString() : task.errors[0]);
    EXPECT_TRUE(dropbox.IsSignedIn());
    GoogleDriveProvider drive(browser);
    ASSERT_EQ(drive.Authorize(task, CloudAccessLevel::OwnFiles), TaskResult::Done);
    CloudAuthState state = CloudAuthState::NeedsAuthorization;
    EXPECT_EQ(drive.CheckAccount(task, state, CloudAccessLevel::OwnFiles), TaskResult::Done);

    ASSERT_EQ(started.size(), 2u);
    for (const UniqueKernelHandle& process : started) {
        // The exit code means something once the process has ended; until then Windows reports
        // STILL_ACTIVE.
        EXPECT_EQ(WaitForSingleObject(process.get(), 30'000), WAIT_OBJECT_0);
        DWORD code = 1;
        EXPECT_TRUE(GetExitCodeProcess(process.get(), &code) && code == 0);
    }
    // The addresses were no documents to open.
    EXPECT_TRUE(documents.empty());

    // Signed in, each service takes a score and gives it back under another name.
    const TempFolder folder;
    const ByteBuffer score = LoopbackServer::Pattern(100'000);
    const WideString local = folder.Write(L"Één.vnl", score);
    for (CloudStorageProvider* provider : std::initializer_list<CloudStorageProvider*>{&dropbox, &drive}) {
        ASSERT_EQ(provider->Upload(task, L"/Één.vnl", local, nullptr, true, {}), TaskResult::Done);
        CloudFileList list;
        ASSERT_EQ(provider->ListFolder(task, L"/", list), TaskResult::Done);
        const auto listed = std::ranges::find(list, WideString(L"Één.vnl"), &CloudFileEntry::name);
        ASSERT_NE(listed, list.end());
        const WideString copy = folder.Path(L"kopie.vnl");
        // Uses the path that the listing gave, so the listing is tested along with the download.
        ASSERT_EQ(provider->Download(task, listed->path, copy, {}), TaskResult::Done);
        EXPECT_EQ(ReadWholeFile(copy, 0), score);
    }
}

}  // namespace
}  // namespace varnelo
