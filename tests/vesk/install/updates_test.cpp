#include <windows.h>

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/install/signed_files.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/install/component_install.h"
#include "vesk/install/crash_report.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/update_check.h"

namespace vesk {
namespace {

/// Children started meanwhile see the variable.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const wchar_t* name, const WideString& value) : name_(name) {
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedEnvironmentVariable() { SetEnvironmentVariableW(name_, nullptr); }

private:
    const wchar_t* name_;
};

TEST(VersionFile, FieldsComeInOrderAndAllThreeMustBeThere) {
    const struct {
        std::string_view text;
        std::optional<double> version;
        std::wstring_view info = {};
    } cases[] = {
        {"version=10.60&info=https://x.test/nieuw&download=y", 10.60, L"https://x.test/nieuw"},
        {"junk version=11&junk info=é&download=", 11, L"é"},
        {"version=10.60&info=https://x.test/nieuw", std::nullopt},  // no download field
        {"info=a&version=10.60&download=b", std::nullopt},          // out of order
        {"version=1,5&info=a&download=b", 1, L"a"},                 // the decimal point is "."
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<VersionInfo> info = ParseVersionFile(c.text);
        ASSERT_EQ(info.has_value(), c.version.has_value()) << c.text;
        if (info) {
            EXPECT_DOUBLE_EQ(info->version, *c.version) << c.text;
            EXPECT_EQ(info->infoAddress, c.info) << c.text;
        }
    }
    // Cutting instead of rounding would store 16.06 as 1605.
    EXPECT_EQ(VersionHundredths(16.06), 1606);
    EXPECT_EQ(VersionHundredths(10.60), 1060);
}

TEST(UpdateCheck, WithoutAVersionServerNothingIsAskedAndTheUserIsTold) {
    // A build old enough to check, after a crash, on a system that still gets new versions.
    const ScopedBuildDate old(BuildDate{CurrentTime() - 3 * 365 * SecondsPerDay});
    const ScopedOsVersion newest(OsVersion{.major = 10, .minor = 1});
    WriteSettingBool(sections::Settings, L"VersionCheckAfterCrash", true);
    EXPECT_TRUE(StartupUpdateCheck());
    EXPECT_FALSE(UserSettingExists(sections::Settings, L"VersionCheckAfterCrash"));

    bool told = false;
    const gui::ExpectDialog user(L"Geen Versie-informatie", [&](DialogItems box) {
        gui::Screenshot(box, L"update-unknown");
        told = true;
        gui::PressKey(VK_RETURN);
    });
    CheckForUpdatesNow(nullptr);
    EXPECT_TRUE(told);
    EXPECT_FALSE(CanSendProblemReports());
}

/// The maker's servers on loopback, with the test publisher.
class ServersOnLoopback : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.IsRunning());
        ASSERT_TRUE(TrustTestAuthority());
        server_.Clear();
    }

    void ServeVersion(std::string_view version, int status = 200) {
        const ByteString text = Format("version=%s&info=https://localhost/nieuw&download=varnelosetup", version);
        ASSERT_TRUE(server_.Serve("/versions/varnelo_nl.txt", AsBytes(text), status));
    }

    void ServeInstaller(std::string_view path, std::wstring_view signedFile) {
        const ByteString bytes = ReadText(SignedFile(signedFile));
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(server_.Serve(path, AsBytes(bytes)));
    }

    std::vector<WideString> RequestedPaths() {
        std::vector<WideString> paths;
        for (const JsonNode& request : server_.Requests()) paths.push_back(request.GetString(L"path"));
        return paths;
    }

    /// The command lines that the stand-in installer was started with.
    WideString Started() const {
        const std::optional<ByteBuffer> log = ReadWholeFile(log_, 0);
        return log ? WideString(reinterpret_cast<const wchar_t*>(log->data()), log->size() / sizeof(wchar_t))
                   : WideString();
    }

    LoopbackServer& server_ = LoopbackServer::Shared();
    MakerServers servers_ = [this] {
        MakerServers servers;
        const WideString host = Format(L"localhost:%d", server_.Port(L"http"));
        servers.versionHost = host;
        servers.componentHost = host;
        servers.publisherNames[2] = TestPublisher;
        return servers;
    }();
    ScopedMakerServers scopedServers_{servers_};
    TempFolder folder_;
    WideString log_ = folder_.Path(L"started.txt");
    RecordingTask task_;
};

TEST_F(ServersOnLoopback, TheVersionFileCountsOnlyWithStatus200) {
    ServeVersion("10.60");
    VersionInfo info;
    ASSERT_EQ(FetchVersionInfo(task_, info), TaskResult::Done);
    EXPECT_DOUBLE_EQ(info.version, 10.60);
    EXPECT_EQ(info.infoAddress, L"https://localhost/nieuw");
    ServeVersion("10.70", 404);
    EXPECT_EQ(FetchVersionInfo(task_, info), TaskResult::Failed);
    EXPECT_DOUBLE_EQ(info.version, 10.60);
}

