#pragma once

#include <memory>

#include "editor/view/score_editor_view.h"
#include "vesk/window/modeless_dialog.h"

namespace varnelo {

/// An open score with its view.
class ScoreTab {
public:
    ScoreTab(std::unique_ptr<Score> score, const EditorHost& host, ViewCommands& commands)
        : score_(std::move(score)), view_(*score_, host, commands) {}

    Score& GetScore() const { return *score_; }
    ScoreEditorView& View() { return view_; }

    /// The mixer program started us for this score, and may want it back.
    bool fromMixer = false;

private:
    std::unique_ptr<Score> score_;  // Outlives the view, whose history holds parts of it.
    ScoreEditorView view_;
};

/// The pane that holds the open scores, in the order in which they were opened, and shows one of them.
class ScoreArea : public ModelessDialog {
public:
    /// Both must outlive the area.
    ScoreArea(const EditorHost& host, ViewCommands& commands) : host_(host), commands_(commands) {}

    /// Laid out but not shown. The area must have its window.
    ScoreTab& AddTab(std::unique_ptr<Score> score);
    void RemoveTab(ScoreTab& tab);
    const OwnedList<ScoreTab>& Tabs() const { return tabs_; }
    /// The next tab, else the previous one, else null.
    ScoreTab* Neighbour(const ScoreTab& tab) const;

    /// Deactivates and hides the tab that was shown, and gives this one the focus. Null shows none.
    void ShowTab(ScoreTab* tab);

    void OnInit() override;
    void LayoutAt(const ItemRect& area) override;

private:
    EditorHost host_;
    ViewCommands& commands_;
    OwnedList<ScoreTab> tabs_;
    ScoreTab* shown_ = nullptr;
};

}  // namespace varnelo
