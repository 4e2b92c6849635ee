#pragma once

#include <functional>
#include <memory>

#include "app/documents/session_file.h"
#include "score/model/score.h"

namespace varnelo {

class ScoreTab;
class ScoreTabs;

/// Whether the score of a new tab is as a file has it.
enum class FileState : bool { Saved, Unsaved };

/// Keeps on disk what is needed to bring the open scores back after a crash: a recovery copy of each changed score, and
/// the session file that says which document each copy belongs to.
///
/// A copy is deleted when its score has been saved or the user has given it up, and every copy goes when the window
/// closes with each score handled. What the previous run left behind is read before anything is written: the session
/// file then lists only this run's documents, while the copies of the previous run wait on disk to be offered.
class Session {
public:
    explicit Session(ScoreTabs& tabs);

    /// Created when it is missing.
    static WideString Folder();

    /// Shows a score in a new, active tab. A restored score names the copy that it came from; any other gets a place
    /// for one. Null for a score that gives no page.
    ScoreTab* AddTab(std::unique_ptr<Score> score, const WideString& title, FileState state,
                     const WideString& autoSavePath = {});
    /// Closes the tab without a question, and deletes its copy.
    void DiscardTab(ScoreTab& tab);

    /// The open documents in the order of the tabs, and the position of the active one.
    void SaveSession();
    /// For a clean end, once every score has been saved or given up: no copy stays, and the session is empty. Only
    /// what the previous run left behind and this run has not yet offered stays for the next start.
    void EndWithEveryScoreHandled();
    /// Deletes every score file there but the copies that the record names; files of other kinds stay.
    static void ClearFolder(const SessionRecord& keep = {});
    /// For when the program must end at once: the copies get even what is still being typed.
    void SaveEverything();

    /// Hands over each document of the previous run, and each copy that belongs to none. Then it returns to the tab
    /// that was active.
    void OfferLeftBehind(const std::function<void(const SessionDocument&)>& offer);

private:
    void AdoptStrayCopies();
    bool IsLeftBehind(const WideString& autoSavePath) const;
    WideString NewAutoSavePath() const;

    ScoreTabs& tabs_;
    SessionRecord leftBehind_;
};

}  // namespace varnelo
