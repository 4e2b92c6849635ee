#include "app/sharing/cloud_transfers.h"

#include "app/sharing/cloud_file_dialog.h"
#include "app/start/single_instance.h"
#include "tests/app/documents/document_fixture.h"
#include "tests/app/start/browser_stand_in.h"
#include "tests/fixtures/vesk/core/registry_export.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/core/unique_handle.h"

namespace varnelo {
namespace {

struct Service {
    CloudProvider provider;
    Command upload;
    Command download;
    const wchar_t* name;
};

constexpr Service Services[] = {
    {CloudProvider::Dropbox, Command::SaveToDropbox, Command::DownloadFromDropbox, L"Dropbox"},
    {CloudProvider::GoogleDrive, Command::SaveToGoogleDrive, Command::DownloadFromGoogleDrive, L"Drive"},
};

constexpr wchar_t UploadTitle[] = L"Kies een locatie om naar te uploaden";
constexpr wchar_t DownloadTitle[] = L"Kies een partituur om te downloaden";

/// Keeps the failures recorded.
class FailureLog final : public Diagnostics {
public:
    void IncrementUsageCounter(std::wstring_view /*name*/) override {}
    void RecordFailure(std::wstring_view what, std::wstring_view reason) override {
        entries.push_back(WideString(what) + L": " + WideString(reason));
    }
    void RecordCallStack(std::wstring_view /*identifier*/) override {}
    void ReportAllocationFailure() override {}

    StringList entries;
};

/// The real main window with its cloud commands over both services on the loopback server. The browser follows the
/// sign-in page and starts the program with the address it ends on; that second copy hands it to this one.
class CloudTransferTest : public DocumentFixture {
protected:
    void SetUp() override {
        server = &LoopbackServer::Shared();
        ASSERT_TRUE(server->IsRunning());
        server->Clear();
        // The second copy asks nothing before it hands its arguments over.
        SetEnvironmentVariableW(L"LQUIET", L"1");
        PointAt(L"https");
        UseKey(L"testkey");
        ASSERT_TRUE(CreateFolderPath(downloads));
    }

