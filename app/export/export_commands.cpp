/*
 * Registers the export commands and runs them on the active score tab. A handler finds the tab,
 * ends the tool in use and calls one method of ExportCommands. The exporting methods ask for a
 * target path, where an empty one means that the user gave up, and pick the route by its
 * extension: an export, or for the program's own score type the save function passed in. Opening a
 * file in the mixer depends on the path that an export leaves in the notices' bannerFile.
 */
#include "app/export/export_commands.h"

#include "app/export/export_routes.h"
#include "app/export/file_choice.h"
#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "app/frame/score_tabs.h"
#include "app/services/optional_services.h"
#include "app/tables/submenu_tables.h"
#include "editor/view/score_area.h"
#include "score/format/score_file.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/features.h"
#include "vesk/core/file.h"
#include "vesk/core/path.h"
#include "vesk/core/user_setting.h"

namespace varnelo {
namespace {

/// The extension, without its dot, that the general export command proposes.
constexpr UserSetting<WideString> ExportFormat{L"ExportFormat", L"mid"};

constexpr wchar_t ToolName[] = L"Exporteer";
constexpr wchar_t ImageTitle[] = L"Exporteer Afbeelding";
constexpr wchar_t MidiTitle[] = L"Exporteer MIDI";

// A copy of this object goes into every handler, so its methods are const and it must not hold
// state that changes. What has to last between commands lives in a user setting or in the notices,
// which all copies share.
class ExportCommands {
public:
    ExportCommands(MainScoreWindow& window, const ExportServices& services, SaveScore saveScore)
        : window_(window), services_(services), saveScore_(std::move(saveScore)) {}

    void ExportAnyType(ScoreTab& tab) const {
        // Proposes the type remembered from the last export. The setting has no dot, which is why
        // the extension is cut with substr(1) before it is stored: ".pdf" becomes "pdf".
        const WideString path = ChooseAnyType(tab, ImageTitle, ExportFormat.Read());
        if (path.empty()) return;
        // Has to come before Write, which takes any path that is not an export type for a score to
        // be saved.
        if (!IsWritableType(path)) {
            ShowErrorMessage(window_.Handle(), L"Het opgegeven formaat wordt niet herkend.", L"Fout bij exporteren");
        } else if (Write(tab, path)) {
            // Also after a cancelled or failed export: only giving up in one of its questions keeps the old choice.
            ExportFormat.Write(GetExtensionPart(path).substr(1));
        }
    }

    void ExportImage(ScoreTab& tab) const {
        // The image extension is only a proposal: any writable type is accepted, and the type
        // remembered for the general export does not change.
        const WideString path = ChooseAnyType(tab, ImageTitle, DefaultImageExtension());
        if (path.empty()) return;
        if (IsWritableType(path)) {
            // The result matters only to ExportAnyType, which decides by it whether to remember
            // the type.
            std::ignore = Write(tab, path);
        } else {
            ShowErrorMessage(window_.Handle(), L"Het opgegeven afbeeldingsformaat wordt niet herkend.",
                             L"Fout bij exporteren afbeelding");
        }
    }

    void ExportPdf(ScoreTab& tab) const {
        const WideString path = ChooseAnyType(tab, L"Exporteer PDF", L"pdf");
        if (path.empty()) return;
        if (IsWritableType(path)) {
            std::ignore = Write(tab, path);
        } else {
            ReportUnknownFileFormat(window_.Handle());
        }
    }

    void ExportMidi(ScoreTab& tab) const { ExportSound(tab, MidiTitle, L"mid"); }
    void ExportAudio(ScoreTab& tab) const { ExportSound(tab, L"Exporteer Audio", L"wav"); }

    /// The export keeps the path of what it wrote, which the mixer is then given.
    void EditMidiInMixer(ScoreTab& tab) const {
        // Cleared first, so that a cancelled or failed export can't make the mixer open the file
        // of an earlier one.
        services_.notices.bannerFile.clear();
        if (!tab.GetScore().HasAnyEvent()) return;
        // Any type that the save picker offers: the export itself refuses one that is not sound.
        const WideString path = ChooseTargetFile({window_.Handle(), MidiTitle, BuildSaveFileFilter(), L"mid"},
                                                 SanitizeFileName(tab.GetScore().Title()).value_or(WideString()));
        if (!path.empty()) ExportAudioToPath(services_, tab.GetScore(), path);
        // Also reached after a cancel; bannerFile is then still empty and nothing is opened.
        OpenExportInMixer(tab);
    }

    void OpenExportInMixer(ScoreTab&) const {
        const WideString path = services_.notices.bannerFile;
        // Only MIDI goes to the mixer: a WAV file chosen in EditMidiInMixer is written but not
        // opened. The file is looked for as well, since this also runs as a command of its own,
        // when the file may long have been moved or deleted.
        if (HasExtension(path, MidiExtension) && FileExists(path)) {
            Service<ProgramSuite>().Run(window_.Handle(), SuiteProgram::Trackmere, path);
        }
    }

