#pragma once

#include <memory>
#include <optional>

#include "editor/undo/score_editor.h"
#include "vesk/window/modeless_dialog.h"

namespace varnelo {

/// Why a page cannot be applied.
struct SetupComplaint {
    ItemId control;
    WideString text;
    /// With one the text comes in an error box, without one in a balloon at the control.
    WideString boxTitle = {};
};

/// One tab of the score setup. Nothing reaches the score before Apply.
class ScoreSetupPage : public ModelessDialog {
public:
    /// Of the column of labels, in dialog units.
    static constexpr int LabelWidth = 76;

    virtual const wchar_t* Title() const = 0;
    /// Loads the controls from the score.
    virtual void Refresh() = 0;
    virtual std::optional<SetupComplaint> Check() = 0;
    /// Executes an action for each value that differs from the score's. Only after a Check without complaint.
    virtual void Apply() = 0;

    /// Call before the window is created.
    void Bind(ScoreEditor& editor) { editor_ = &editor; }

protected:
    /// The page stands edge to edge under the tabs; its content keeps the margin at the sides and at the top.
    void LayoutAt(const ItemRect& area) override {
        const int side = DluToPixelsX(dlu::Margin);
        const int top = DluToPixelsY(dlu::Margin);
        ModelessDialog::LayoutAt({area.x + side, area.y + top, area.width - 2 * side, area.height - top});
    }

    ScoreEditor& Editor() const { return *editor_; }
    Score& GetScore() const { return editor_->GetScore(); }

private:
    ScoreEditor* editor_ = nullptr;
};

std::unique_ptr<ScoreSetupPage> NewLayoutPage();
std::unique_ptr<ScoreSetupPage> NewNotationPage();
std::unique_ptr<ScoreSetupPage> NewWatermarkPage();

}  // namespace varnelo
