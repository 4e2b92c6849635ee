#pragma once

#include <map>
#include <span>

#include "app/frame/job.h"
#include "vesk/window/menu.h"

namespace varnelo {

class Hints;
class Notices;

/// The commands that choose a tool, and the toolbar's split buttons, each of which remembers the tool that was last
/// chosen from its family.
class ToolSelection final : public Job {
public:
    ToolSelection(MainScoreWindow& window, Notices& notices, Hints& hints);

    void SelectTool(Tool tool, const ToolParameter& parameter = {});
    /// The selection tool without a score.
    Tool CurrentTool() const;

    /// A bar is spaced anew whenever its rhythm changes.
    bool formatsNewNotes = false;

private:
    struct Family;

    static std::span<const Family> Families();
    static const Family* FamilyOf(Tool tool);

    void AddToolCommands();
    void AddFamilyCommands(const Family& family);
    void AddSingleTool(Tool tool, const wchar_t* name);
    void UpdateToolGroupButton(Tool tool);
    void ShowFamilyMenu(const Family& family);
    void OnTabActivated(ScoreTab* tab) override;

    MainScoreWindow& window_;
    Notices& notices_;
    Hints& hints_;
    /// By the command of the family's button.
    std::map<Command, Tool> remembered_;
};

}  // namespace varnelo
