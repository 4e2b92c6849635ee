#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vesk/window/painted_control.h"
#include "vesk/window/timer.h"

namespace vesk {

/// Chosen by the owner, and different for every tab. It has room for a pointer.
using TabKey = intptr_t;

struct StripTab {
    TabKey key;
    WideString title;       // Texts are cut to 259 characters.
    WideString badge = {};  // A small number after the title.
    int left = 0;           // Pixels from the first tab's left edge.
    int width = 0;
};

/// The commands are sent to the owner; 0 sends none.
struct TabStripOptions {
    CommandId beforeChange = 0;  // A click is about to change the current tab.
    CommandId afterChange = 0;
    CommandId close = 0;    // See TabStrip::ClickedKey.
    CommandId context = 0;  // A right click; see TabStrip::ClickedKey.
    bool closeBoxes = false;
    bool middleClickCloses = false;
    WideString closeTooltip = L"Sluit dit tabblad";
    KeyCode closeShortcut = 0;  // Named in the tooltip of the current tab.
    int fixedTabWidth = 0;      // Pixels; 0 fits each tab to its title.
    float fontScale = 0;        // Of a 13-pixel font; 0 follows the owner's font.
};

/// A row of titled tabs, which scrolls when they do not fit. Only the user's clicks send commands.
class TabStrip final : public PaintedControl {
public:
    explicit TabStrip(TabStripOptions options = {}) : options_(std::move(options)) {}

    /// The tab stays where it is answered until the next tab is appended or removed. Null when memory is short: the
    /// failure is reported and no tab is added.
    const StripTab* AppendTab(const WideString& title, TabKey key);
    /// Removing the current tab leaves none current.
    void RemoveTab(TabKey key);
    void SelectTab(TabKey key);
    void SelectTabByIndex(int index);
    void SetTabTitle(TabKey key, const WideString& title);
    /// Empty for none.
    void SetTabNumber(TabKey key, const WideString& badge);
    void ClearTabNumber(int index);

    const std::vector<StripTab>& Tabs() const { return tabs_; }
    /// Null for an index outside the row.
    const StripTab* GetTab(int index) const {
        return index >= 0 && index < std::ssize(tabs_) ? &tabs_[index] : nullptr;
    }
    std::optional<TabKey> CurrentKey() const { return current_; }
    /// The tab whose close box was clicked, or that was middle-clicked, for the close command.
    TabKey ClosingKey() const { return closing_; }
    /// The tab of the last right click, for the context command; none when the click was beside the tabs.
    std::optional<TabKey> ContextKey() const { return context_; }
    ItemRect TabRect(const StripTab& tab) const;
    /// Empty without close boxes.
    ItemRect CloseBoxRect(const StripTab& tab) const;
    /// Empty without a badge.
    ItemRect BadgeRect(const StripTab& tab) const;
    ItemRect TitleRect(const StripTab& tab) const;

private:
    enum class Part { None, Tab, CloseBox, LeftArrow, RightArrow };

    struct Target {
        Part part = Part::None;
        TabKey key = 0;

        bool IsOnTab() const { return part == Part::Tab || part == Part::CloseBox; }
        bool operator==(const Target&) const = default;
    };

    void OnAttached() override;
    void OnSize() override;
    void OnLButtonDown(POINT point) override;
    void OnLButtonDoubleClick(POINT point) override;
    void OnLButtonUp(POINT point) override;
    void OnMButtonDown(POINT point) override;
    void OnMButtonUp(POINT point) override;
    void OnRButtonUp(POINT point) override;
    void OnMouseMove(POINT point) override;
    void OnMouseLeave() override;
    void OnCaptureLost() override;
    void OnKillFocus() override;

    void Draw(DeviceContext& context) override;
    void DrawTab(DeviceContext& context, const StripTab& tab) const;
    void DrawCloseBox(DeviceContext& context, const StripTab& tab) const;
    void DrawArrow(DeviceContext& context, Part arrow) const;

    StripTab* Find(std::optional<TabKey> key);
    /// A share of the strip's height, at least one pixel.
    int Share(float share) const;
    /// The top of the band along the bottom that joins the current tab to what lies below.
    int Baseline() const;
    int Margin() const { return Height() / 2; }
    /// Where the texts end: before the close box and its gap, else before the padding.
    int TextEnd(const StripTab& tab) const;
    int LeastOffset() const;
    ItemRect ArrowRect(Part arrow) const;
    bool CanScroll(Part arrow) const;
    Target HitTest(POINT point) const;
    void Arrange();
    void ScrollTo(int offset);
    int OffsetShowing(const StripTab& tab) const;
    int OffsetAligning(const StripTab& tab) const;
    /// Whether the scroll arrows show.
    bool Overflows() const { return LeastOffset() < 0; }
    void ScrollStep(Part arrow);
    void SnapToTab(Part arrow);
    void SetHot(Target target);
    void Press(Target target);
    Target Release();
    void Report(CommandId command);

    TabStripOptions options_;
    std::vector<StripTab> tabs_;
    std::optional<TabKey> current_;
    TabKey closing_ = 0;
    std::optional<TabKey> context_;
    Target hot_;
    Target pressed_;
    int offset_ = 0;  // Never above 0.
    bool currentVisible_ = true;
    bool themed_ = false;
    UniqueFont titleFont_;
    UniqueFont badgeFont_;
    int animationStep_ = 0;  // Of the glide to a tab's edge.
    Timer scrolling_;
};

}  // namespace vesk