    void ShowExportMenu(ScoreTab&) const {
        PopupMenu menu;
        menu.AppendTable(submenu::Exports);
        if (IsFeatureOn(Feature::ExportVideoItem)) menu.AppendTable({&submenu::ExportVideo, 1});
        // What cannot be played cannot be heard in a file either.
        EnableMenuItems(menu.Handle(), {Command::ExportMidi, Command::ExportAudio},
                        window_.Commands().IsEnabled(Command::Play));
        menu.TrackAtCursor(window_.Handle());
    }

private:
    WideString ChooseAnyType(const ScoreTab& tab, const WideString& title, const WideString& extension) const {
        // A title that yields no usable file name is replaced by "Bestandsnaam"; the sound exports
        // propose an empty name instead.
        return ChooseTargetFile({window_.Handle(), title, BuildSaveFileFilter(), extension},
                                SanitizeFileName(tab.GetScore().Title()).value_or(L"Bestandsnaam"));
    }

    static bool IsWritableType(const WideString& path) {
        // The score's own type counts as writable too, and Write sends it to the save function.
        return IsExportType(path) || HasExtension(path, ScoreExtension);
    }

    /// The path must be of a writable type. A score that could not be saved counts as given up.
    ExportResult Write(ScoreTab& tab, const WideString& path) const {
        // An empty result means given up, while a cancelled or failed export still carries a
        // value. A caller that tests the result as a condition therefore sees true for all but
        // giving up.
        if (IsExportType(path)) return ExportToPathByType(services_, tab.View(), path);
        return saveScore_(tab, path) ? ExportResult(TaskResult::Done) : std::nullopt;
    }

    void ExportSound(ScoreTab& tab, const WideString& title, const WideString& extension) const {
        const WideString path = ChooseTargetFile({window_.Handle(), title, MidiAndAudioFileFilters(), extension},
                                                 SanitizeFileName(tab.GetScore().Title()).value_or(WideString()));
        // After a cancel the path is empty: it fails this test, and the next one keeps the error
        // message from appearing.
        if (IsMidiOrAudioExportExtension(path)) {
            ExportAudioToPath(services_, tab.GetScore(), path);
        } else if (!path.empty()) {
            ShowErrorMessage(window_.Handle(), L"Het opgegeven audioformaat wordt niet herkend.",
                             L"Fout bij exporteren audio");
        }
    }

    MainScoreWindow& window_;
    ExportServices services_;
    SaveScore saveScore_;
};

}  // namespace

// The handlers keep references to the tabs and the notices, which must outlive the commands. The
// ExportCommands object is captured by value, so the local one may go when this function returns.
void AddExportCommands(MainScoreWindow& window, const ScoreTabs& tabs, const ExportServices& services,
                       SaveScore saveScore) {
    const ExportCommands exports(window, services, std::move(saveScore));
    // Without a score, the commands that name a tool say what they need; the sound exports do nothing.
    const auto add = [&](Command command, void (ExportCommands::*run)(ScoreTab&) const, bool tells = true) {
        // The entry is handed back so that the sound exports can add their own condition.
        return window.Commands()
            .Add(command,
                 [&tabs, &notices = services.notices, exports, run, tells] {
                     ScoreTab* tab = tabs.Active();
                     if (!tab) {
                         if (tells) notices.ShowNoScoreNotice(ToolName);
                         return;
                     }
                     // Ends an edit still in progress before the score is read for the export.
                     tab->View().EndActiveTool();
                     (exports.*run)(*tab);
                 })
            .EnabledWhen(window.HasScore());
    };

    add(Command::Export, &ExportCommands::ExportAnyType);
    add(Command::ExportMenu, &ExportCommands::ShowExportMenu);
    add(Command::ExportImage, &ExportCommands::ExportImage);
    add(Command::ExportPdf, &ExportCommands::ExportPdf);
    // What cannot be played cannot be heard in a file either.
    const auto canPlay = [&window] { return window.Commands().IsEnabled(Command::Play); };
    add(Command::ExportMidi, &ExportCommands::ExportMidi, false).EnabledWhen(canPlay);
    add(Command::ExportAudio, &ExportCommands::ExportAudio, false).EnabledWhen(canPlay);
    add(Command::EditMidiInMixer, &ExportCommands::EditMidiInMixer, false).EnabledWhen(canPlay);
    // Works on a file already written, so it does not ask whether the score can be played.
    add(Command::OpenExportInMixer, &ExportCommands::OpenExportInMixer, false);
}

}  // namespace varnelo
