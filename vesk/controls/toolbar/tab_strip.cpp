#include "vesk/controls/tab_strip.h"

#include <algorithm>
#include <cmath>

#include "vesk/core/diagnostics.h"
#include "vesk/core/format.h"
#include "vesk/core/memory.h"
#include "vesk/core/system_info.h"
#include "vesk/window/dialog_template.h"
#include "vesk/window/theme.h"
#include "vesk/window/window.h"

namespace vesk {
namespace {

// Shares of the strip's height.
constexpr float CurrentTabTop = 0.05f;
constexpr float TabTop = 0.15f;
constexpr float BaselineBand = 0.1f;
constexpr float BadgeGap = 0.1f;
constexpr float ArrowWidth = 0.9f;
// The cross and the gap before it are shares of the height that a tab's label has between its margins.
constexpr float CloseBoxSpan = 0.78f - 2 * 0.1f;
constexpr float CloseBoxSize = 0.7f * CloseBoxSpan;
constexpr float CloseBoxGap = 0.2f * CloseBoxSpan;

constexpr std::chrono::milliseconds ScrollTick(10);
constexpr int ScrollStepPixels = 10;
constexpr int AnimationSteps = 50;
constexpr size_t LongestText = 259;

WideString Clipped(const WideString& text) {
    return text.substr(0, LongestText);
}

}  // namespace

void TabStrip::OnAttached() {
    constexpr int ScaledFontHeight = 13;
    themed_ = (!IsVistaOrLater() || IsRunningUnderWine()) && Theme(Parent(), L"WINDOW");
    const int titleHeight =
        options_.fontScale > 0 ? RoundFloat(ScaledFontHeight * options_.fontScale) : LinesToPixels(1.3f);
    titleFont_ = CreateGdiFontOfQuality(DialogFontFace, titleHeight, CLEARTYPE_QUALITY);
    badgeFont_ = CreateGdiFont(DialogFontFace, -LinesToPixels(0.8f));
    Arrange();
}

StripTab* TabStrip::Find(std::optional<TabKey> key) {
    const auto tab = std::ranges::find_if(tabs_, [key](const StripTab& each) { return each.key == key; });
    return tab == tabs_.end() ? nullptr : &*tab;
}

const StripTab* TabStrip::AppendTab(const WideString& title, TabKey key) {
    // The row doubles as it fills; a larger row that memory cannot hold adds no tab.
    if (tabs_.size() == tabs_.capacity() &&
        !MayAllocate(std::max<uint64_t>(8, 2 * uint64_t{tabs_.size()}) * sizeof(StripTab))) {
        ReportAllocationFailure();
        return nullptr;
    }
    const bool added = SurvivingAllocationFailure(
        [&] {
            tabs_.push_back({key, Clipped(title)});
            return true;
        },
        false);
    if (!added) return nullptr;
    Arrange();
    return &tabs_.back();
}

void TabStrip::RemoveTab(TabKey key) {
    std::erase_if(tabs_, [key](const StripTab& tab) { return tab.key == key; });
    if (current_ == key) current_.reset();
    // A key may come back with a later tab, which must not inherit the press.
    if (pressed_.IsOnTab() && pressed_.key == key) pressed_ = {};
    SetHot({});
    Arrange();
}

void TabStrip::SelectTab(TabKey key) {
    const StripTab* tab = Find(key);
    if (!tab || current_ == key) return;
    current_ = key;
    scrolling_.Stop();
    Arrange();
    ScrollTo(OffsetShowing(*tab));
}

void TabStrip::SelectTabByIndex(int index) {
    if (index >= 0 && index < std::ssize(tabs_)) SelectTab(tabs_[index].key);
}

void TabStrip::SetTabTitle(TabKey key, const WideString& title) {
    if (StripTab* tab = Find(key); tab && std::exchange(tab->title, Clipped(title)) != tab->title) Arrange();
}

void TabStrip::SetTabNumber(TabKey key, const WideString& badge) {
    if (StripTab* tab = Find(key); tab && std::exchange(tab->badge, Clipped(badge)) != tab->badge) Arrange();
}

void TabStrip::ClearTabNumber(int index) {
    if (index >= 0 && index < std::ssize(tabs_)) SetTabNumber(tabs_[index].key, {});
}

int TabStrip::Baseline() const {
    return Height() - Share(BaselineBand);
}

int TabStrip::Share(float share) const {
    return std::max(RoundFloat(share * Height()), 1);
}

ItemRect TabStrip::TabRect(const StripTab& tab) const {
    const int top = Share(tab.key == current_ ? CurrentTabTop : TabTop);
    return {Margin() + offset_ + tab.left, top, tab.width, Baseline() - top};
}

ItemRect TabStrip::CloseBoxRect(const StripTab& tab) const {
    if (!options_.closeBoxes) return {};
    const ItemRect rect = TabRect(tab);
    const int size = Share(CloseBoxSize);
    return {rect.Right() - ScaleLength(1) - size, rect.Centre().y - size / 2 + 1, size, size};
}

int TabStrip::TextEnd(const StripTab& tab) const {
    return options_.closeBoxes ? CloseBoxRect(tab).x - Share(CloseBoxGap) : TabRect(tab).Right() - ScaleLength(1);
}

ItemRect TabStrip::BadgeRect(const StripTab& tab) const {
    if (tab.badge.empty()) return {};
    const ItemRect rect = TabRect(tab);
    const int width = MeasureTextExtent(badgeFont_.get(), tab.badge).cx;
    const int titleEnd = rect.x + ScaleLength(1) + MeasureTextExtent(titleFont_.get(), tab.title).cx;
    // A title too long for a tab of fixed width gives way to its badge.
    const int left = std::min(titleEnd + Share(BadgeGap), TextEnd(tab) - width);
    // One line of its font from the tab's top: raised, it reads as an index to the title.
    return {left, rect.y, width, MeasureTextExtent(badgeFont_.get(), tab.badge).cy};
}

ItemRect TabStrip::TitleRect(const StripTab& tab) const {
    const ItemRect rect = TabRect(tab);
    const ItemRect badge = BadgeRect(tab);
    const int right = badge.IsEmpty() ? TextEnd(tab) : badge.x - Share(BadgeGap);
    const int left = rect.x + ScaleLength(1);
    return {left, rect.y, std::max(right - left, 0), rect.height};
}

ItemRect TabStrip::ArrowRect(Part arrow) const {
    const int width = Share(ArrowWidth);
    return {arrow == Part::LeftArrow ? 0 : Width() - width, 0, width, Baseline() - 1};
}

int TabStrip::LeastOffset() const {
    return tabs_.empty() ? 0 : std::min(Width() - 2 * Margin() - tabs_.back().left - tabs_.back().width, 0);
}

bool TabStrip::CanScroll(Part arrow) const {
    return arrow == Part::LeftArrow ? offset_ < 0 : offset_ > LeastOffset();
}

void TabStrip::Arrange() {
    // A strip without a size has no proportions yet; its first size lays it out.
    if (!Exists() || Width() <= 0 || Height() <= 0) return;
    int left = 0;
    for (StripTab& tab : tabs_) {
        tab.left = left;
        tab.width = 2 * ScaleLength(1) + MeasureTextExtent(titleFont_.get(), tab.title).cx;
        if (!tab.badge.empty()) tab.width += Share(BadgeGap) + MeasureTextExtent(badgeFont_.get(), tab.badge).cx;
        if (options_.closeBoxes) tab.width += Share(CloseBoxGap) + Share(CloseBoxSize);
        if (options_.fixedTabWidth > 0) tab.width = options_.fixedTabWidth;
        left += tab.width;
    }
    ScrollTo(offset_);
}

void TabStrip::OnSize() {
    const bool followCurrent = currentVisible_;
    Arrange();
    if (const StripTab* tab = Find(current_); tab && (followCurrent || currentVisible_)) ScrollTo(OffsetShowing(*tab));
}

void TabStrip::ScrollTo(int offset) {
    offset_ = std::clamp(offset, LeastOffset(), 0);
    const StripTab* tab = Find(current_);
    const ItemRect band = ClientRect().Inset(Margin(), 0);
    currentVisible_ = tab && TabRect(*tab).Intersects(band);
    InvalidateAll();
}

/// The nearest offset at which the whole tab lies between the margins; a tab wider than the band shows its left end.
int TabStrip::OffsetShowing(const StripTab& tab) const {
    int offset = offset_;
    const ItemRect rect = TabRect(tab);
    if (const int past = rect.Right() - (Width() - Margin()); past > 0) offset -= past;
    if (const int before = Margin() - (rect.x + offset - offset_); before > 0) offset += before;
    return offset;
}

void TabStrip::ScrollStep(Part arrow) {
    ScrollTo(offset_ + (arrow == Part::LeftArrow ? ScrollStepPixels : -ScrollStepPixels));
}

/// Brings the tab's far side to the edge of the band between the margins.
int TabStrip::OffsetAligning(const StripTab& tab) const {
    const ItemRect rect = TabRect(tab);
    if (rect.Right() > Width() / 2) return offset_ + Width() - Margin() - rect.Right();
    return offset_ + Margin() - rect.x;
}

/// Glides on to the tab beyond the outermost one that can be read: one that shows at least 64 pixels inside the band
/// between the margins (half the fixed width when tabs are of fixed width).
void TabStrip::SnapToTab(Part arrow) {
    constexpr int ReadableWidth = 64;
    const int needed = options_.fixedTabWidth > 0 ? options_.fixedTabWidth / 2 : ReadableWidth;
    const bool leftwards = arrow == Part::LeftArrow;
    const auto inOrder = [&](size_t step) -> const StripTab& {
        return tabs_[leftwards ? step : tabs_.size() - 1 - step];
    };
    const StripTab* goal = nullptr;
    for (size_t step = 0; step < tabs_.size(); ++step) {
        const ItemRect rect = TabRect(inOrder(step));
        const int visible = leftwards ? rect.Right() - Margin() : Width() - Margin() - rect.x;
        // At the end the strip cannot scroll towards, the outermost tab is the one.
        if (goal && ((step == 1 && !CanScroll(arrow)) || visible >= needed)) break;
        goal = &inOrder(step);
    }
    if (!goal) return;
    const int start = offset_;
    const int end = std::clamp(OffsetAligning(*goal), LeastOffset(), 0);
    animationStep_ = 0;
    scrolling_.StartRepeating(ScrollTick, [this, start, end] {
        // An ease-out cubic: quick at first, slowing into place.
        const float eased = std::pow(static_cast<float>(++animationStep_) / AnimationSteps - 1, 3.0f) + 1;
        ScrollTo(RoundFloat(start * (1 - eased) + end * eased));
        if (animationStep_ >= AnimationSteps) scrolling_.Stop();
    });
}

TabStrip::Target TabStrip::HitTest(POINT point) const {
    for (const Part arrow : {Part::LeftArrow, Part::RightArrow}) {
        if (CanScroll(arrow) && ArrowRect(arrow).Contains(point)) return {arrow};
    }
    for (const StripTab& tab : tabs_) {
        if (CloseBoxRect(tab).Contains(point)) return {Part::CloseBox, tab.key};
        if (TabRect(tab).Contains(point)) return {Part::Tab, tab.key};
    }
    return {};
}

void TabStrip::SetHot(Target target) {
    if (std::exchange(hot_, target) == target) return;
    InvalidateAll();
    WideString tooltip = target.part == Part::CloseBox ? options_.closeTooltip : WideString();
    if (!tooltip.empty() && options_.closeShortcut && target.key == current_) {
        tooltip = Format(L"%s (%s)", tooltip, FormatKeyName(options_.closeShortcut));
    }
    if (Exists()) Owner()->AddTooltip(Id(), tooltip);
}

void TabStrip::Report(CommandId command) {
    if (command) SendCommandToParent(command);
}

void TabStrip::Press(Target target) {
    SetCapture(Handle());
    pressed_ = target;
    InvalidateAll();
}

TabStrip::Target TabStrip::Release() {
    const Target pressed = pressed_;
    if (GetCapture() == Handle()) ReleaseCapture();
    OnCaptureLost();
    return pressed;
}

void TabStrip::OnCaptureLost() {
    const Part part = std::exchange(pressed_, {}).part;
    // The glide starts on the scrolling's next tick.
    if (part == Part::LeftArrow || part == Part::RightArrow) {
        scrolling_.StartRepeating(ScrollTick, [this, part] { SnapToTab(part); });
    }
    InvalidateAll();
}

void TabStrip::OnMouseLeave() {
    if (pressed_.part == Part::LeftArrow || pressed_.part == Part::RightArrow) Release();
    SetHot({});
}

void TabStrip::OnKillFocus() {
    if (pressed_.part != Part::Tab) return;
    pressed_ = {};
    InvalidateAll();
}

void TabStrip::OnLButtonDown(POINT point) {
    Target target = HitTest(point);
    if (target.part == Part::None) return;
    if (target.part == Part::Tab) {
        const bool changes = target.key != current_;
        if (changes) Report(options_.beforeChange);
        SelectTab(target.key);
        if (const StripTab* tab = Find(target.key); tab && !changes) ScrollTo(OffsetShowing(*tab));
        if (changes) Report(options_.afterChange);
        if (GetKeyState(VK_LBUTTON) >= 0) return;  // The owner has run a loop that took the release.
        // The change has moved the tabs: the press belongs to whatever tab now lies under the pointer.
        target = HitTest(point);
        if (target.part != Part::Tab) return;
    } else if (target.part != Part::CloseBox) {
        ScrollStep(target.part);
        scrolling_.StartRepeating(ScrollTick, [this, target] { ScrollStep(target.part); });
    }
    Press(target);
}

void TabStrip::OnLButtonDoubleClick(POINT point) {
    // The second click of a double click on an arrow is one more step, not a held press.
    if (const Target target = HitTest(point); target.part == Part::LeftArrow || target.part == Part::RightArrow) {
        ScrollStep(target.part);
    } else {
        OnLButtonDown(point);
    }
}

void TabStrip::OnLButtonUp(POINT point) {
    const Target pressed = Release();
    if (options_.closeBoxes && pressed.part == Part::CloseBox && HitTest(point) == pressed) {
        closing_ = pressed.key;
        Report(options_.close);
    }
}

void TabStrip::OnMButtonDown(POINT point) {
    const Target target = HitTest(point);
    if (options_.middleClickCloses && target.IsOnTab()) Press({Part::CloseBox, target.key});
}

void TabStrip::OnMButtonUp(POINT point) {
    if (!options_.middleClickCloses) return;
    const Target pressed = Release();
    const Target target = HitTest(point);
    if (pressed.part == Part::CloseBox && target.IsOnTab() && target.key == pressed.key) {
        closing_ = target.key;
        Report(options_.close);
    }
}

void TabStrip::OnRButtonUp(POINT point) {
    if (!options_.context) return;
    const Target target = HitTest(point);
    context_ = target.IsOnTab() ? std::optional(target.key) : std::nullopt;
    Report(options_.context);
}

void TabStrip::OnMouseMove(POINT point) {
    Target target = HitTest(point);
    if (pressed_.part != Part::None && !pressed_.IsOnTab() && target != pressed_) Release();
    // A pressed close box stays as it is; its tab is what lies under the pointer.
    if (target.part == Part::CloseBox && pressed_ == target) target.part = Part::Tab;
    SetHot(target);
}

}  // namespace vesk
