#include "app/application.h"

#include <objbase.h>

#include <algorithm>

#include "app/export/video_export_command.h"
#include "app/frame/main_score_window.h"
#include "app/help/component_notices.h"
#include "app/help/web_pages.h"
#include "app/install/product_installation.h"
#include "app/services/cd_audio_services.h"
#include "app/services/optional_services.h"
#include "app/services/program_suite.h"
#include "app/services/updates.h"
#include "app/sharing/cloud_transfers.h"
#include "app/start/run_record.h"
#include "app/start/single_instance.h"
#include "app/start/splash_window.h"
#include "app/start/termination_marker.h"
#include "app/transcription/transcriber_service.h"
#include "score/engrave/symbols/score_text.h"
#include "score/format/tuning_file.h"
#include "vesk/audio/audio_decoder_tools.h"
#include "vesk/audio/vst_scan.h"
#include "vesk/core/child_tool.h"
#include "vesk/core/com.h"
#include "vesk/core/command_line.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/dynamic_library.h"
#include "vesk/core/features.h"
#include "vesk/core/path.h"
#include "vesk/core/process.h"
#include "vesk/core/scope.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/core/worker_thread.h"
#include "vesk/gen/registry_diagnostics.h"
#include "vesk/image/gdiplus_session.h"
#include "vesk/install/component_install.h"
#include "vesk/install/crash_report.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/toast_notifications.h"
#include "vesk/net/cloud_storage.h"
#include "vesk/video/ffmpeg_scaler.h"
#include "vesk/window/message_loop.h"

namespace varnelo {
namespace {

struct MaintenanceOption {
    std::wstring_view name;
    /// The program's own path and the option included.
    size_t leastArguments = 2;
};

/// As the first argument; they take over before the start-up checks.
constexpr MaintenanceOption MaintenanceOptions[] = {
    {L"-installsched"},
    {L"-notifyinstalled"},
    {L"-systemnotifyevent"},
    {L"-extfind"},
    {L"-extsuite"},
    {L"-addfiletyperunspecial", 6},
    {L"-addremfiletyperunspecial", 7},
    {L"-addremfiletyperun", 7},
    {L"-remfiletyperunspecial", 4},
    {L"-suite"},
};

/// A scheme is the same in any letter case.
bool IsOwnSchemeAddress(std::wstring_view argument) {
    return ToLower(argument.substr(0, OwnUrlScheme.size())) == OwnUrlScheme;
}

bool HasOption(const StringList& arguments, std::wstring_view option) {
    return arguments.size() > 1 && std::find(arguments.begin() + 1, arguments.end(), option) != arguments.end();
}

/// A hidden switch for the tests of crash reports: a named worker thread crashes once the main window is up.
constexpr wchar_t CrashTestOption[] = L"-crashtest";

StringList WithoutOption(StringList arguments, std::wstring_view option) {
    std::erase(arguments, option);
    return arguments;
}

void CrashOnPurpose(TaskContext&) {
    // An address that no program can write, in the program's own code: an access violation of this module.
    *reinterpret_cast<volatile int*>(uintptr_t{16}) = 0;
}

/// Values of the start-up checks that a fresh installation starts over.
constexpr std::wstring_view CheckValues[] = {L"VersionCheckAfterCrash", L"LastCrashCheck", L"OSCheck",
                                             L"OSCheckWinRelease", L"NewerVersion"};

WideString CurrentFolder() {
    WideString folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return folder;
}

/// Under Wine the program's own folder is the current one, where the system would leave it elsewhere.
void EnterProgramFolderUnderWine(const StringList& arguments) {
    if (arguments.empty() || !IsRunningUnderWine()) return;
    const WideString folder = GetFolderPart(arguments[0]);
    if (!folder.empty()) SetCurrentDirectoryW(folder.c_str());
}

WideString AbsolutePath(const WideString& path) {
    WideString full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full.empty() ? path : full;
}

void DeclareDpiAwareness() {
    // Loaded once, and kept for the rest of the run.
    static const DynamicLibrary user = DynamicLibrary::System(L"user32.dll");
    if (const auto declare = user.Find<BOOL WINAPI()>("SetProcessDPIAware")) declare();
}

void InitLibraries() {
    const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_USEREX_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterSvgDecoder();
    SetPlanarScaler(FfmpegPlanarScaler());
    InitModelDefaults();
    TuningPresets::Instance().SetStore(std::make_unique<TuningFile>());
    IsFeatureOn(Feature::Control);  // Every installation carries a choice for the control group.
    CreateLogFolder();
    RegisterProgramNotices();
}

/// The system starts this process to serve a click on one of the program's notifications. Once the click has come,
/// the program starts in a process of its own, as from its shortcut, and this one ends.
int HandleNotificationActivation() {
    if (!RunToastActivationServer()) return EXIT_SUCCESS;
    // The click gave this process the right to come to the front; the program's own process takes it over.
    AllowSetForegroundWindow(ASFW_ANY);
    static_cast<void>(RunProcessWaitIdle(QuoteArgument(ExecutablePath()), SW_SHOWNORMAL));
    return EXIT_SUCCESS;
}

/// Opens what later starts hand over, but never in the middle of a dialog or of other work on the scores.
class ForwardedStarts {
public:
    /// Later starts find this copy from now on; what they send is dropped until the main window exists.
    explicit ForwardedStarts(MainScoreWindow& window)
        : window_(window), instance_(nullptr, [this](const StringList& arguments) { Receive(arguments); }) {}

