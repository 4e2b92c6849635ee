#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "score/model/namespace.h"
#include "vesk/core/service.h"
#include "vesk/core/strings.h"

// The parts of the product that a build may lack. Each class as it stands tells the user that its work is not
// available; a ScopedService puts the real thing in its place.

namespace varnelo {

class MainScoreWindow;
class ScoreTab;

/// `what` is the subject of the sentence: "Exporteren naar video".
void ShowUnavailable(HWND owner, const WideString& what);

/// The provider in force: `Service<VideoExport>().Export(window, tab)`.
template <class Interface>
Interface& Service() {
    static Interface absent;
    Interface* provider = ScopedService<Interface>::Current();
    return provider ? *provider : absent;
}

enum class CloudProvider { Dropbox, GoogleDrive };

class CloudStorage {
public:
    virtual ~CloudStorage() = default;
    virtual void Upload(MainScoreWindow& window, ScoreTab& tab, CloudProvider provider);
    virtual void Download(MainScoreWindow& window, CloudProvider provider);
};

/// Sends a score by e-mail, by FTP or onto a CD.
class ScoreSending {
public:
    virtual ~ScoreSending() = default;
    virtual void Send(MainScoreWindow& window, ScoreTab& tab);
};

class VideoExport {
public:
    virtual ~VideoExport() = default;
    virtual void Export(MainScoreWindow& window, ScoreTab& tab);
};

class Transcriber {
public:
    virtual ~Transcriber() = default;
    /// The path of an audio file, or empty.
    virtual void OpenTranscriber(MainScoreWindow& window, const WideString& path);
    /// Silences the transcription window, when it plays: a score is about to.
    virtual void StopPlayback() {}
    /// The transcription window is the active window, so the keys are its own.
    virtual bool IsInFront() const { return false; }
};

/// Audio CD tracks for the transcription window.
class CdTracks {
public:
    virtual ~CdTracks() = default;
    /// Lets the user choose a track of an audio CD and gives the WAV file it was ripped into to `load`.
    virtual void LoadCdTrack(HWND owner, const std::function<void(const WideString& wavPath)>& load);
};

class Installation {
public:
    virtual ~Installation() = default;
    /// Does what an option such as "-uninstall" asks, in place of a normal start. Answers the exit code.
    virtual int RunMaintenance(const StringList& arguments);
    virtual void RestorePreviousVersion(HWND owner, const WideString& installer);
};

class Updates {
public:
    virtual ~Updates() = default;
    /// False ends the program before it has a window.
    virtual bool RunStartupChecks() { return true; }
    virtual void CheckForUpdatesNow(HWND owner);
    /// Whether it is worth asking the user about a run that ended abnormally.
    virtual bool TakesProblemReports() const { return false; }
    /// Sends what is known of a run that ended abnormally.
    virtual void SubmitProblemReport(HWND owner);
};

enum class SuiteProgram { Notewise, Tunewell, Beatmark, Convira, Trackmere, Sonvale };

/// The maker's other programs.
class ProgramSuite {
public:
    virtual ~ProgramSuite() = default;
    /// Whether it is worth telling the user about them.
    virtual bool IsAvailable() const { return false; }
    virtual int CountMissingRelatedPrograms() const { return 0; }
    virtual void Run(HWND owner, SuiteProgram program, const WideString& file = {});
    virtual void ShowSuiteDialog(HWND owner);
    virtual void InstallRelatedPrograms(HWND owner);
    /// Does what an option such as "-suite" asks, in place of a normal start, and answers the exit code; nothing
    /// when the option is not the suite's.
    virtual std::optional<int> RunOption(const StringList& /*arguments*/) { return std::nullopt; }
};

}  // namespace varnelo
