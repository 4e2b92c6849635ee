#pragma once

#include "app/frame/job.h"
#include "app/search/feature_index.h"
#include "vesk/controls/caption_toolbar.h"
#include "vesk/controls/rich_text_editor.h"
#include "vesk/window/mouse_listener.h"

namespace varnelo {

class Notices;

/// The field in the title bar in which the user finds a command by its words.
class FeatureSearchBox final : public Job, private CaptionAccessory {
public:
    FeatureSearchBox(MainScoreWindow& window, Notices& notices);
    ~FeatureSearchBox() override;

private:
    /// While offering, the field proposes to repeat the last search.
    enum class State { Inactive, Offering, Editing };

    /// Ends the editing at a click anywhere else.
    class ClickWatcher final : public MouseListener {
    public:
        explicit ClickWatcher(FeatureSearchBox& box) : box_(box) {}

    private:
        bool OnLButtonDown(POINT) override;

        FeatureSearchBox& box_;
    };

    bool OnKeyDown(KeyCode key) override;
    bool OnCharacter(wchar_t character) override;
    bool WantsKey(KeyCode key) const override;

    int Width() const override;
    void Draw(DeviceContext& context, const ItemRect& rect) override;
    bool OnMouseDown(POINT point) override;
    bool OnMouseUp(POINT point) override;
    bool OnMouseMove(POINT point) override;
    void OnMouseLeave() override { SetHovering(false); }
    bool IsOpen() const override { return state_ != State::Inactive; }

    bool HitTest(POINT point) const;
    void SetState(State state);
    void SetHovering(bool hovering);
    WideString Prompt(const GraphicsContext& context) const;
    FeatureList Index() const;
    void RunSearch();
    void ShowResults(const WideString& query);

    MainScoreWindow& window_;
    Notices& notices_;
    RichTextLayout layout_;
    RichTextEditor editor_{layout_};
    CharFormat format_;
    State state_ = State::Inactive;
    bool hovering_ = false;
    TrackingTip tip_;
    ClickWatcher clicks_{*this};
};

}  // namespace varnelo