    /// The main window exists: what later starts send is taken from now on.
    void Attach() { instance_.SetMainWindow(window_.Handle()); }

    /// Until then they wait.
    void BeginOpening() {
        busy_ = false;
        OpenWaiting();
    }

private:
    void Receive(const StringList& arguments) {
        // A sign-in that waits for this address keeps the window disabled.
        if (DispatchBrowserReturn(arguments)) return;
        // A start without files only asks for the window; the files' opener raises it for files.
        if (arguments.size() == 1) window_.BringToFront();
        waiting_.push_back(arguments);
        OpenWaiting();
    }

    void OpenWaiting() {
        if (busy_ || waiting_.empty()) return;
        if (!window_.IsEnabled() || window_.CurrentCommand() != Command::None) {
            return retry_.StartOnce(RetryTime, [this] { OpenWaiting(); });
        }
        const ScopedValue opening(busy_, true);
        for (; !waiting_.empty() && window_.Exists(); waiting_.pop_front()) window_.OpenCommandLine(waiting_.front());
    }

    static constexpr std::chrono::milliseconds RetryTime{250};

    MainScoreWindow& window_;
    std::deque<StringList> waiting_;
    bool busy_ = true;
    Timer retry_;
    InstanceWindow instance_;
};

void RunMainWindow(const StringList& arguments, StartupMutex& startup) {
    const TerminationMarker marker;
    // The splash goes by itself (after its time, at a click, or when the user turns to another program); one still
    // shown when the loop ends goes after the main window.
    SplashWindow splash;
    splash.Show();
    MainScoreWindow window;
    RegisterToastActivatorClassObject();
    WorkerThread crashTest("CRSH", CrashOnPurpose);
    ForwardedStarts laterStarts(window);
    if (!window.Create()) return;
    laterStarts.Attach();
    SetProgramPhase(ProgramPhase::InterfaceStartUp);
    startup.Release();
    window.RestorePlacement();
    window.RecordInteractionMode();

    // A hang that the system ends from now on counts as an abnormal end, and can be reported.
    std::ignore = RegisterHangRecovery();
    if (marker.PreviousRunWasCutShort() && Service<Updates>().TakesProblemReports())
        AskAboutAbnormalTermination(window);
    OpenStartArguments(window, WithoutOption(arguments, CrashTestOption));
    laterStarts.BeginOpening();
    if (HasOption(arguments, CrashTestOption)) std::ignore = crashTest.Start();
    SetProgramPhase(ProgramPhase::MessageLoop);
    RunDialogLoop(window);
    DiscardQueuedMessages();
    SetProgramPhase(ProgramPhase::GlobalTearDown);
}

void RunApplication(const StringList& arguments, StartupMutex& startup) {
    const ComScope com;
    const GdiPlusSession gdiPlus;
    OnlineHelp help;
    const ScopedService<HelpPages> helpService(help);
    CloudTransfers cloud;
    const ScopedService<CloudStorage> cloudService(cloud);
    TranscriberService transcriber;
    const ScopedService<Transcriber> transcriberService(transcriber);
    ScoreVideoExport videoExport;
    const ScopedService<VideoExport> videoService(videoExport);
    const CdAudioServices cdAudio;
    RippedCdTracks cdTracks;
    const ScopedService<CdTracks> cdTrackService(cdTracks);
    InitLibraries();
    RunMainWindow(arguments, startup);
    SetProgramPhase(ProgramPhase::GlobalTearDown);  // Also when the main window could not be made.
    RunRecord::AskForRatingIfDue();
}

}  // namespace

void OpenStartArguments(MainScoreWindow& window, const StringList& arguments) {
    if (!DispatchBrowserReturn(arguments)) window.OpenCommandLine(arguments);
}

StringList OnlyOwnAddress(const StringList& arguments) {
    if (arguments.size() > 2 && IsOwnSchemeAddress(arguments[1])) return {arguments[0], arguments[1]};
    return arguments;
}

bool IsMaintenanceRequest(const StringList& arguments) {
    return IsStartupOption(arguments) || IsInstallationRequest(arguments);
}

bool IsStartupOption(const StringList& arguments) {
    // An address of the program's own scheme comes from a web page, so nothing after it is an option.
    if (arguments.size() < 2 || IsOwnSchemeAddress(arguments[1])) return false;
    return (arguments.size() > 2 && IsRelatedInstallOption(arguments[1])) ||
           std::ranges::any_of(MaintenanceOptions, [&](const MaintenanceOption& option) {
               return arguments.size() >= option.leastArguments && arguments[1] == option.name;
           });
}

bool IsInstallationRequest(const StringList& arguments) {
    if (arguments.size() < 2 || IsOwnSchemeAddress(arguments[1])) return false;
    return HasOption(arguments, L"-uninstall") || HasOption(arguments, L"-uninstall2") ||
           arguments[1] == L"-bootstrap" || arguments[1] == L"-installer";
}

bool IsRelatedInstallOption(std::wstring_view argument) {
    return argument.starts_with(RelatedInstallOption);
}

bool ResetChecksForInstaller(const StringList& arguments) {
    if (!HasOption(arguments, L"-installer")) return false;
    for (const std::wstring_view value : CheckValues) std::ignore = DeleteSetting(sections::Settings, value);
    return true;
}

StringList WithAbsolutePaths(StringList arguments, std::wstring_view startFolder) {
    for (size_t i = 1; i < arguments.size(); ++i) {
        WideString& argument = arguments[i];
        if (argument.empty() || argument.starts_with(L'-') || IsOwnSchemeUrl(argument)) continue;
        const bool relative = !IsPathSeparator(argument[0]) && !(argument.size() > 1 && argument[1] == L':');
        argument = AbsolutePath(relative && !startFolder.empty() ? JoinPath(startFolder, argument) : argument);
    }
    return arguments;
}

int RunProgram(const StringList& commandLine) {
    InstallCrashHandlers();
    SetThreadName("MAIN");
    // File arguments stay relative to where the user started the program.
    const WideString startFolder = CurrentFolder();
    EnterProgramFolderUnderWine(commandLine);
    // Pages, help and reports go to the hosts that the build names, or nowhere.
    const ScopedMakerHosts hosts(ToMakerHosts(CurrentMakerServers()));
    const StringList arguments = OnlyOwnAddress(commandLine);
    // Before any option takes over: an installer given anywhere starts the checks over, whatever runs now.
    const bool installing = ResetChecksForInstaller(arguments);
    if (arguments.size() > 2 && arguments[1] == ToolOption) {
        std::vector<ChildTool> tools = {VstValidatorTool()};
        std::ranges::copy(CrashReportTools(), std::back_inserter(tools));
        std::ranges::copy(AudioDecoderTools(), std::back_inserter(tools));
        return RunRegisteredTool(arguments[2], tools) == TaskResult::Done ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    if (arguments.size() > 2 && arguments[1] == L"-elevated") return EXIT_FAILURE;

    const RegistryDiagnostics diagnostics;
    MakerUpdates updates;
    const ScopedService<Updates> updateService(updates);
    // Bundled and recorded components are found, and a missing one is installed from a zip that came along.
    InstallingComponentProvider components;
    const ScopedService<ComponentProvider> componentService(components);
    MakersProgramSuite suite;
    const ScopedService<ProgramSuite> suiteService(suite);
    ProductInstallation installation;
    const ScopedService<Installation> installationService(installation);
    if (arguments.size() > 1 && arguments[1] == L"-systemnotifyevent") return HandleNotificationActivation();
    if (const std::optional<int> suiteExit = Service<ProgramSuite>().RunOption(arguments)) return *suiteExit;
    if (IsStartupOption(arguments)) return Service<Installation>().RunMaintenance(arguments);
    // The maintenance options above run as the system scales them; the program itself draws for the screen's DPI.
    DeclareDpiAwareness();
    const bool quiet = installing || GetEnvironmentVariableW(L"LQUIET", nullptr, 0) > 0;
    if (!quiet && !Service<Updates>().RunStartupChecks()) return EXIT_SUCCESS;
    if (IsInstallationRequest(arguments)) return Service<Installation>().RunMaintenance(arguments);

    const StringList absolute = WithAbsolutePaths(arguments, startFolder);
    StartupMutex startup;
    if (!ForwardToRunningInstance(absolute)) RunApplication(absolute, startup);
    return EXIT_SUCCESS;
}

}  // namespace varnelo