TEST_F(ServersOnLoopback, AYoungBuildStartsWithoutAskingTheServer) {
    const ScopedBuildDate young(BuildDate{CurrentTime() - 30 * SecondsPerDay});
    const ScopedOsVersion newest(OsVersion{.major = 10, .minor = 1});
    ServeVersion("10.60");
    EXPECT_TRUE(StartupUpdateCheck());
    EXPECT_TRUE(RequestedPaths().empty());
}

TEST_F(ServersOnLoopback, ANewerVersionIsOfferedAndOnlyTheMakersInstallerRuns) {
    const ScopedBuildDate old(BuildDate{CurrentTime() - 3 * 365 * SecondsPerDay});
    // A system newer than any known is released "at the end of time"; adding five years to that must not overflow.
    const ScopedOsVersion newest(OsVersion{.major = 10, .minor = 1});
    const ScopedEnvironmentVariable logged(L"VARNELO_PAYLOAD_LOG", log_);
    ServeVersion("10.60");
    ServeInstaller("/components/nl/varnelosetup.exe", L"unsigned.exe");
    {
        const gui::ExpectDialog offer(L"Nieuwere Versie Beschikbaar", [](DialogItems box) {
            gui::Screenshot(box, L"update-offer");
            gui::Click(gui::FindChild(box, L"Update"));
        });
        bool told = false;
        const gui::ExpectDialog failure(L"Fout", [&](DialogItems box) {
            gui::Screenshot(box, L"update-failed");
            told = gui::FindChild(box,
                                  L"Het installatieprogramma kon niet worden gedownload. Controleer uw "
                                  L"internetverbinding en firewallinstellingen en probeer het later opnieuw.")
                       .Exists();
            gui::PressKey(VK_RETURN);
        });
        // A refused installer lets start-up go on.
        EXPECT_TRUE(StartupUpdateCheck());
        EXPECT_TRUE(told);
    }
    EXPECT_EQ(Started(), L"");
    EXPECT_EQ(ReadSettingInt(sections::Settings, L"NewerVersion", 0), 1060);
    EXPECT_EQ(ReadSettingInt(sections::Settings, L"OSCheck", 0), 1001);

    // After a crash the same system is asked about again. The newer version is known now, so only the installer is
    // fetched; a signed one runs and the program ends.
    WriteSettingBool(sections::Settings, L"VersionCheckAfterCrash", true);
    ServeInstaller("/components/nl/varnelosetup.exe", L"good.exe");
    server_.Clear();
    {
        const gui::ExpectDialog offer(L"Nieuwere Versie Beschikbaar",
                                      [](DialogItems box) { gui::Click(gui::FindChild(box, L"Update")); });
        EXPECT_FALSE(StartupUpdateCheck());
    }
    EXPECT_EQ(RequestedPaths(), std::vector<WideString>({L"/components/nl/varnelosetup.exe"}));
    ASSERT_TRUE(gui::WaitUntil([&] { return !Started().empty(); }));
    EXPECT_NE(Started().find(L"-instby vcVarnelo"), WideString::npos) << WideToUtf8(Started());
}

TEST_F(ServersOnLoopback, AComponentFromTheServerIsVerifiedBeforeItRuns) {
    const ScopedEnvironmentVariable logged(L"VARNELO_PAYLOAD_LOG", log_);
    const WideString installed = folder_.Write(L"fetched.dll", "component");
    const RegistryRoot* scratch = ScopedRegistryRoot::Current();
    ASSERT_NE(scratch, nullptr);
    const ScopedEnvironmentVariable records(L"VARNELO_PAYLOAD_COMPONENT",
                                            Format(L"%s\\%p\\Software\\%s\\Components\\fetched=%s", scratch->path,
                                                   HKEY_CURRENT_USER, MakerName, installed));

    // Foreign on the component server and unsigned on the web server: nothing runs, and the user is told once.
    servers_.webHost = servers_.componentHost;
    const ScopedMakerServers withWeb(servers_);
    // Left to the browser, the installer is not run by the user either.
    ServeInstaller("/components/nl/fetched.exe", L"foreign.exe");
    ServeInstaller("/components/fetched.exe", L"unsigned.exe");
    int asked = 0;
    {
        const gui::ExpectDialog question(L"Install-on-demand-onderdeel kan niet worden geïnstalleerd",
                                         [&](DialogItems box) {
                                             ++asked;
                                             EXPECT_TRUE(gui::FindChild(box, L"Doorgaan").Exists());
                                             gui::Click(gui::FindChild(box, L"Annuleer"));
                                         });
        EXPECT_FALSE(InstallComponent(task_, L"fetched"));
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Started(), L"");
    ASSERT_EQ(task_.errors.size(), 1u);
    EXPECT_NE(task_.errors[0].find(L"/components/fetched.exe"), WideString::npos);
    EXPECT_FALSE(GetComponentPath(L"fetched"));

    ServeInstaller("/components/nl/fetched.exe", L"good.exe");
    EXPECT_TRUE(InstallComponent(task_, L"fetched"));
    EXPECT_EQ(GetComponentPath(L"fetched"), installed);
    EXPECT_NE(Started().find(L"-LQUIET -instby coVarnelo"), WideString::npos) << WideToUtf8(Started());
}

