#pragma once

#include <optional>
#include <vector>

#include "app/frame/job.h"
#include "editor/vocabulary/command.h"
#include "vesk/window/timer.h"
#include "vesk/window/tip_banner.h"

namespace varnelo {

/// The place of each tab in the toolbar.
enum class ToolbarPage { Score = 1, Edit, Notation, Drums, Guitar, Help, Suite };

/// How the main window tells the user things without stopping them: the tip banner, and callouts at toolbar buttons.
class Notices final : public Job {
public:
    explicit Notices(MainScoreWindow& window);

    /// Stays until the next command, tool or tab.
    void ShowBanner(const WideString& text, std::vector<TipButton> buttons = {}, const WideString& title = {});
    /// The same without buttons, whose close cross sends closeCommand.
    void ShowClosableBanner(const WideString& text, Command closeCommand);
    /// Stays until the user closes it or turns to another tab. The close cross sends closeCommand, unless it is None.
    void ShowHeldBanner(const WideString& text, std::vector<TipButton> buttons = {},
                        Command closeCommand = Command::None);
    bool IsBannerShown() const;
    void HideBanner();
    void HideBannerUnlessHeld();
    /// Only while the held banner is the one that closes with closeCommand.
    void HideHeldBanner(Command closeCommand);
    /// The file that a banner's buttons are about; see Command::OpenBannerFolder.
    WideString bannerFile;

    /// For two seconds. Nothing shows when the button is not on the toolbar's current tab.
    void ShowCallout(Command button, const WideString& text);

    // A command needs a score. `tool` is its name.

    /// The dialog on the notation tab, else the callout.
    void ReportNoScore(const WideString& tool);
    /// Offers to make or open one.
    void ShowNoScoreDialog(const WideString& tool);
    /// A callout at the current toolbar tab's button for a new score.
    void ShowNoScoreNotice(const WideString& tool);
    /// The same callout with a text of its own, for a score that lacks a kind of staff.
    void ShowAtNewScoreButton(const WideString& text);
    /// A callout at the new-score button of that tab, which shows only while the tab is current.
    template <ToolbarPage page>
    void ShowNoScoreCallout(const WideString& tool) {
        ShowNoScoreCalloutOn(page, tool);
    }

    void ShowNothingToSaveNotice();
    /// For cut, copy, paste, undo, redo and delete.
    void ShowNothingToDoNotice(Command command);
    /// For the drum kit, drum instrument and note head buttons.
    void ShowDrumToolNotice(Command command);
    void ShowTuningToolNotice();
    void ShowSelectBarNotice();

    ToolbarPage CurrentPage() const;
    void SelectPage(ToolbarPage page);

private:
    void OnTabActivated(ScoreTab*) override { HideBanner(); }
    Command NewDrumScoreButton() const;
    void ShowNoScoreCalloutOn(ToolbarPage page, const WideString& tool);
    /// None on the tabs that make no scores.
    std::optional<Command> NewScoreButtonOn(ToolbarPage page) const;

    MainScoreWindow& window_;
    Timer calloutTimer_;
    /// The close command of the held banner; empty while none is held.
    std::optional<Command> held_;
};

}  // namespace varnelo
