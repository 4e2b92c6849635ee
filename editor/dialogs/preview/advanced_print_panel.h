#pragma once

#include <functional>

#include "editor/dialogs/preview/print_selection.h"
#include "vesk/controls/collapsible_panel.h"

namespace varnelo {

/// The folding section of the print preview in which the user narrows what is printed.
class AdvancedPrintSettingsPanel final : public CollapsiblePanel {
public:
    AdvancedPrintSettingsPanel(ItemId id, const Score& score, PrintSelection& selection,
                               std::function<void()> onChange);

private:
    /// Of the rows from the panel's left edge, in dialog units.
    static constexpr int Indent = 7;

    void OnInitBody() override;
    int BodyHeight(int width) override;
    void LayoutBody(const ItemRect& area) override;
    void UpdateControls() override;

    void CreateVoiceBoxes();
    void CreatePartList();
    void FlipVoice(int voice);
    void ApplyPart();

    const Score& score_;
    PrintSelection& selection_;
    std::function<void()> onChange_;
};

}  // namespace varnelo
