#pragma once

#include "app/frame/job.h"
#include "app/frame/qr_panel.h"
#include "vesk/controls/pane_toggle_strip.h"
#include "vesk/core/user_setting.h"

namespace varnelo {

class PlaybackBar;
class ScoreTabs;

/// Arranges what lies between the toolbar and the status bar: the tab strip, the score, the panes around it and,
/// while no score is open, the start screen or the empty background.
class Workspace final : public Job {
public:
    Workspace(MainScoreWindow& window, ScoreTabs& tabs);
    /// The bar is made after the workspace, which learns of it then.
    void SetPlaybackBar(PlaybackBar& bar) { playbackBar_ = &bar; }

    /// A child of the main window that fills the work area while no score is open; null for none.
    void SetStartPanel(HWND panel);
    /// The children of the main window that stand left and right of the score.
    void SetToolPanes(HWND noteTools, HWND toolbox);
    /// The work area, in the main window's client coordinates.
    const ItemRect& Area() const { return area_; }
    /// Brings the toolbox pane back, also when the setting that hides the toolboxes keeps it away.
    void ShowToolboxes();
    void Layout(const ItemRect& area);
    const PaneToggleStrip& PlaybackStrip() const { return playback_.strip; }
    /// The bottom strip spans the score's column; on a narrow one its texts shrink to one word.
    void UpdatePlaybackToggleLabels(int stripWidth);

private:
    /// Something beside the score that the user can put away.
    struct Pane {
        Pane(const wchar_t* settingName, Command toggleCommand, PaneSide side, const WideString& name);

        UserSetting<bool> setting;
        Command toggle;
        /// What the strip's texts show and hide.
        WideString name;
        PaneToggleStrip strip;
        bool shown = setting.Read();
    };

    bool IsShown(const Pane& pane) const { return pane.shown && !(&pane == &toolbox_ && toolboxesHidden_); }
    void ShowPane(Pane& pane, bool shown);
    void UnhideToolboxes();
    void ShowAllPanes(bool shown);
    ItemRect LayoutSidePanes(ItemRect area, bool hasScore);
    void LayoutScoreColumn(ItemRect column, bool hasScore);

    MainScoreWindow& window_;
    ScoreTabs& tabs_;
    PlaybackBar* playbackBar_ = nullptr;
    QrPanel background_;
    NativeWindow startPanel_;
    NativeWindow noteToolsWindow_;
    NativeWindow toolboxWindow_;
    Pane noteTools_{L"ShowNoteTools", Command::ToggleNoteToolsPane, PaneSide::Left, L"Noottools"};
    Pane toolbox_{L"ShowToolboxGroup", Command::ToggleToolboxPane, PaneSide::Right, L"Werkset"};
    Pane playback_{L"ShowPlayback", Command::TogglePlaybackPane, PaneSide::Bottom, L"Afspeelbediening"};
    /// While set, the toolbox pane stays away, until a tool that lives in it is asked for or the pane is shown.
    UserSetting<bool> hideToolboxes_{L"HideToolboxes", false};
    bool toolboxesHidden_ = hideToolboxes_.Read();
    ItemRect area_;
};

}  // namespace varnelo
