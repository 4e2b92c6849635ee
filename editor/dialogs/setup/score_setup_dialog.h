#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "editor/undo/score_editor.h"
#include "vesk/controls/tab_strip.h"
#include "vesk/window/dialog.h"

namespace varnelo {

class ScoreSetupPage;

/// The modal sheet for a score's layout, notation and watermark. OK makes one undo step of all its pages.
class ScoreSetupDialog final : public Dialog {
public:
    explicit ScoreSetupDialog(ScoreEditor& editor);
    ~ScoreSetupDialog() override;

    /// At the right edge of the owner, or with its top left corner at a screen point. True for OK.
    bool Run(HWND owner, std::optional<POINT> corner = {});

    // For a sheet that is open; Cancel closes it.

    /// Shows the score's values again, unless the sheet itself is changing them.
    void RefreshActivePage();
    void SetDocument(ScoreEditor& editor);

private:
    void OnInit() override;
    void OnDestroy() override;
    bool OnOK() override;
    void OnHelp() override;
    bool FilterMessage(const MSG& message) override;
    void LayoutAt(const ItemRect& area) override;

    int ActiveIndex() const { return static_cast<int>(tabs_.CurrentKey().value_or(0)); }
    bool CheckPages();
    void ShowPage(int index);
    /// Below the pages: the row of buttons and the margin under it.
    int PageBottomGap() const;
    SIZE MinimumWindowSize();
    void PlaceWindow();

    ScoreEditor* editor_;
    TabStrip tabs_;
    std::vector<std::unique_ptr<ScoreSetupPage>> pages_;
    std::optional<POINT> corner_;
    bool applying_ = false;
};

}  // namespace varnelo