    void TearDown() override {
        for (const UniqueKernelHandle& process : started) {
            EXPECT_EQ(WaitForSingleObject(process.get(), 30'000), WAIT_OBJECT_0);
        }
    }

    /// The second service's scopes are addresses on its API host, so a sign-in holds only for that host; `apiToo`
    /// false leaves it where the sign-in was made.
    void PointAt(std::wstring_view serverName, bool apiToo = true) const {
        const WideString host = Utf8ToWide(Format("localhost:%d", server->Port(serverName)));
        for (const wchar_t* name : {L"WebHost", L"ApiHost", L"ContentHost"}) {
            ASSERT_TRUE(SettingsKey::User(L"DropboxV2").WriteString(name, host));
        }
        ASSERT_TRUE(SettingsKey::User(L"GoogleDrive").WriteString(L"SignInHost", host));
        if (apiToo) {
            ASSERT_TRUE(SettingsKey::User(L"GoogleDrive").WriteString(L"ApiHost", host));
        }
    }

    static void UseKey(std::wstring_view key) {
        ASSERT_TRUE(SettingsKey::User(L"DropboxV2").WriteString(L"AppKey", key));
        ASSERT_TRUE(SettingsKey::User(L"GoogleDrive").WriteString(L"ClientId", key));
    }

    static bool HasStoredSignIn() {
        return SettingsKey::User(L"DropboxV2").ReadProtected(L"Token") ||
               SettingsKey::User(L"GoogleDriveAuthCache").Exists();
    }

    /// Chooses the listed file of that name in the download dialog and loads it.
    static Reaction ChooseFile(std::wstring_view name) {
        return {DownloadTitle, [name = WideString(name)](DialogItems window) {
                    auto* dialog = dynamic_cast<CloudDownloadDialog*>(Window::FromHandle(window));
                    ASSERT_NE(dialog, nullptr);
                    const ListView list = window.List(CloudFileDialog::ListId);
                    ASSERT_TRUE(gui::WaitUntil([&] { return list.GetCount() > 0 && window.IsEnabled(); }));
                    int row = 0;
                    while (row < list.GetCount() && list.GetItemText(row) != name) ++row;
                    ASSERT_LT(row, list.GetCount()) << WideToUtf8(name);
                    list.SelectOnly(row);
                    gui::WaitForIdle();
                    window.Item(IDOK).Send(BM_CLICK);
                }};
    }

    /// Goes to the folder in the picker and takes it.
    static Reaction ChooseFolder(const WideString& folder) {
        // Wine's picker keeps a caption of its own; the next window to open is it.
        return {L"", [folder](DialogItems picker) {
                    gui::FindChildByClass(picker, WC_EDITW).SetText(folder);
                    picker.Item(IDOK).Send(BM_CLICK);
                    // A folder typed in is opened first, then chosen.
                    gui::WaitForIdle();
                    if (picker.IsVisible()) picker.Item(IDOK).Send(BM_CLICK);
                }};
    }

    static Reaction UploadAsProposed() {
        return {UploadTitle, [](DialogItems window) {
                    auto* dialog = dynamic_cast<CloudUploadDialog*>(Window::FromHandle(window));
                    ASSERT_NE(dialog, nullptr);
                    ASSERT_TRUE(gui::WaitUntil([&] { return dialog->CurrentFolder() == L"/" && window.IsEnabled(); }));
                    EXPECT_EQ(window.GetDlgItemString(CloudUploadDialog::NameId), L"Één.vnl");
                    window.Item(IDOK).Send(BM_CLICK);
                }};
    }

    /// The message box of that title, which must say this.
    static Reaction Expect(std::wstring_view title, std::wstring_view text, bool& said) {
        return {WideString(title), [text = WideString(text), &said](DialogItems box) {
                    said = gui::FindChild(box, text).Exists();
                    gui::PressButton(gui::FindChild(box, L"OK"));
                }};
    }

    // The system's newer folder picker, which takes a typed path; the older one of Wine cannot be steered there.
    const ScopedOsVersion system{OsVersion{.major = 10}};
    LoopbackServer* server = nullptr;
    WideString downloads = folder.Path(L"downloads");
    std::vector<UniqueKernelHandle> started;
    CloudTransfers transfers{[this](std::wstring_view url) { return StartProgramWithRedirect(url, started); }};
    const ScopedService<CloudStorage> service{transfers};
    // Where later starts of the program find this one.
    const InstanceWindow instance{window->Handle(),
                                  [](const StringList& arguments) { EXPECT_TRUE(DispatchBrowserReturn(arguments)); }};
};

// For each service: the upload command signs in through the browser and a second start of the program, and stores
// the score; the download command lists it, fetches it into another folder, byte for byte, and opens it there.
// Nothing of the sign-in is readable in a registry export.
TEST_F(CloudTransferTest, SignsInUploadsAndDownloadsThroughTheWindowsCommands) {
    const WideString score = WriteSong(L"Één.vnl", L"Lied");
    Open(score);
    for (const Service& cloud : Services) {
        SCOPED_TRACE(WideToUtf8(cloud.name));
        {
            const User user{UploadAsProposed(), Press(L"Upload voltooid", L"OK")};
            window->Run(cloud.upload);
        }
        const WideString copy = JoinPath(downloads, L"Één.vnl");
        ASSERT_TRUE(DeleteFileW(copy.c_str()) || !FileExists(copy));
        {
            const User user{ChooseFile(L"Één.vnl"), ChooseFolder(downloads)};
            window->Run(cloud.download);
        }
        EXPECT_EQ(ReadWholeFile(copy, 0), ReadWholeFile(score, 0));
        EXPECT_EQ(Active().GetScore().filePath, copy);
    }
    EXPECT_EQ(started.size(), 2u) << "one sign-in for each service";

    const SettingsKey drive = SettingsKey::User(L"GoogleDriveAuthCache");
    const StringList secrets = {
        SettingsKey::User(L"DropboxV2").ReadProtected(L"Token").value_or(WideString()),
        drive.ReadProtected(L"AccessToken").value_or(WideString()),
        drive.ReadProtected(L"RefreshToken").value_or(WideString()),
    };
    const ByteString exported = ExportUserSoftwareSettings(folder.Path(L"settings.reg"));
    ASSERT_NE(exported.find("GoogleDriveAuthCache"), exported.npos);
    for (const WideString& secret : secrets) {
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(exported.find(WideToUtf8(secret)), exported.npos) << WideToUtf8(secret);
    }
}

// A download that breaks off halfway leaves the file that the user agreed to replace as it was, and says so.
TEST_F(CloudTransferTest, ABrokenDownloadLeavesTheFileOfThatNameAsItWas) {
    const WideString dies = WriteSong(L"dies.vnl", L"Breekt af", 40);
    for (const Service& cloud : Services) {
        SCOPED_TRACE(WideToUtf8(cloud.name));
        const std::unique_ptr<CloudStorageProvider> provider = transfers.MakeProvider(*window, cloud.provider);
        ScopedProgressWindow progress(L"Aanmelden", window->Handle());
        ASSERT_EQ(provider->Authorize(progress, CloudAccessLevel::OwnFiles), TaskResult::Done);
        ASSERT_EQ(provider->Upload(progress, L"/dies.vnl", dies, nullptr, true, {}), TaskResult::Done);
        progress.Close();

        const WideString existing = JoinPath(downloads, L"dies.vnl");
        ASSERT_TRUE(WriteWholeFile(existing, AsBytes(std::string_view("the old score"))));
        const size_t tabs = TabCount();
        bool said = false;
        {
            const User user{ChooseFile(L"dies.vnl"), ChooseFolder(downloads),
                            Press(L"Bestand bestaat al", L"Overschrijven"),
                            Expect(L"Downloadfout", L"Download Mislukt", said)};
            window->Run(cloud.download);
        }
        EXPECT_TRUE(said);
        EXPECT_EQ(AsText(ReadWholeFile(existing, 0).value_or(ByteBuffer())), "the old score");
        EXPECT_EQ(vesk::ListFolder(downloads).size(), 1u) << "nothing is left beside it";
        EXPECT_EQ(TabCount(), tabs);
    }
}

// Without a score only the downloads can be chosen; a download of anything but a score loads nothing and says so.
TEST_F(CloudTransferTest, WithoutAScoreOnlyDownloadsAndOnlyScoresAreLoaded) {
    const WideString notes = folder.Path(L"notes.txt");
    ASSERT_TRUE(WriteWholeFile(notes, AsBytes(std::string_view("geen muziek"))));
    ASSERT_EQ(TabCount(), 0u);
    for (const Service& cloud : Services) {
        SCOPED_TRACE(WideToUtf8(cloud.name));
        EXPECT_FALSE(window->Commands().IsEnabled(cloud.upload));
        EXPECT_TRUE(window->Commands().IsEnabled(cloud.download));
        const std::unique_ptr<CloudStorageProvider> provider = transfers.MakeProvider(*window, cloud.provider);
        ScopedProgressWindow progress(L"Aanmelden", window->Handle());
        ASSERT_EQ(provider->Authorize(progress, CloudAccessLevel::OwnFiles), TaskResult::Done);
        ASSERT_EQ(provider->Upload(progress, L"/notes.txt", notes, nullptr, true, {}), TaskResult::Done);
        progress.Close();

        bool said = false;
        {
            const User user{
                ChooseFile(L"notes.txt"),
                Expect(L"Downloadfout",
                       L"Het geselecteerde item is geen Varnelo-bestand. Geen nieuwe partituur geladen.", said)};
            window->Run(cloud.download);
        }
        EXPECT_TRUE(said);
        EXPECT_EQ(TabCount(), 0u);
        EXPECT_TRUE(vesk::ListFolder(downloads).empty());
    }
}

// A score that is no score file yet, such as a new one or one imported from MIDI, is first saved as one.
TEST_F(CloudTransferTest, AScoreThatIsNoScoreFileIsSavedBeforeItIsUploaded) {
    window->Run(Command::NewTrebleScore);
    ASSERT_EQ(TabCount(), 1u);
    {
        const User user{Dismiss(L"Bewaar Als")};
        window->Run(Command::SaveToDropbox);
    }
    EXPECT_TRUE(server->Requests().empty()) << "nothing is sent without a file";
    const WideString saved = folder.Path(L"Één.vnl");
    {
        const User user{PickFile(L"Bewaar Als", saved), UploadAsProposed(), Press(L"Upload voltooid", L"OK")};
        window->Run(Command::SaveToDropbox);
    }
    EXPECT_TRUE(FileExists(saved));
    EXPECT_EQ(Active().GetScore().filePath, saved);
}

/// Whether the window was asked to stop standing above every other since this began.
class TopmostWatch {
public:
    explicit TopmostWatch(HWND window) {
        watched = window;
        cleared = false;
        hook_.reset(SetWindowsHookExW(WH_CALLWNDPROC, &Watch, nullptr, GetCurrentThreadId()));
    }

    static inline HWND watched = nullptr;
    static inline bool cleared = false;

private:
    static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
        const auto& call = *reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && call.hwnd == watched && call.message == WM_WINDOWPOSCHANGING) {
            const auto& position = *reinterpret_cast<const WINDOWPOS*>(call.lParam);
            if (position.hwndInsertAfter == HWND_NOTOPMOST &&
                (position.flags & (SWP_NOMOVE | SWP_NOSIZE)) == (SWP_NOMOVE | SWP_NOSIZE)) {
                cleared = true;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    UniqueHandle<HHOOK, UnhookWindowsHookEx> hook_;
};

// Once the browser has shown the sign-in page, the window comes back to the front, no longer kept above the rest,
// neither moved nor sized.
TEST_F(CloudTransferTest, ASignInBringsTheWindowBackNoLongerOnTop) {
    for (const Service& cloud : Services) {
        SCOPED_TRACE(WideToUtf8(cloud.name));
        ScopedProgressWindow progress(L"Aanmelden", window->Handle());
        const TopmostWatch watch(window->Handle());
        ASSERT_EQ(transfers.MakeProvider(*window, cloud.provider)->Authorize(progress, CloudAccessLevel::OwnFiles),
                  TaskResult::Done);
        EXPECT_TRUE(TopmostWatch::cleared);
    }
}

// A sign-in that comes back with another "state" stores nothing, says why, and uploads nothing.
TEST_F(CloudTransferTest, ASignInWithAnotherStateStoresNothing) {
    Open(WriteSong(L"Één.vnl", L"Lied"));
    UseKey(L"wrongstate");
    for (const Service& cloud : Services) {
        SCOPED_TRACE(WideToUtf8(cloud.name));
        bool said = false;
        {
            const User user{Expect(L"Fout", L"Kon toegangstoken van antwoord niet parseren.", said)};
            window->Run(cloud.upload);
        }
        EXPECT_TRUE(said);
        EXPECT_FALSE(HasStoredSignIn());
    }
    for (const JsonNode& request : server->Requests()) {
        EXPECT_FALSE(request.GetText(L"path").starts_with(L"/2/files/upload")) << WideToUtf8(request.GetText(L"path"));
        EXPECT_FALSE(request.GetText(L"path").starts_with(L"/upload/")) << WideToUtf8(request.GetText(L"path"));
    }
}

// Once signed in, a server whose certificate does not prove it gets no request, so no token; the upload says in
// Dutch that the service cannot be reached, the download records that it could not sign in.
TEST_F(CloudTransferTest, ACertificateThatDoesNotProveTheServerGetsNoToken) {
    Open(WriteSong(L"Één.vnl", L"Lied"));
    for (const Service& cloud : Services) {
        ScopedProgressWindow progress(L"Aanmelden", window->Handle());
        ASSERT_EQ(transfers.MakeProvider(*window, cloud.provider)->Authorize(progress, CloudAccessLevel::OwnFiles),
                  TaskResult::Done);
    }
    constexpr wchar_t Unreachable[] =
        L"Varnelo kan op dit moment geen verbinding maken met uw cloudservice. Probeer het later nog eens. Mogelijk "
        L"moet "
        L"u zich eerst afmelden bij uw cloudaccount.";
    for (const wchar_t* bad : {L"expired", L"wrongname", L"untrusted"}) {
        // Every request of the second service starts with a renewal of its token at the sign-in host.
        PointAt(bad, false);
        server->Clear();
        for (const Service& cloud : Services) {
            SCOPED_TRACE(WideToUtf8(Format(L"%s %s", cloud.name, bad)));
            bool uploadSaid = false;
            {
                const User user{Expect(L"Upload Mislukt", Unreachable, uploadSaid)};
                window->Run(cloud.upload);
            }
            EXPECT_TRUE(uploadSaid);
            // The download only records why it stopped; a box here would wait for an answer.
            FailureLog failures;
            const ScopedService<Diagnostics> recording(failures);
            window->Run(cloud.download);
            EXPECT_EQ(failures.entries, StringList{L"CloudDn: Couldn't authorize"});
        }
        EXPECT_TRUE(server->Requests().empty());
    }
    EXPECT_TRUE(SettingsKey::User(L"DropboxV2").ReadProtected(L"Token")) << "an unreachable service signs nobody out";
}

}  // namespace
}  // namespace varnelo
