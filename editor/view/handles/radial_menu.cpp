/*
 * Lays out, paints and drives a menu of two rings around a point. Mouse positions and digit keys
 * are both turned into a slot, an optional group with an index, which then goes through one
 * function that opens a group or runs an item. Hit testing and painting take their positions from
 * the same calculation, so what is drawn is what can be clicked. The open group and the slot under
 * the mouse are the state that changes between events, and a change to either asks for a repaint
 * of the whole menu area.
 */
#include "editor/view/handles/radial_menu.h"

#include <cmath>
#include <cwctype>
#include <numbers>

#include "editor/view/score_editor_view.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;
/// In pixels at 96 dots per inch.
constexpr float InnerRadius = 58;
// The rings lie 54 apart and an item has a radius of 20, so at least 14 stays free between an
// inner and an outer circle.
constexpr float OuterRadius = 112;
constexpr float ItemGap = 6;
constexpr float LabelHeight = 18;

constexpr Color Face = Color::FromRgb(0xFAFAFA);
constexpr Color GreyFace = Color::FromRgb(0xE4E4E4);
constexpr Color CheckedFace = Color::FromRgb(0xC8E0FA);
constexpr Color HotFace = Color::FromRgb(0xFFE8A8);
constexpr Color Edge = Color::FromRgb(0x5A5A5A);
constexpr Color OpenEdge = Color::FromRgb(0x1E78D2);
constexpr Color Ink = Color::FromRgb(0x202020);
constexpr Color GreyInk = Color::FromRgb(0x9A9A9A);
constexpr Color NumberInk = Color::FromRgb(0x1E78D2);

// A separator is known by its empty text. Submenus are filtered before the groups are checked for
// emptiness, so a group that held nothing but separators is dropped as well.
MenuItems WithoutSeparators(MenuItems items) {
    std::erase_if(items, [](const MenuItem& item) { return item.text.empty(); });
    for (MenuItem& item : items) item.submenu = WithoutSeparators(std::move(item.submenu));
    // A group that holds nothing is of no use in a ring.
    std::erase_if(items, [](const MenuItem& item) { return !item.run && item.submenu.empty(); });
    return items;
}

/// What fits in a circle: the text before a slash, without dots, and cut short.
WideString ShortLabel(const WideString& text) {
    constexpr size_t Longest = 8;
    // The test for a position above 0 must come before text[slash - 1] is read, or a leading slash
    // would index before the text.
    const size_t slash = text.find(L'/');
    // "Hele/Semibreve" gives two names; "3/4" is one.
    WideString label =
        slash > 0 && slash != WideString::npos && std::iswalpha(text[slash - 1]) ? text.substr(0, slash) : text;
    while (!label.empty() && (label.back() == L'.' || label.back() == L' ')) label.pop_back();
    if (label.size() <= Longest) return label;
    // Leaves room for the closing dot, so the result has at most 8 characters: "Semibreve" becomes
    // "Semibre.". Spaces at the cut are dropped first, so "Repeat sign" becomes "Repeat.".
    label.resize(Longest - 1);
    while (label.back() == L' ') label.pop_back();
    return label + L".";
}

/// The text of the menu command, without its shortcut.
WideString FullLabel(const WideString& text) {
    // Without a tab, find gives npos and substr returns the whole text.
    return text.substr(0, text.find(L'\t'));
}

// Starts at the top and goes clockwise, as y grows downwards in client pixels. Of 4 items, index 0
// is at the top, 1 at the right, 2 at the bottom and 3 at the left.
float AngleOfItem(int index, int count) {
    return -Pi / 2 + 2 * Pi * static_cast<float>(index) / static_cast<float>(count);
}

PointF OnCircle(PointF centre, float radius, float angle) {
    return centre + PointF{std::cos(angle), std::sin(angle)} * radius;
}

/// The items 1 to 9 have their digit, the tenth has 0.
std::optional<int> ItemOfDigit(UINT key) {
    // Virtual key codes of the digit row equal the characters '0' to '9'. The result is an index
    // from zero: key 1 gives 0, and key 0 gives 9.
    if (key >= '1' && key <= '9') return static_cast<int>(key - '1');
    if (key >= VK_NUMPAD1 && key <= VK_NUMPAD9) return static_cast<int>(key - VK_NUMPAD1);
    if (key == '0' || key == VK_NUMPAD0) return 9;
    return std::nullopt;
}

}  // namespace

RadialMenu::RadialMenu(ScoreEditorView& view, POINT centre, MenuItems groups)
    : EditHandle(view),
      centre_{static_cast<float>(centre.x), static_cast<float>(centre.y)},
      groups_(WithoutSeparators(std::move(groups))) {}

