#include "app/services/service_commands.h"

#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "app/frame/score_tabs.h"
#include "app/services/optional_services.h"

namespace varnelo {
namespace {

struct CloudCommands {
    CloudProvider provider;
    Command upload;
    Command download;
};

constexpr CloudCommands Clouds[] = {
    {CloudProvider::Dropbox, Command::SaveToDropbox, Command::DownloadFromDropbox},
    {CloudProvider::GoogleDrive, Command::SaveToGoogleDrive, Command::DownloadFromGoogleDrive},
};

constexpr std::pair<Command, SuiteProgram> Programs[] = {
    {Command::RunNotewise, SuiteProgram::Notewise},   {Command::RunTunewell, SuiteProgram::Tunewell},
    {Command::RunBeatmark, SuiteProgram::Beatmark},   {Command::RunConvira, SuiteProgram::Convira},
    {Command::RunTrackmere, SuiteProgram::Trackmere}, {Command::RunSonvale, SuiteProgram::Sonvale},
};

/// Without a score, a command with a tool name tells the user what it needs; one without does nothing.
void AddTabCommand(MainScoreWindow& window, const ScoreTabs& tabs, Notices& notices, Command command,
                   const wchar_t* name, std::function<void(ScoreTab&)> run) {
    const auto runOnActiveTab = [&tabs, &notices, name, run = std::move(run)] {
        if (ScoreTab* tab = tabs.Active()) {
            run(*tab);
        } else if (name) {
            notices.ShowNoScoreNotice(name);
        }
    };
    window.Commands().Add(command, runOnActiveTab).EnabledWhen(window.HasScore());
}

}  // namespace

void AddServiceCommands(MainScoreWindow& window, const ScoreTabs& tabs, Notices& notices) {
    CommandTable& commands = window.Commands();
    for (const CloudCommands& cloud : Clouds) {
        AddTabCommand(window, tabs, notices, cloud.upload, L"Cloud",
                      [&](ScoreTab& tab) { Service<CloudStorage>().Upload(window, tab, cloud.provider); });
        commands.Add(cloud.download, [&] { Service<CloudStorage>().Download(window, cloud.provider); });
    }
    AddTabCommand(window, tabs, notices, Command::SendByEmail, L"Verzend",
                  [&](ScoreTab& tab) { Service<ScoreSending>().Send(window, tab); });
    AddTabCommand(window, tabs, notices, Command::ExportVideo, nullptr,
                  [&](ScoreTab& tab) { Service<VideoExport>().Export(window, tab); });
    commands.Add(Command::Transcribe, [&] { Service<Transcriber>().OpenTranscriber(window, {}); });
    commands.Add(Command::CheckForUpdates, [&] { Service<Updates>().CheckForUpdatesNow(window); });

    commands.Add(Command::Suite, [&] { Service<ProgramSuite>().ShowSuiteDialog(window); });
    commands.Add(Command::InstallExtras, [&] { Service<ProgramSuite>().InstallRelatedPrograms(window); });
    for (const auto& entry : Programs) {
        commands.Add(entry.first, [&] { Service<ProgramSuite>().Run(window, entry.second); });
    }
    commands.Add(Command::OpenBannerFileInSonvale, [&] {
        Service<ProgramSuite>().Run(window, SuiteProgram::Sonvale, std::exchange(notices.bannerFile, {}));
    });
}

}  // namespace varnelo
