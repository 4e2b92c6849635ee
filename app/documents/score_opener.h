#pragma once

#include <optional>

#include <memory>

#include "app/documents/session.h"
#include "score/model/score.h"
#include "vesk/controls/file_pickers.h"

namespace varnelo {

class MainScoreWindow;
class Notices;
class RecentFileList;
class ScoreTabs;
class ScoreTab;
class Session;

/// The way from a file's name to a tab that shows it. Every failure is reported here, and leaves the tabs as they were.
class ScoreOpener {
public:
    /// For a file that is open already and has changes.
    enum class IfChanged { AskToReload, OpenBeside };
    /// Whether the main window comes to the front.
    enum class Raise : bool { No, Yes };

    ScoreOpener(MainScoreWindow& window, Session& session, ScoreTabs& tabs, Notices& notices,
                RecentFileList& recentFiles);

    void OpenFileByType(const WideString& path);
    /// Null when nothing was imported.
    ScoreTab* ImportMidiFileCommand(const WideString& path);
    /// As scores without a file.
    void OpenAllExampleScores(Raise raise);
    /// As the document with unsaved changes. The document's path may be empty.
    void OpenAutoSavedFile(const WideString& autoSavedPath, const WideString& documentPath);
    /// Turns to the tab of a file that is open already. True when that is all there is to do.
    [[nodiscard]] bool ConfirmReloadOpenFile(const WideString& path, IfChanged ifChanged);

private:
    /// True when at least one chosen file was there to open.
    bool OpenFilesCommand();
    void OpenScoreFile(const WideString& path);
    bool BackUpOlderFile(const WideString& path) const;
    void ShowMissingResources(const Score& score) const;
    void ImportMusicXmlCommand(const WideString& path);
    void OpenExampleScore(int index, Raise raise);
    void OfferAudioEditor(const WideString& path, const WideString& text) const;
    void RefuseFile(const WideString& path) const;
    void AskAudioFileAction(const WideString& path) const;

    /// None when the user gives up; empty when they name a file that is not there.
    std::optional<WideString> ChooseFileToImport(const WideString& title, const FileFilter& filter,
                                                 const WideString& extension) const;
    bool CheckChosenFile(const WideString& path) const;
    /// Shows a score read from that file; one that the file does not hold as it stands, as an import, is unsaved.
    /// A MusicXML import leaves the window where it is.
    ScoreTab* AddDocument(std::unique_ptr<Score> score, const WideString& path, FileState state = FileState::Saved,
                          Raise raise = Raise::Yes);
    /// The same in place of the tab that has that file, which keeps its changes until its successor is there.
    ScoreTab* ReloadDocument(std::unique_ptr<Score> score, const WideString& path, FileState state = FileState::Saved);
    /// Shows what could be read of a file, without a path, so that saving it cannot replace the rest unasked. The tab
    /// is titled after `name`; the warning names the file that was read, which is the recovery copy when there is one.
    void AddIncompleteScore(std::unique_ptr<Score> score, const WideString& name, const WideString& autoSavePath = {});

    MainScoreWindow& window_;
    Session& session_;
    ScoreTabs& tabs_;
    Notices& notices_;
    RecentFileList& recentFiles_;
};

/// Whether the path has the extension of a sound or video file.
bool IsAudioFileExtension(std::wstring_view path);

}  // namespace varnelo