// Times 25.4 the zoom becomes pixels per inch, so the result is 1 at 96 dots per inch and 1.5 at
// 144.
float RadialMenu::Scale() const {
    // The base zoom is pixels per millimetre at real size.
    return View().GetViewport().BaseZoom() * 25.4f / USER_DEFAULT_SCREEN_DPI;
}

PointF RadialMenu::ItemCentre(std::optional<int> group, int item) const {
    const int groups = static_cast<int>(groups_.size());
    if (!group) return OnCircle(centre_, InnerRadius * Scale(), AngleOfItem(item, groups));
    const int count = static_cast<int>(groups_.at(*group).submenu.size());
    const float radius = OuterRadius * Scale();
    // Items stand a diameter plus the gap apart, measured along the arc: 46 / 112, about 0.41
    // radians, at any scale. Up to 15 fit that way; from 16 on the even share of the full circle
    // is smaller and is used instead.
    const float step = std::min(2 * Pi / static_cast<float>(count), (2 * ItemRadius() + ItemGap * Scale()) / radius);
    const float middle = AngleOfItem(*group, groups);
    // Centres the items on the direction of their group: 3 items lie at -1, 0 and 1 steps from it,
    // 4 items at -1.5, -0.5, 0.5 and 1.5.
    return OnCircle(centre_, radius, middle + (static_cast<float>(item) - static_cast<float>(count - 1) / 2) * step);
}

const MenuItem& RadialMenu::ItemAt(const Slot& slot) const {
    return slot.group ? groups_.at(*slot.group).submenu.at(slot.item) : groups_.at(slot.item);
}

std::optional<RadialMenu::Slot> RadialMenu::SlotAt(PointF pixel) const {
    const auto hits = [&](const Slot& slot) {
        return (ItemCentre(slot.group, slot.item) - pixel).Length() <= ItemRadius();
    };
    // Items of a closed group are not drawn, so only the open one is searched.
    if (open_) {
        for (int item = 0; item < std::ssize(groups_[*open_].submenu); ++item) {
            if (hits({open_, item})) return Slot{open_, item};
        }
    }
    for (int group = 0; group < std::ssize(groups_); ++group) {
        if (hits({std::nullopt, group})) return Slot{std::nullopt, group};
    }
    return std::nullopt;
}

// Leaving an item clears the highlight but does not close the open ring, so the mouse can cross
// the space between the rings.
HandleResult RadialMenu::OnMouseMove() {
    const POINT mouse = View().MousePixel();
    const std::optional<Slot> hot = SlotAt({static_cast<float>(mouse.x), static_cast<float>(mouse.y)});
    // hot_ is dereferenced only when both slots have a value, because the first comparison has
    // already caught the case where just one has.
    const bool changed =
        hot.has_value() != hot_.has_value() || (hot && (hot->group != hot_->group || hot->item != hot_->item));
    if (!changed) return HandleResult::Keep;
    hot_ = hot;
    Invalidate();
    // A group opens as the mouse comes over it.
    if (hot_ && !hot_->group && ItemAt(*hot_).enabled && !ItemAt(*hot_).run) Open(hot_->item);
    return HandleResult::Keep;
}

HandleResult RadialMenu::OnLeftDown() {
    const POINT mouse = View().MousePixel();
    const std::optional<Slot> slot = SlotAt({static_cast<float>(mouse.x), static_cast<float>(mouse.y)});
    return slot ? Choose(*slot) : HandleResult::End;
}

HandleResult RadialMenu::OnKeyDown(KeyCode key) {
    if (VirtualKey(key) == VK_ESCAPE) return HandleResult::End;
    // Alt arrives as a key of its own before the digit, and would otherwise close the menu as an
    // unknown key.
    if (VirtualKey(key) == VK_MENU) return HandleResult::Keep;
    const std::optional<int> digit = ItemOfDigit(VirtualKey(key));
    if (!digit) return HandleResult::EndAndPassOn;
    // With a ring open, 3 chooses its third item and Alt+3 the third group. With none open, 3
    // alone chooses the group. A digit beyond the last entry is ignored and leaves the menu as it
    // is.
    if ((key & AltKey) != 0 || !open_) {
        if (*digit >= std::ssize(groups_)) return HandleResult::Keep;
        return Choose({std::nullopt, *digit});
    }
    if (*digit >= std::ssize(groups_[*open_].submenu)) return HandleResult::Keep;
    return Choose({open_, *digit});
}

