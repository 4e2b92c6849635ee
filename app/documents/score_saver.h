#pragma once

#include <optional>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"

namespace varnelo {

class MainScoreWindow;
class RecentFileList;
class ScoreTabs;
struct ExportServices;
class ScoreTab;
class Session;

/// Saves and closes scores. A tab with changes closes only when they are in a score file or the user gives them up.
///
/// Each operation reports its own failure, and answers whether the score is saved afterwards. An export is not a save.
class ScoreSaver {
public:
    ScoreSaver(MainScoreWindow& window, Session& session, ScoreTabs& tabs, RecentFileList& recentFiles,
               const ExportServices& exports);

    /// Afterwards the score equals a score file of its own.
    [[nodiscard]] bool EnsureSaved(ScoreTab& tab);
    /// Makes that the score's file. After a failure both the file and the score's path are as they were.
    [[nodiscard]] bool SaveToPath(ScoreTab& tab, const WideString& path);
    /// Closes one tab after another, until the user objects. When none is left, neither is any recovery copy.
    [[nodiscard]] bool CloseAll();

private:
    enum class Formats { All, NativeOnly };

    void SaveCommand();
    [[nodiscard]] bool Save(ScoreTab& tab);
    [[nodiscard]] bool SaveScoreAs(ScoreTab& tab, Formats formats);
    [[nodiscard]] bool WriteTab(ScoreTab& tab, const WideString& path);
    /// Nothing when the user would rather save it here; else whether the mixer has it back.
    std::optional<bool> OfferHandBackToMixer(ScoreTab& tab);
    [[nodiscard]] bool CloseScore(ScoreTab& tab);

    MainScoreWindow& window_;
    Session& session_;
    ScoreTabs& tabs_;
    RecentFileList& recentFiles_;
    const ExportServices& exports_;
};

}  // namespace varnelo
