/*
 * Checks code signatures, component installs and the 7-Zip runner against signed sample files,
 * temporary folders, the registry and a loopback server. The signature tests need the test
 * authority, so each trusts it before verifying anything. The names, hosts and digests come from
 * MakerServers, which a ScopedMakerServers puts in force for its scope, so a test can compare the
 * build's empty values with its own. The component tests share a fixture that redirects the
 * component folders and supplies the provider, while a RecordingTask collects errors and plays the
 * user who cancels.
 */
#include <windows.h>

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/install/signed_files.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/install/code_signature.h"
#include "vesk/install/component_install.h"
#include "vesk/install/installer.h"
#include "vesk/install/maker_servers.h"

namespace vesk {
namespace {

// A file passes when one entry of the list is its signer's full name, wherever that entry stands:
// the second row puts two other entries in front of the right one. The last six rows use the right
// name alone, so their refusal comes from the file and not from the list.
TEST(CodeSignature, OnlyThePublishersIntactSignatureUnderATrustedRootPasses) {
    ASSERT_TRUE(TrustTestAuthority());
    const WideString publisher = L"Varnelo Testuitgever";
    const struct {
        std::wstring_view file;
        std::vector<WideString> names;
        bool passes;
    } cases[] = {
        {L"good.exe", {publisher}, true},       {L"good.exe", {L"", L"Iemand Anders", publisher}, true},
        {L"good.exe", {L"", L"", L""}, false},   // empty names match nothing
        {L"good.exe", {L"Varnelo"}, false},      // a part of the name is not the name
        {L"foreign.exe", {publisher}, false},    // the publisher's certificate merely lies in the file
        {L"untrusted.exe", {publisher}, false},  // right name, unknown root
        {L"altered.exe", {publisher}, false},    // changed after signing
        {L"unsigned.exe", {publisher}, false},  {L"missing.exe", {publisher}, false},
    };
    for (const auto& c : cases) {
        // The message names only the last entry, so a row needs at least one name; back() on an
        // empty vector is undefined.
        EXPECT_EQ(VerifyCodeSignature(SignedFile(c.file), c.names).has_value(), c.passes)
            << WideToUtf8(c.file) << " with " << WideToUtf8(c.names.back());
    }
}

TEST(CodeSignature, TheBuiltInPublisherNamesAreEmptySoNothingPasses) {
    ASSERT_TRUE(TrustTestAuthority());
    EXPECT_FALSE(VerifyComponentSignature(SignedFile(L"good.exe")));
    MakerServers servers;
    // One filled slot among empty ones is enough, and it need not be the first.
    servers.publisherNames[1] = L"Varnelo Testuitgever";
    const ScopedMakerServers scoped(servers);
    EXPECT_TRUE(VerifyComponentSignature(SignedFile(L"good.exe")));
}

TEST(CodeSignature, AVerifiedFileCannotBeChangedUntilItIsLetGo) {
    ASSERT_TRUE(TrustTestAuthority());
    const TempFolder folder;
    const WideString copy = folder.Path(L"installer.exe");
    // The test tries to write to and delete the file, so it works on a copy and leaves the sample
    // for the other tests.
    ASSERT_TRUE(CopyFileRetrying(SignedFile(L"good.exe"), copy));
    auto openForWriting = [&] {
        // This open shares both reading and writing, so a refusal comes from the sharing mode of a
        // handle that is already open and not from its own demands.
        return UniqueKernelHandle(CreateFileW(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
    };
    {
        const std::vector<WideString> names = {L"Varnelo Testuitgever"};
        // The optional holds the VerifiedFile for the whole inner block. The checks up to the
        // closing brace depend on it being alive.
        std::optional<VerifiedFile> verified = VerifyCodeSignature(copy, names);
        ASSERT_TRUE(verified);
        EXPECT_FALSE(openForWriting());
        // The error code is read straight after the failed open, since a later system call may
        // overwrite it.
        EXPECT_EQ(GetLastError(), DWORD{ERROR_SHARING_VIOLATION});
        EXPECT_FALSE(DeleteFileW(copy.c_str()));
        // What was checked can still be started.
        WideString commandLine = Format(L"\"%s\" 5", copy);
        STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
        PROCESS_INFORMATION started{};
        // CreateProcessW may write into the command line, so it gets the string's own buffer and
        // not a literal. The 5 in it is the exit code that the sample program is asked to end
        // with.
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &started));
        const UniqueKernelHandle process(started.hProcess);
        const UniqueKernelHandle thread(started.hThread);
        DWORD exitCode = 0;
        // Until the process has ended, GetExitCodeProcess yields STILL_ACTIVE (259) instead of the
        // real code. The limit of ten seconds turns a hanging child into a failure.
        EXPECT_EQ(WaitForSingleObject(process.get(), 10'000), WAIT_OBJECT_0);
        EXPECT_TRUE(GetExitCodeProcess(process.get(), &exitCode));
        EXPECT_EQ(exitCode, 5u);
    }
    // The VerifiedFile went with the block above. The child had to end first as well, because
    // Windows refuses to open the image of a running program for writing.
    EXPECT_TRUE(openForWriting());
}

TEST(CodeSignature, ASetupProgramStartsOnlyUnderThePublishersSignature) {
    ASSERT_TRUE(TrustTestAuthority());
    MakerServers servers;
    servers.publisherNames[0] = L"Varnelo Testuitgever";
    const ScopedMakerServers scoped(servers);
    const struct {
        std::wstring_view file;
        SetupStart expected;
    } cases[] = {
        {L"good.exe", SetupStart::Started},        {L"unsigned.exe", SetupStart::NotSigned},
        {L"altered.exe", SetupStart::NotSigned},   {L"foreign.exe", SetupStart::NotSigned},
        {L"untrusted.exe", SetupStart::NotSigned},
    };
    for (const auto& c : cases) {
        // Zeroed so that a null hProcess afterwards means that nothing was started; only a started
        // program has handles to close and an exit code to check.
        PROCESS_INFORMATION started{};
        EXPECT_EQ(StartVerifiedSetup(SignedFile(c.file), &started), c.expected) << WideToUtf8(c.file);
        if (started.hProcess) {
            const UniqueKernelHandle process(started.hProcess);
            const UniqueKernelHandle thread(started.hThread);
            // Starts at 1 so that a failed read cannot pass for the expected 0.
            DWORD exitCode = 1;
            EXPECT_EQ(WaitForSingleObject(process.get(), 10'000), WAIT_OBJECT_0);
            EXPECT_TRUE(GetExitCodeProcess(process.get(), &exitCode));
            EXPECT_EQ(exitCode, 0u);
        }
    }
}

TEST(MakerServers, TheBuildNamesNoHostAndNoPublisher) {
    const MakerServers servers = BuiltInMakerServers();
    // The loop goes over pointers to the fields, so a newly added host or digest is covered only
    // once it is listed here.
    for (const WideString* value :
         {&servers.versionHost, &servers.componentHost, &servers.webHost, &servers.secondWebHost, &servers.mirrorHost,
          &servers.crashReportHost, &servers.referenceHost, &servers.uninstallReportHost, &servers.sharedZipSha256,
          &servers.packagePublisher}) {
        EXPECT_TRUE(value->empty()) << WideToUtf8(*value);
    }
    for (const WideString& name : servers.publisherNames) {
        EXPECT_TRUE(name.empty()) << WideToUtf8(name);
    }
    EXPECT_FALSE(servers.HasComponentServer());
}

/// The shared component folder inside a test folder, and a stand-in for named components.
class ComponentsTest : public testing::Test {
protected:
    // The order of these members matters: folders_ is built from paths in roots_, and service_
    // refers to provider_. Destruction runs backwards, so the service and the folder roots are
    // restored before the temporary folder goes.
    TempFolder roots_;
    ScopedComponentFolderRoots folders_{ComponentFolderRoots{roots_.Path(L"programs"), roots_.Path(L"roaming")}};
    InstallingComponentProvider provider_;
    ScopedService<ComponentProvider> service_{provider_};
    RecordingTask task_;

    WideString SharedFolder() const {
        return JoinPath(JoinPath(JoinPath(roots_.Path(L"programs"), MakerName), L"Components"), L"Shared");
    }
};

TEST_F(ComponentsTest, AZipComponentIsUnpackedIntoTheSharedFolderAndRecorded) {
    // The file name without its extension becomes the id: toolkit.zip gives the folder "toolkit"
    // and the registry key "Components\toolkit".
    ASSERT_EQ(InstallZipComponent(task_, SignedFile(L"toolkit.zip")), TaskResult::Done);
    const WideString folder = JoinPath(SharedFolder(), L"toolkit");
    EXPECT_EQ(GetComponentPath(L"toolkit"), folder);
    EXPECT_EQ(ReadText(JoinPath(folder, L"parts\\part.txt")), "a part\n");
    const WideString key = Format(L"Software\\%s\\Components\\toolkit", MakerName);
    // The path is recorded for the machine and for the user, so removal has to clear both places.
    EXPECT_EQ(SettingsKey(HKEY_LOCAL_MACHINE, key).ReadString(L"Path"), folder);
    EXPECT_EQ(SettingsKey(HKEY_CURRENT_USER, key).ReadString(L"Path"), folder);
}

TEST_F(ComponentsTest, SharedComponentsGoWithTheLastProgramOfTheMaker) {
    ASSERT_EQ(InstallZipComponent(task_, SignedFile(L"toolkit.zip")), TaskResult::Done);
    const WideString maker = JoinPath(roots_.Path(L"programs"), MakerName);
    // An empty folder is enough to count as another program; no executable is put into it.
    const WideString other = roots_.Path(L"roaming\\Orvik Tindra\\Program Files\\Tunewell");
    ASSERT_TRUE(CreateFolderPath(other));
    EXPECT_TRUE(OtherMakerProgramsRemain());
    ASSERT_TRUE(DeleteFolderTree(other));
    // The components' own folder is no program.
    EXPECT_FALSE(OtherMakerProgramsRemain());

    // Gives the user's maker key a second subkey. The machine's maker key has only the component
    // records and is expected to vanish entirely, while this one must survive.
    SettingsKey(HKEY_CURRENT_USER, Format(L"Software\\%s\\Tunewell", MakerName)).WriteString(L"Kept", L"1");
    // This removes the files along with the records: the maker's whole folder is gone afterwards.
    RemoveComponentRecords();
    EXPECT_FALSE(GetComponentPath(L"toolkit"));
    EXPECT_FALSE(FolderExists(maker));
    EXPECT_FALSE(SettingsKey(HKEY_LOCAL_MACHINE, Format(L"Software\\%s", MakerName)).Exists());
    // The maker's key holds another program's settings, and stays for them.
    EXPECT_FALSE(SettingsKey(HKEY_CURRENT_USER, Format(L"Software\\%s\\Components", MakerName)).Exists());
    EXPECT_TRUE(SettingsKey(HKEY_CURRENT_USER, Format(L"Software\\%s\\Tunewell", MakerName)).Exists());
    // The temporary folder does not cover the registry, so the test deletes the key that it
    // deliberately kept.
    SettingsKey(HKEY_CURRENT_USER, Format(L"Software\\%s", MakerName)).DeleteTree();
}

TEST_F(ComponentsTest, AZipWhoseMemberLeavesItsFolderIsRefused) {
    EXPECT_NE(InstallZipComponent(task_, SignedFile(L"escape.zip")), TaskResult::Done);
    // The shared folder is the parent of the zip's own folder "escape", so a member that climbs
    // one level would land here.
    EXPECT_FALSE(FileExists(JoinPath(SharedFolder(), L"outside.txt")));
    EXPECT_FALSE(GetComponentPath(L"escape"));
}

TEST_F(ComponentsTest, ADownloadedZipMustMatchTheBuildsDigest) {
    const ByteString digest = ReadText(SignedFile(L"toolkit.sha256"));
    // A SHA-256 digest is 32 bytes, hence 64 hexadecimal digits. A line end in the file would
    // already fail here instead of as a puzzling mismatch below.
    ASSERT_EQ(digest.size(), 64u);
    MakerServers servers;
    const ScopedMakerServers scoped(servers);
    EXPECT_EQ(InstallDownloadedZipComponent(task_, SignedFile(L"toolkit.zip")), TaskResult::Failed);  // none named
    servers.sharedZipSha256 = Utf8ToWide(digest);
    // Changes one digit and keeps the length: a final 0 becomes 1, and any other final digit
    // becomes 0, so the result differs from the real digest whatever that is.
    servers.sharedZipSha256.back() = servers.sharedZipSha256.back() == L'0' ? L'1' : L'0';
    {
        const ScopedMakerServers wrong(servers);
        EXPECT_EQ(InstallDownloadedZipComponent(task_, SignedFile(L"toolkit.zip")), TaskResult::Failed);
    }
    EXPECT_FALSE(GetComponentPath(L"toolkit"));
    // One error for the digest that was not named and one for the wrong one; a refusal is reported
    // exactly once.
    EXPECT_EQ(task_.errors.size(), 2u);
    servers.sharedZipSha256 = Utf8ToWide(digest);
    const ScopedMakerServers right(servers);
    EXPECT_EQ(InstallDownloadedZipComponent(task_, SignedFile(L"toolkit.zip")), TaskResult::Done);
}

TEST_F(ComponentsTest, WithoutServersAMissingComponentFailsOnceInDutchAndNothingIsOutdated) {
    EXPECT_FALSE(InstallComponent(task_, L"absent", L"De Afwezige"));
    // The count is taken before the calls below, which fail for the same id and may add errors of
    // their own.
    ASSERT_EQ(task_.errors.size(), 1u);
    EXPECT_NE(task_.errors[0].find(L"De Afwezige"), WideString::npos);
    EXPECT_NE(task_.errors[0].find(L"geen server"), WideString::npos);
    EXPECT_EQ(UpdateComponent(task_, L"absent"), TaskResult::Failed);
    EXPECT_EQ(EnsureComponent(task_, L"absent"), std::nullopt);

    // A recorded component of an old version stays as it is, and nobody is asked.
    const WideString key = Format(L"Software\\%s\\Components\\recorded", MakerName);
    // Any existing file will do as the component's path, since nothing here runs it.
    SettingsKey(HKEY_CURRENT_USER, key).WriteString(L"Path", SignedFile(L"unsigned.exe"));
    SettingsKey(HKEY_CURRENT_USER, key).WriteString(L"Version", L"0.1");
    EXPECT_FALSE(UpdateComponentIfOutdated(task_, L"recorded"));
    // With no server to ask, a component that is present counts as done, unlike the absent one
    // above, for which the same call fails.
    EXPECT_EQ(UpdateComponent(task_, L"recorded"), TaskResult::Done);
    EXPECT_EQ(GetComponentPath(L"recorded"), SignedFile(L"unsigned.exe"));
}

TEST_F(ComponentsTest, AZipThatCameWithTheProgramIsInstalledOnDemand) {
    EXPECT_FALSE(GetComponentPath(L"testkit"));
    const std::optional<WideString> path = EnsureComponent(task_, L"testkit");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, JoinPath(SharedFolder(), L"testkit"));
    EXPECT_EQ(ReadText(JoinPath(*path, L"testkit.txt")), "bundled\n");
    EXPECT_TRUE(task_.errors.empty());
}

/// Knows only the recorded components, not those that the build put beside the tests.
class RecordedComponentsOnly final : public InstallingComponentProvider {
public:
    // The user's record is tried before the machine's. A recorded path counts only while a file or
    // folder is there, so a stale user entry falls through to the machine's.
    std::optional<WideString> GetComponentPath(std::wstring_view id) override {
        for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            const WideString path =
                SettingsKey(root, Format(L"Software\\%s\\Components\\%s", MakerName, id)).ReadString(L"Path");
            if (FileExists(path) || FolderExists(path)) return path;
        }
        return std::nullopt;
    }
};

/// The transcription's model is shared as a zip: it comes from the component server into the shared folder, is
/// unpacked there only when it is the file the build names, and the zip goes.
TEST_F(ComponentsTest, TheSharedZipComesFromTheServerAndIsUnpackedOnlyWhenItIsTheNamedFile) {
    RecordedComponentsOnly recorded;
    // Takes the place of the fixture's provider until the test ends. Being declared later, it is
    // undone before the fixture's own service.
    const ScopedService<ComponentProvider> onlyRecorded(recorded);
    LoopbackServer& server = LoopbackServer::Shared();
    ASSERT_TRUE(server.IsRunning());
    const std::optional<ByteBuffer> zip = ReadWholeFile(SignedFile(L"toolkit.zip"), 0);
    ASSERT_TRUE(zip);
    ASSERT_TRUE(server.Serve("/components/shared/transcription.zip", *zip));
    MakerServers servers;
    servers.componentHost = Format(L"localhost:%d", server.Port(L"http"));
    servers.sharedZipSha256 = Utf8ToWide(ReadText(SignedFile(L"toolkit.sha256")));
    // Spoils the last digit, so the first download arrives whole but is not the named file.
    servers.sharedZipSha256.back() = servers.sharedZipSha256.back() == L'0' ? L'1' : L'0';
    {
        const ScopedMakerServers wrong(servers);
        EXPECT_FALSE(InstallComponent(task_, SharedZipComponentId));
        EXPECT_EQ(task_.errors.size(), 1u);
    }
    EXPECT_FALSE(GetComponentPath(SharedZipComponentId));
    servers.sharedZipSha256 = Utf8ToWide(ReadText(SignedFile(L"toolkit.sha256")));
    const ScopedMakerServers right(servers);
    // Forgets the request of the refused install, so that the single request counted below belongs
    // to the second one.
    server.Clear();
    EXPECT_TRUE(InstallComponent(task_, SharedZipComponentId));
    EXPECT_EQ(GetComponentPath(SharedZipComponentId), JoinPath(SharedFolder(), L"transcription"));
    EXPECT_EQ(ReadText(JoinPath(SharedFolder(), L"transcription\\parts\\part.txt")), "a part\n");
    EXPECT_FALSE(FileExists(JoinPath(SharedFolder(), L"transcription.zip")));
    const std::vector<JsonNode> requests = server.Requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].GetString(L"path"), L"/components/shared/transcription.zip");
}

TEST_F(ComponentsTest, AnInstallWaitsForAnyOtherAndCancellingTheWaitInstallsNothing) {
    // Another thread, as another process would, installs some other component until it is told to stop.
    const UniqueKernelHandle held(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const UniqueKernelHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // A Windows mutex belongs to a thread, and its owner can take it again without waiting. Held
    // by the test's own thread, it would not make the install wait.
    std::thread other([&] {
        const UniqueKernelHandle mutex(CreateMutexW(nullptr, TRUE, L"Global\\Orvik Software Component Install"));
        SetEvent(held.get());
        WaitForSingleObject(done.get(), INFINITE);
        ReleaseMutex(mutex.get());
    });
    // Without this wait the install could reach the mutex before the other thread has it, and
    // nothing would be tested.
    WaitForSingleObject(held.get(), INFINITE);
    // Set before the call, because the other thread lets go only after the install has returned; a
    // wait that ignored the cancellation would never end.
    task_.cancelled = true;
    EXPECT_FALSE(InstallComponent(task_, L"testkit"));
    EXPECT_FALSE(GetComponentPath(L"testkit"));
    // A cancelled wait is the user's own choice and is not reported as an error.
    EXPECT_TRUE(task_.errors.empty());
    SetEvent(done.get());
    // The join makes sure that the mutex is released before the second install, and a std::thread
    // destroyed while joinable ends the program.
    other.join();

    task_.cancelled = false;
    EXPECT_TRUE(InstallComponent(task_, L"testkit"));
}

TEST_F(ComponentsTest, IdsThatWouldFormPathsOrArgumentsAreRefused) {
    // The ids hold path separators, a quote that would close an argument, a drive colon, the
    // parent folder and nothing at all. InstallComponent has to refuse them itself, not rely on
    // its caller having asked IsSafeComponentId.
    for (const std::wstring_view id : {L"..\\evil", L"a/b", L"a\\b", L"x\" -quiet", L"c:x", L"..", L""}) {
        EXPECT_FALSE(IsSafeComponentId(id)) << WideToUtf8(id);
        EXPECT_FALSE(InstallComponent(task_, id));
    }
    EXPECT_TRUE(IsSafeComponentId(L"7za32"));
    EXPECT_TRUE(IsSafeComponentId(L"zlib1v3"));
}

/// Answers the stand-in for the unpacker, which ends with the code that is its last argument.
class StandInUnpacker : public InstallingComponentProvider {
public:
    std::optional<WideString> GetComponentPath(std::wstring_view id) override {
        return id == SevenZipComponent ? std::optional(SignedFile(L"unsigned.exe")) : std::nullopt;
    }
};

TEST(SevenZip, TheUnpackersExitCodeDecides) {
    RecordingTask task;
    // Runs before StandInUnpacker is in force, so that the lookup finds no program to start.
    EXPECT_EQ(Run7Zip(task, L"x 0"), TaskResult::Failed);  // no unpacker at all
    StandInUnpacker unpacker;
    const ScopedService<ComponentProvider> scoped(unpacker);
    EXPECT_EQ(Run7Zip(task, L"x 0"), TaskResult::Done);
    // The last argument is the exit code: 0 above gives Done, while 2 here and 7 below both give
    // Failed, whatever the command letter.
    EXPECT_EQ(Run7Zip(task, L"x 2"), TaskResult::Failed);
    EXPECT_EQ(Run7Zip(task, L"a 7"), TaskResult::Failed);
}

}  // namespace
}  // namespace vesk