HandleResult RadialMenu::Choose(const Slot& slot) {
    const MenuItem& item = ItemAt(slot);
    if (!item.enabled) return HandleResult::Keep;
    if (!item.run) {
        Open(slot.item);
        return HandleResult::Keep;
    }
    // The repaint is requested before the item runs, as nothing after run() uses the menu's
    // members.
    Invalidate();
    // The item may edit the score, which closes the menu but destroys it only after this call.
    const std::function<void()> run = item.run;
    run();
    return HandleResult::Done;
}

void RadialMenu::Open(std::optional<int> group) {
    // Choosing the open group again leaves it open; it does not toggle.
    if (group == open_) return;
    Invalidate();
    open_ = group;
    Invalidate();
}

void RadialMenu::Invalidate() const {
    // Must cover all that Paint draws, or remains would stay on the screen. At scale 1 this is 172
    // pixels each way, while an outer circle with its number ends 142 from the centre.
    const float reach = (OuterRadius + LabelHeight * 2) * Scale() + ItemRadius() + 4;
    View().InvalidatePixels({static_cast<LONG>(centre_.x - reach), static_cast<LONG>(centre_.y - reach),
                             static_cast<LONG>(centre_.x + reach + 1), static_cast<LONG>(centre_.y + reach + 1)});
}

void RadialMenu::PaintItem(GdiPlusCanvas& canvas, const Slot& slot, int number) const {
    const MenuItem& item = ItemAt(slot);
    const PointF at = ItemCentre(slot.group, slot.item);
    const float radius = ItemRadius();
    const bool hot = hot_ && hot_->group == slot.group && hot_->item == slot.item;
    // An empty open_ compares unequal to an index, so no group counts as open then.
    const bool open = !slot.group && open_ == slot.item;
    GraphicsPath circle;
    circle.AddCircle(at.x, at.y, radius);
    // A disabled item stays grey even under the mouse, and the highlight covers the checked face.
    // A checked item can still be told by its edge.
    canvas.FillPath(!item.enabled ? GreyFace : hot ? HotFace : item.checked ? CheckedFace : Face, circle);
    canvas.StrokePath(open || item.checked ? OpenEdge : Edge, circle, (open ? 2.5f : 1.0f) * Scale());

    const float scale = Scale();
    canvas.SetFont(FontSpec(L"Arial", 9 * scale, FontSizeUnit::Pixels));
    const TextFormat centred{.hAlign = TextAlign::Centre, .vAlign = TextAlign::Centre, .wrap = false, .clip = false};
    canvas.DrawText(item.enabled ? Ink : GreyInk, ShortLabel(item.text), centred,
                    RectF::FromSize(at.x - radius, at.y - radius, 2 * radius, 2 * radius));
    // The number is an index from zero: 0 shows "1", 8 shows "9" and 9 shows "0", matching
    // ItemOfDigit. From the eleventh item on there is no key, so no digit is drawn.
    if (number < 10) {
        canvas.SetFont(FontSpec(L"Arial", 8 * scale, FontSizeUnit::Pixels, FontStyle::Bold));
        canvas.DrawText(NumberInk, Format(L"%d", (number + 1) % 10), centred,
                        RectF::FromSize(at.x - radius, at.y - radius - 10 * scale, 2 * radius, 10 * scale));
    }
}

// The name is painted last, so it lies over the circles.
void RadialMenu::Paint(GdiPlusCanvas& canvas) const {
    for (int group = 0; group < std::ssize(groups_); ++group) PaintItem(canvas, {std::nullopt, group}, group);
    if (open_) {
        for (int item = 0; item < std::ssize(groups_[*open_].submenu); ++item) PaintItem(canvas, {open_, item}, item);
    }
    // The whole text of the item under the mouse, or of the open group, in the middle.
    const MenuItem* named = hot_ ? &ItemAt(*hot_) : open_ ? &groups_[*open_] : nullptr;
    if (!named) return;
    const float scale = Scale();
    const RectF box =
        RectF::FromSize(centre_.x - 90 * scale, centre_.y - LabelHeight * scale / 2, 180 * scale, LabelHeight * scale);
    // The nearly opaque white keeps the text readable where the box, which reaches 90 to each
    // side, crosses inner circles centred at a distance of 58.
    canvas.FillRect(Color::FromArgb(0xE6FFFFFF), box.left, box.top, box.right - box.left, box.bottom - box.top);
    canvas.SetFont(FontSpec(L"Arial", 10 * scale, FontSizeUnit::Pixels, FontStyle::Bold));
    canvas.DrawText(Ink, FullLabel(named->text),
                    {.hAlign = TextAlign::Centre, .vAlign = TextAlign::Centre, .wrap = false, .clip = false}, box);
}

}  // namespace varnelo
