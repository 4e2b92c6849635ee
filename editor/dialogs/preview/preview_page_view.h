#pragma once

#include "score/engrave/build/score_pages.h"
#include "vesk/window/painted_control.h"

namespace varnelo {

/// One page as it will be printed: scaled, and centred on a sheet of paper that fills the control.
class PreviewPageView final : public SmoothControl {
public:
    explicit PreviewPageView(const ScorePages& pages) : pages_(pages) {}

    /// Shows the page afresh, also when it is the same one; a page the score does not have leaves the one shown.
    void ShowPage(int index);
    /// The paper is in millimetres. Only a change is shown.
    void SetSheet(SizeF paper, float scale);

private:
    void DrawContent(GraphicsContext& context) override;
    void OnSize() override { InvalidateAll(); }

    const ScorePages& pages_;
    int index_ = 0;
    SizeF paper_;
    float scale_ = 1;
};

}  // namespace varnelo