/// An installer that the component server offers without the maker's signature is fetched again from the web server;
/// when neither has it signed, a program's installation says so.
TEST_F(ServersOnLoopback, AnInstallerWithAForeignSignatureIsFetchedAgainFromTheWebServer) {
    const ScopedEnvironmentVariable logged(L"VARNELO_PAYLOAD_LOG", log_);
    const WideString host = servers_.componentHost;
    servers_.componentHost = host + L"/first";
    servers_.webHost = host + L"/second";
    const ScopedMakerServers twoServers(servers_);
    ServeInstaller("/first/components/nl/kit.exe", L"foreign.exe");
    ServeInstaller("/second/components/nl/kit.exe", L"good.exe");
    server_.Clear();
    EXPECT_EQ(DownloadAndStartInstaller(task_, L"kit", {}, L"su", RejectedInstaller::Report), TaskResult::Done);
    EXPECT_EQ(RequestedPaths(),
              std::vector<WideString>({L"/first/components/nl/kit.exe", L"/second/components/nl/kit.exe"}));
    ASSERT_TRUE(gui::WaitUntil([&] { return !Started().empty(); }));
    EXPECT_NE(Started().find(L"-instby suVarnelo"), WideString::npos) << WideToUtf8(Started());
    EXPECT_TRUE(task_.errors.empty());

    ServeInstaller("/second/components/nl/kit.exe", L"foreign.exe");
    EXPECT_EQ(DownloadAndStartInstaller(task_, L"kit", {}, L"su", RejectedInstaller::Report), TaskResult::Failed);
    ASSERT_EQ(task_.errors.size(), 1u);
    EXPECT_EQ(task_.errors[0],
              L"Kan de installatie op aanvraag onderdeelhandtekening niet verifiëren. Neem contact op "
              L"met Orvik-ondersteuning.");
}

/// A recorded component is installed anew only when the version server lists a higher version; a version file that
/// cannot be had counts as 1.0.
TEST_F(ServersOnLoopback, ARecordedComponentIsUpdatedOnlyWhenTheServerListsANewerVersion) {
    const ScopedEnvironmentVariable logged(L"VARNELO_PAYLOAD_LOG", log_);
    InstallingComponentProvider provider;
    const ScopedService<ComponentProvider> installing(provider);
    const WideString installed = folder_.Write(L"kit.dll", "component");
    const SettingsKey record(HKEY_CURRENT_USER, Format(L"Software\\%s\\Components\\kit", MakerName));
    record.WriteString(L"Path", installed);
    ServeInstaller("/components/nl/kit.exe", L"good.exe");
    const struct {
        const char* served;      // nullptr: no version file
        const wchar_t* version;  // nullptr: no "Version" value
        bool updates;
    } cases[] = {
        {"version=2.5", L"2.1", true}, {"version=2.5", L"2.5", false}, {"version=2.5", L"3.0", false},
        {nullptr, nullptr, false},     {nullptr, L"0.9", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Format("%s %s", c.served ? c.served : "none", c.version ? WideToUtf8(c.version) : "none"));
        ASSERT_TRUE(server_.Serve("/versions/components/kit_nl.txt",
                                  AsBytes(std::string_view(c.served ? c.served : "")), c.served ? 200 : 404));
        if (c.version) {
            record.WriteString(L"Version", c.version);
        } else {
            record.DeleteValue(L"Version");
        }
        DeleteFileW(log_.c_str());
        EXPECT_EQ(UpdateComponent(task_, L"kit"), TaskResult::Done);
        if (c.updates) {
            EXPECT_TRUE(gui::WaitUntil([&] { return !Started().empty(); }));
        }
        EXPECT_EQ(Started().find(L"-instby coVarnelo") != WideString::npos, c.updates) << WideToUtf8(Started());
    }
    record.DeleteTree();
}

}  // namespace
}  // namespace vesk
