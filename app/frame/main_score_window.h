#pragma once

#include <memory>
#include <vector>

#include "app/frame/app_frame_window.h"
#include "app/frame/command_table.h"
#include "app/frame/job.h"
#include "app/frame/sound_relay.h"

namespace varnelo {

class Hints;
class Notices;
class PlaybackBar;
class RecentFileList;
class ScoreEditorView;
class ScoreTabs;
class SecondaryWindows;
class ToolSelection;
class Workspace;

/// The main window. It only connects things: commands go through its table to the jobs, each job is given the others
/// that it works with, and it holds every score view. Its parts exist from OnInit until the window is destroyed.
class MainScoreWindow final : public AppFrameWindow, public EditorFrame, public ScoreOutput, private KeyHandler {
public:
    MainScoreWindow();
    ~MainScoreWindow() override;

    CommandTable& Commands() { return commands_; }
    ScoreTabs& Tabs() const { return *tabs_; }
    /// Null without an open score.
    ScoreEditorView* ActiveView() const;
    /// The enabled test of a command that only needs a score.
    CommandTable::Test HasScore() const;

    // The window's parts, for `AddJobs` to hand on and for tests. A job is given those that it uses when it is made.

    Notices& GetNotices() const { return *notices_; }
    Hints& GetHints() const { return *hints_; }
    RecentFileList& RecentFiles() const { return *recentFiles_; }
    Workspace& GetWorkspace() const { return *workspace_; }
    PlaybackBar& GetPlaybackBar() const { return *playbackBar_; }
    ToolSelection& Tools() const { return *tools_; }
    SecondaryWindows& Windows() const { return *windows_; }
    DocumentService& Documents() const { return *documents_; }
    /// The sound job once it exists; silent before then and after it has gone.
    SoundService& Sound() { return sound_; }
    /// What the scores ask of the program: the window itself, the sound, the hints and the other windows.
    EditorHost ScoreHost();

    /// For `AddJobs`. The job's constructor gets this window, then the arguments: the other jobs that it works with.
    template <class Kind, class... Arguments>
    Kind& AddJob(Arguments&&... arguments) {
        auto job = std::make_unique<Kind>(*this, std::forward<Arguments>(arguments)...);
        Kind& added = *job;
        jobs_.push_back(std::move(job));
        return added;
    }
    void SetDocuments(DocumentService& documents) { documents_ = &documents; }
    void SetSound(SoundService& sound) { sound_.Connect(sound); }
    /// `window.TellJobs(&Job::OnTabsChanged)`
    template <class... Parameters, class... Arguments>
    void TellJobs(void (Job::*hear)(Parameters...), Arguments&&... arguments) const {
        for (const auto& job : jobs_) ((*job).*hear)(arguments...);
    }

    /// Lets each job take its room; see Job::LayoutBelowScore.
    ItemRect LayoutBelowScore(ItemRect column) const;

    /// Runs a command as if it came from a menu.
    void Run(Command command) { SendCommand(command); }
    /// Brings menus, buttons and bars up to date. Runs by itself after every command and edit.
    void UpdateControls() override;
    /// Greys and checks the items of a menu, and of its submenus, as the command table says.
    void ApplyCommandStates(HMENU menu) const;
    /// Opens a menu with those states; see TrackMenu.
    void ShowMenu(const PopupMenu& menu) const;
    void OpenCommandLine(const StringList& arguments) override;

    // EditorFrame

    HWND OwnerWindow() const override { return Handle(); }
    void OnScoreEdited() override;
    void UpdateEditCommands() override { UpdateControls(); }
    void AfterScoreChanged() override;
    void AfterSetupChanged() override;
    void SetTextEditing(bool editing) override { textEditing_ = editing; }
    void RunCommand(Command command) override { SendCommand(command); }
    void SelectTool(Tool tool, const ToolParameter& parameter = {}) override;
    bool IsRadialMenuOn() const override;
    bool FormatsNewNotes() const override;

    // ScoreOutput, which the document job serves. That job is made after the tabs.

    WideString ChooseSaveTarget(const WideString& path, uint64_t bytes) override {
        return documents_->ChooseSaveTarget(path, bytes);
    }
    void KeepPrintPaper(const ScorePages& pages, const PdfPaper& paper) override {
        documents_->KeepPrintPaper(pages, paper);
    }
    bool PrintScore(HWND owner, const ScorePages& pages, const PdfPaper& paper) override {
        return documents_->PrintScore(owner, pages, paper);
    }
    bool ExportPdf(HWND owner, const ScorePages& pages, const PdfPaper& paper, const WideString& path) override {
        return documents_->ExportPdf(owner, pages, paper, path);
    }

private:
    void OnInit() override;
    void OnDestroy() override;
    void OnCommand(int id, int notification) override;
    bool QueryClose() override;
    void OnEndSession() override { TellJobs(&Job::OnEndSession); }
    void LayoutWorkArea(const ItemRect& area) override;
    void CreateParts();
    void HookMessages();
    void UpdateButtons();
    bool AskJobs(const std::function<bool(Job&)>& takes) const;
    bool OnCharacter(wchar_t character) override;
    bool OnKeyDown(KeyCode key) override;
    bool OnKeyUp(KeyCode key) override;

    CommandTable commands_;
    std::vector<std::unique_ptr<Job>> jobs_;
    std::unique_ptr<ScoreTabs> tabs_;
    // These are among the jobs.
    Notices* notices_ = nullptr;
    Hints* hints_ = nullptr;
    RecentFileList* recentFiles_ = nullptr;
    Workspace* workspace_ = nullptr;
    PlaybackBar* playbackBar_ = nullptr;
    ToolSelection* tools_ = nullptr;
    SecondaryWindows* windows_ = nullptr;
    DocumentService* documents_ = nullptr;
    SoundRelay sound_;
    bool textEditing_ = false;
    bool startPending_ = true;
    bool tearingDown_ = false;
    HandlerToken dropHook_;
};

/// Adds the jobs that the window itself does not need to know. In app/jobs.cpp.
void AddJobs(MainScoreWindow& window);

}  // namespace varnelo
