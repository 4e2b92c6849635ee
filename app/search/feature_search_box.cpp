/*
 * Draws a search field in the window's caption and handles its keys, characters and mouse itself.
 * It is inactive, being edited, or offering to repeat the last successful search; SetState is the
 * one way between these, and each change empties the text. A search closes the field first and
 * then shows the matches in a dialog, or opens the web help when nothing matches and there is a
 * web site. The caption asks for redraws and supplies the box's position, so the state also
 * decides the width.
 */
#include "app/search/feature_search_box.h"

#include "app/frame/main_score_window.h"
#include "app/help/web_pages.h"
#include "app/search/search_dialog.h"
#include "app/search/search_result.h"
#include "app/tables/main_menu_table.h"
#include "pictures/app.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/graphics/picture.h"

namespace varnelo {
namespace {

constexpr KeyCode SearchKey = CtrlKey | ShiftKey | 'Q';
constexpr int RestingWidth = 80;  // Dialog units.
constexpr int ActiveWidth = 170;
constexpr float PointsPerInch = 72;
constexpr Color PromptColour{96, 96, 96};
constexpr Color OfferColour{64, 64, 64};
constexpr Color FrameColour{160, 160, 160};
constexpr Color HotFrameColour{0, 102, 204};

/// True for a key whose character message types into a text field: letters, digits, the space, the punctuation keys
/// and the number pad, bare or with Shift, or with Ctrl and Alt together as AltGr.
bool TypesCharacter(KeyCode key) {
    const KeyCode chords = key & (CtrlKey | AltKey);
    if (chords != 0 && chords != (CtrlKey | AltKey)) return false;
    const UINT virtualKey = VirtualKey(key);
    return (virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z') ||
           virtualKey == VK_SPACE || (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_DIVIDE) ||
           (virtualKey >= VK_OEM_1 && virtualKey <= VK_OEM_3) || (virtualKey >= VK_OEM_4 && virtualKey <= VK_OEM_8) ||
           virtualKey == VK_OEM_102;
}

PointF ToPointF(POINT point) {
    return {static_cast<float>(point.x), static_cast<float>(point.y)};
}

}  // namespace

FeatureSearchBox::FeatureSearchBox(MainScoreWindow& window, Notices& notices)
    : window_(window),
      notices_(notices),
      format_{
          .face = DialogFontFace, .size = 2 * DialogFontPointSize(), .horizontalAlignment = RichTextAlignment::Start} {
    // Pixels per point: 96 dpi gives 96 / 72, about 1.33.
    layout_.SetUnitsPerPoint(window.GetDpi() / PointsPerInch);
    layout_.SetAlignment(RichTextAlignment::Start, RichTextAlignment::Centre);
    editor_.SetOwner(window);
    editor_.SetActive(false);
    // The editor has no window of its own, so a change in its text or view shows only once the
    // caption is redrawn.
    editor_.onViewChanged = editor_.onTextChanged = [this] { window_.Caption().Redraw(); };
    clicks_.Attach(window);
    window.Caption().SetAccessory(this);
}

FeatureSearchBox::~FeatureSearchBox() {
    // The caption holds a plain pointer to this object and must let go of it before it is
    // destroyed.
    window_.Caption().SetAccessory(nullptr);
}

void FeatureSearchBox::SetState(State state) {
    // Setting the present state again does nothing, and so keeps the text. OnCharacter and pasting
    // rely on this: they ask for Editing each time, which clears the field only when coming from
    // another state.
    if (std::exchange(state_, state) == state) return;
    editor_.SetText({}, format_);
    editor_.SetActive(state != State::Inactive);
    SetHovering(false);
    window_.Caption().Redraw();
}

void FeatureSearchBox::SetHovering(bool hovering) {
    // Acts on entering and leaving only, so moving about inside the box does not show the tip
    // again.
    if (std::exchange(hovering_, hovering) == hovering) return;
    window_.Caption().Redraw();
    if (!hovering) return tip_.Hide();
    const ItemRect frame = window_.ScreenRect();
    // The caption gives the box relative to the window, while the tip needs screen coordinates.
    const ItemRect box = window_.Caption().AccessoryRect().Moved(frame.x, frame.y);
    tip_.ShowAt(window_, {box.x, box.Bottom()}, Format(L"Typ hier om te zoeken naar %s functies.", ProductName),
                Format(L"Zoek %s (%s)", ProductName, FormatKeyName(SearchKey)));
}

// Searching

FeatureList FeatureSearchBox::Index() const {
    // Built afresh for each use, so it follows the toolbar's present tabs. Menu items come before
    // buttons, and the results keep that order within a word.
    FeatureList index = BuildMenuIndex(MainMenuTable());
    std::ranges::copy(BuildToolbarIndex(window_.Toolbar().Model()), std::back_inserter(index));
    return index;
}

void FeatureSearchBox::RunSearch() {
    // Read before SetState, which empties the field. An accepted offer takes its query from the
    // setting, for nothing has been typed then.
    const WideString query = state_ == State::Offering ? setting::LastSearch.Read() : editor_.Text();
    SetState(State::Inactive);
    const bool found = !SearchCommands(Index(), query).empty();
    RememberSearch(query, found);
    // Without a web site the dialog opens even for a query that found nothing, so the user can
    // still change it there.
    if (found || !HasWebSite()) return ShowResults(query);
    OpenWebPage(window_, Hosts().web,
                Format(L"/search/nl/index.html?q=Varnelo%%20Help%%20%U#fq=Languages:English", query));
}

void FeatureSearchBox::ShowResults(const WideString& query) {
    // Closing the dialog without a choice runs nothing.
    if (const std::optional<FeatureEntry> chosen = ChooseFeature(window_, Index(), query))
        RunSearchResult(window_, notices_, *chosen);
}

// Keys

bool FeatureSearchBox::OnKeyDown(KeyCode key) {
    // While closed, the box takes just its own shortcut, which opens the dialog with an empty
    // query.
    if (state_ == State::Inactive) {
        if (key == SearchKey) ShowResults({});
        return key == SearchKey;
    }
    // Tab accepts the offer; during editing it is left to the editor.
    if (key == VK_RETURN || (key == VK_TAB && state_ == State::Offering)) {
        RunSearch();
    } else if (key == VK_ESCAPE) {
        SetState(State::Inactive);
    } else if (key == (CtrlKey | 'V')) {
        // Leaves a pending offer first; text already being edited stays, and the paste goes into
        // it.
        SetState(State::Editing);
        editor_.PastePlainText();
    } else if (!editor_.OnKey(key)) {
        return false;
    }
    // Typing here must not leave the window stuck above every other.
    SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

/// A key that would type into the open field reaches neither the score nor the shortcuts: its character comes next.
/// Every other key it leaves goes on, so Ctrl+S still saves while the field is open.
bool FeatureSearchBox::WantsKey(KeyCode key) const {
    return state_ != State::Inactive && TypesCharacter(key);
}

bool FeatureSearchBox::OnCharacter(wchar_t character) {
    if (state_ == State::Inactive) return false;
    SetState(State::Editing);
    // Control characters, such as those that Enter and Backspace send after their key, are
    // consumed but not inserted; the keys themselves are handled in OnKeyDown.
    if (character >= L' ') editor_.ReplaceSelection({&character, 1});
    return true;
}

// The mouse

bool FeatureSearchBox::HitTest(POINT point) const {
    // The frame's right edge and the gap after it count as the box too.
    ItemRect box = window_.Caption().AccessoryRect();
    // A small icon 16 pixels wide adds (16 - 3) / 2 = 6 pixels.
    box.width += (GetSystemMetrics(SM_CXSMICON) - 3) / 2;
    return box.Contains(point);
}

bool FeatureSearchBox::ClickWatcher::OnLButtonDown(POINT) {
    const ItemRect frame = box_.window_.ScreenRect();
    // The mouse is read in screen coordinates and made relative to the window, as HitTest expects.
    // The result is false so that the click still reaches what lies under it.
    const POINT mouse = GetCursorScreenPos();
    if (!box_.HitTest({mouse.x - frame.x, mouse.y - frame.y})) box_.SetState(State::Inactive);
    return false;
}

bool FeatureSearchBox::OnMouseDown(POINT point) {
    if (!HitTest(point)) {
        SetState(State::Inactive);
        return false;
    }
    // Kept from before the change below, since the last step applies only to the click that opens
    // the box.
    const bool wasInactive = state_ == State::Inactive;
    if (wasInactive) SetState(State::Editing);
    SetHovering(false);
    // A further click during an offer does nothing here, so the offer stays.
    if (state_ != State::Offering) {
        editor_.MouseDown(ToPointF(point));
        // The window's key handler hands the keys to the field, so the focus must not stay in a view.
        SetFocus(window_);
    }
    // Has to come last: had the state been Offering already, the block above would have been
    // skipped and the focus left in a view, away from the window's key handler. With no earlier
    // search the field simply stays in editing.
    if (wasInactive && !setting::LastSearch.Read().empty()) SetState(State::Offering);
    return true;
}

bool FeatureSearchBox::OnMouseUp(POINT point) {
    // Before the hit test, so that a drag released outside the box ends too.
    editor_.MouseUp();
    return HitTest(point);
}

/// True while the box claims the pointer: always while it offers the last search, during a drag, and at each move
/// that enters or leaves the box, open or not.
bool FeatureSearchBox::OnMouseMove(POINT point) {
    if (state_ == State::Offering) return true;
    if (editor_.IsDragging()) {
        editor_.MouseMove(ToPointF(point));
        return true;
    }
    const bool wasHovering = hovering_;
    SetHovering(HitTest(point));
    return hovering_ != wasHovering;
}

// Drawing

int FeatureSearchBox::Width() const {
    return window_.DluToPixelsX(state_ == State::Inactive ? RestingWidth : ActiveWidth);
}

WideString FeatureSearchBox::Prompt(const GraphicsContext& context) const {
    if (state_ == State::Inactive) return IsFeatureOn(Feature::SearchFeaturesPlaceholder) ? L"Zoekfuncties" : L"Zoek";
    if (state_ == State::Editing) return {};
    const WideString offer = Format(L" Druk op TAB om te zoeken naar '%s'", setting::LastSearch.Read());
    // The measurement uses the font set in the context, so Draw sets it before asking for the
    // prompt. A query too long for the field gives way to a text that does not name it.
    return context.MeasureStringWidth(offer) <= editor_.Box().Width() ? offer
                                                                      : L" Druk op TAB om de vorige zoekopdracht uit ";
}

void FeatureSearchBox::Draw(DeviceContext& target, const ItemRect& rect) {
    GraphicsContext context(target.Dc(), rect.ToRect());
    const auto box = RectF::FromSize(rect.x, rect.y, rect.width, rect.height);
    context.SetClip(box);
    // The frame is what remains of this fill after the white one, which is a pixel smaller on each
    // side.
    context.FillRectWithBrush(box, hovering_ || state_ != State::Inactive ? HotFrameColour : FrameColour);
    context.FillRect(colors::White, box.left + 1, box.top + 1, box.Width() - 2, box.Height() - 2);
    const float side = PictureSize(picture::SearchGlass, window_.GetDpi()).cy;
    // Centres the glass: a box 24 high and a picture 16 high leave 4 above and below, and the same
    // 4 to its left.
    const float margin = (box.Height() - side) / 2;
    DrawPicture(context, picture::SearchGlass, RectF::FromSize(box.left + margin, box.top + margin, side, side));

    // The text starts one box height from the left, clear of the glass: at 24 in that example,
    // ending 4 short of the right side.
    const RectF field = {box.left + box.Height(), box.top, box.right - margin, box.bottom};
    // The editor's box follows a change of width or position, and is left alone while nothing
    // moved.
    if (field != editor_.Box()) editor_.SetBox(field);
    context.SetFontFromGdiFont(window_.Font());
    context.textColor = state_ == State::Offering ? OfferColour : PromptColour;
    context.DrawTextInRect(Prompt(context), field, TextAlign::Near, TextAlign::Centre);
    DrawRichTextRuns(layout_, context, field);
    editor_.Draw(context);
    context.Flush();
}

}  // namespace varnelo
