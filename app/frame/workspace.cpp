/*
 * Divides the work area between the score and what surrounds it, and remembers which panes the
 * user has put away. Layout passes one rectangle along: each step takes its slice and hands on the
 * rest, so the order of the steps decides what lies further out, and the score gets what remains.
 * A pane's own flag and its stored setting change together in ShowPane, while toolboxesHidden_
 * overrides the flag of the toolbox alone. Changes to either ask the main window for a new layout.
 */
#include "app/frame/workspace.h"

#include <utility>

#include "app/frame/item_ids.h"
#include "app/frame/main_score_window.h"
#include "app/frame/playback_bar.h"
#include "app/frame/score_tabs.h"
#include "pictures/app.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/window/modeless_dialog.h"

namespace varnelo {
namespace {

// In dialog units.
constexpr int NoteToolColumn = 24;
constexpr int ToolboxWidth = 108;
constexpr int SideStripWidth = 14;
constexpr int BottomStripHeight = 14;
/// Twice the width, in dialog units, under which the playback strip's texts give way to one short word.
constexpr int NarrowPlaybackStripHalfUnits = 49;

constexpr PaneToggleColours StripColours = {.text = RGB(0, 0, 0),
                                            .face = RGB(0xF0, 0xF0, 0xF0),
                                            .border = RGB(0xB4, 0xB4, 0xB4),
                                            .hotBorder = RGB(0x80, 0x80, 0x80)};

/// Gives a window a slice of one side of the area, or hides it.
void Dock(const NativeWindow& window, bool shown, PaneSide side, int size, ItemRect& area) {
    // A window that is hidden or not yet created takes no room, so the area stays whole for the
    // next one.
    if (shown && window.Exists()) {
        if (side == PaneSide::Bottom) {
            // The height shrinks first, so that Bottom() is then the top edge of the slice: from y
            // 0 and height 600, a size of 20 leaves 580 and puts the window at 580.
            area.height -= size;
            window.Move({area.x, area.Bottom(), area.width, size});
        } else {
            // Here the window moves before the area changes. With x 100 and width 800, a
            // right-hand slice of 50 starts at 850, and the area keeps x 100 with width 750.
            window.Move({side == PaneSide::Left ? area.x : area.Right() - size, area.y, size, area.height});
            area.x += side == PaneSide::Left ? size : 0;
            area.width -= size;
        }
    }
    window.Show(shown);
}

bool HasToggleStrips() {
    return IsFeatureOn(Feature::ToggleStrips);
}

/// Two columns of buttons with half a unit before, between and after them, and the scroll bar when the pane's
/// buttons are taller than it.
int NoteToolsWidth(const Window& window, HWND pane, int height) {
    // Counted in half units because dialog units are whole numbers: 2 * 48 + 3 = 99 halves, or
    // 49.5 units. Halving comes after the conversion and rounds up, so if 99 units make 173
    // pixels, the width is 87.
    constexpr int HalfUnits = 2 * (2 * NoteToolColumn) + 3;
    int width = (window.DluToPixelsX(HalfUnits) + 1) / 2;
    // The cast gives null when the pane is not a ModelessDialog; then no room is added for a
    // scroll bar.
    const auto* dialog = dynamic_cast<const ModelessDialog*>(Window::FromHandle(pane));
    if (dialog && dialog->ContentSize().cy > height) width += GetSystemMetrics(SM_CXVSCROLL);
    return width;
}

}  // namespace

// The shown flag is not in this list: its default initialiser reads the setting, which must
// therefore stay declared before it.
Workspace::Pane::Pane(const wchar_t* settingName, Command toggleCommand, PaneSide side, const WideString& name)
    : setting{settingName, true},
      toggle(toggleCommand),
      name(name),
      strip({.side = side, .closedText = L"Toon " + name, .openText = L"Verberg " + name, .colours = StripColours}) {}

Workspace::Workspace(MainScoreWindow& window, ScoreTabs& tabs) : window_(window), tabs_(tabs) {
    background_.Create(window, item::EmptyBackground, 0);
    background_.Load(
        {.code = picture::MobileQrCode,
         .body = Format(L"Download %s op uw Android-telefoon door deze QR-code te scannen met de camera op "
                        L"uw apparaat.",
                        ProductName)});
    CommandTable& commands = window.Commands();
    for (Pane* pane : {&noteTools_, &toolbox_, &playback_}) {
        pane->strip.Create(window, pane->toggle, 0);
        pane->strip.SetOpen(IsShown(*pane));
        window.AddTooltip(pane->toggle, L"Toon/Verberg Paneel");
        // The command goes by IsShown and not by the flag alone. A toolbox whose flag is set but
        // which is kept away by toolboxesHidden_ counts as hidden, so the first click brings it
        // back.
        commands.Add(pane->toggle, [this, pane] { ShowPane(*pane, !IsShown(*pane)); });
    }
    commands.Add(Command::ShowAllPanes, [this] { ShowAllPanes(true); }).EnabledWhen(window.HasScore());
    commands.Add(Command::HideAllPanes, [this] { ShowAllPanes(false); }).EnabledWhen(window.HasScore());
}

void Workspace::SetStartPanel(HWND panel) {
    startPanel_ = panel;
    window_.UpdateLayout();
}

// Only stores the handles; unlike SetStartPanel it asks for no layout, so the panes get their
// places at the next one.
void Workspace::SetToolPanes(HWND noteTools, HWND toolbox) {
    noteToolsWindow_ = noteTools;
    toolboxWindow_ = toolbox;
}

void Workspace::ShowToolboxes() {
    UnhideToolboxes();
    if (!toolbox_.shown) ShowPane(toolbox_, true);
}

void Workspace::UnhideToolboxes() {
    // Clears the flag and tests its old value in one go, so nothing is written or laid out when
    // the toolboxes were not hidden.
    if (!std::exchange(toolboxesHidden_, false)) return;
    hideToolboxes_.Write(false);
    // The pane's own flag may still be off, and then the strip stays closed.
    toolbox_.strip.SetOpen(toolbox_.shown);
    window_.UpdateLayout();
}

void Workspace::ShowPane(Pane& pane, bool shown) {
    // Showing the toolbox must lift the override too, or the flag would be set while the pane
    // stayed away. Hiding it leaves the override as it is.
    if (&pane == &toolbox_ && shown) UnhideToolboxes();
    pane.shown = shown;
    pane.setting.Write(shown);
    pane.strip.SetOpen(shown);
    window_.UpdateLayout();
}

void Workspace::ShowAllPanes(bool shown) {
    for (Pane* pane : {&noteTools_, &toolbox_, &playback_}) ShowPane(*pane, shown);
}

void Workspace::Layout(const ItemRect& area) {
    area_ = area;
    const bool hasScore = window_.ActiveView() != nullptr;
    startPanel_.Move(area);
    // The start panel and the background both fill the whole area, but at most one of them shows:
    // the background only when there is neither a score nor a start panel.
    startPanel_.Show(!hasScore);
    background_.Move(area);
    background_.Show(!hasScore && !startPanel_.Exists());
    LayoutScoreColumn(LayoutSidePanes(tabs_.LayoutStrip(area), hasScore), hasScore);
}

ItemRect Workspace::LayoutSidePanes(ItemRect area, bool hasScore) {
    const int stripWidth = window_.DluToPixelsX(SideStripWidth);
    const bool strips = hasScore && HasToggleStrips();
    // Each pane is docked before its strip, so the strip lies between pane and score. When the
    // pane is hidden, the strip moves to the outer edge and stays there to reopen it.
    Dock(noteToolsWindow_, hasScore && noteTools_.shown, PaneSide::Left,
         NoteToolsWidth(window_, noteToolsWindow_.Handle(), area.height), area);
    Dock(noteTools_.strip, strips, PaneSide::Left, stripWidth, area);
    Dock(toolboxWindow_, hasScore && IsShown(toolbox_), PaneSide::Right, window_.DluToPixelsX(ToolboxWidth), area);
    Dock(toolbox_.strip, strips, PaneSide::Right, stripWidth, area);
    return area;
}

void Workspace::UpdatePlaybackToggleLabels(int stripWidth) {
    // Both sides are doubled to allow a limit of 24.5 units. If 49 units make 86 pixels, a strip
    // of 42 gets the short word (84 < 86) and one of 43 the full texts.
    if (2 * stripWidth < window_.DluToPixelsX(NarrowPlaybackStripHalfUnits)) {
        playback_.strip.SetTexts(L"Afspelen", L"Afspelen");
    } else {
        playback_.strip.SetTexts(L"Toon " + playback_.name, L"Verberg " + playback_.name);
    }
}

void Workspace::LayoutScoreColumn(ItemRect column, bool hasScore) {
    column = window_.LayoutBelowScore(column);
    // There is no bar until SetPlaybackBar has been called; layouts before that skip it. The strip
    // is docked after the bar, at the bottom of what the bar leaves.
    if (playbackBar_) column = playbackBar_->Layout(column, hasScore && playback_.shown);
    UpdatePlaybackToggleLabels(column.width);
    Dock(playback_.strip, hasScore && HasToggleStrips(), PaneSide::Bottom, window_.DluToPixelsY(BottomStripHeight),
         column);
    tabs_.LayoutScore(column);
}

}  // namespace varnelo
