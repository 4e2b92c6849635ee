#include "vesk/audioui/piano_keyboard.h"

#include "pictures/keyboard.h"
#include "vesk/controls/buttons.h"
#include "vesk/core/date_time.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/product.h"
#include "vesk/core/user_setting.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/elements/buttons.h"
#include "vesk/window/elements/scroll_view.h"

namespace vesk {
namespace {

constexpr wchar_t Title[] = L"Schermtoetsenbord";
constexpr wchar_t HelpTopic[] = L"midiinput";
constexpr wchar_t HelpTip[] = L"Open help-pagina voor schermtoetsenbord";
/// The face of the docked keyboard's help button: a question mark ornament.
constexpr wchar_t HelpMark[] = L"\u2753";
constexpr UserSetting<bool> ShowsKeyText{L"bShowKeyText", true, L"VPKSettings"};
constexpr UserSetting<bool> ShowsPanel{L"bShowPanel", true, L"VPKSettings"};

enum Id {
    KeyboardId = 1001,
    ButtonBarId = 2001,
    FirstCommandId = 2101,
    HelpId = 2107,
    ScrollerId = 3001,
    KeysId = 4001
};
enum CaptionId { TitleId = 5001, UndockId, CloseId };
/// Posted to the docked form by itself: a change of the keys' scroll bar, told to the owner once the layout that found
/// it is over. The parameter is 1 for a bar that came, 0 for one that went.
constexpr UINT ScrollBarChangedMessage = WM_APP + 1;
/// The items of the context menus; the key commands come first, in the order of KeyCommands.
enum MenuCommand {
    FirstKeyCommand = 6000,
    ToggleCaptionCommand = 6006,
    TogglePanelCommand = 6007,
    DockCommand = 6008,
    CloseCommand = 6009
};

/// The places in KeyCommands.
enum CommandIndex { Up, Down, Wider, Narrower, DefaultWidth, Texts };
/// As the buttons stand: in one row, or in three rows of two.
constexpr CommandIndex ButtonOrder[]{Down, Up, Narrower, Wider, DefaultWidth, Texts};

/// Whether the control's font has a glyph for it: where it has none, a box would stand in its place.
bool DrawsCharacter(const NativeWindow& control, wchar_t character) {
    const ClientDC dc(control.Handle());
    const SelectedObject font(dc.get(), control.Font());
    WORD glyph = 0;
    return GetGlyphIndicesW(dc.get(), &character, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == 1 && glyph != 0xFFFF;
}

// In characters of the dialog font.
constexpr float ButtonCell = 3.6f;
constexpr float PanelHeight = 11.5f;

/// The strip that holds the keyboard's buttons, in a row above the keys or as a panel beside them.
class KeyButtonBar final : public ElementContainer {
public:
    KeyButtonBar() { SetBackgroundColor(Color::FromRgb(0xF0F0F0)); }

    void PaintElement(GraphicsContext& context) override {
        context.FillRectWithBrush(LocalBounds(), BackgroundColor());
        ElementContainer::PaintElement(context);
    }
};

}  // namespace

void PianoKeyboard::Create(Window& owner, Buttons buttons, const std::optional<KeyRange>& range,
                           KeyboardNoteHandler onNote, std::function<void()> onContextMenu) {
    ClearChildren();
    commandButtons_.clear();
    scroller_ = nullptr;
    onNote_ = std::move(onNote);
    onContextMenu_ = std::move(onContextMenu);
    PaintedElementHost::Create(owner, KeyboardId);
    SetBackgroundColor(Color::FromRgb(0xF0F0F0));
    bar_ = &Add<KeyButtonBar>(ButtonBarId);
    for (const KeyCommand& command : KeyCommands()) {
        const int id = FirstCommandId + static_cast<int>(commandButtons_.size());
        commandButtons_.push_back(&bar_->Add<PaintedToggleButton>(id, command.picture));
        commandButtons_.back()->SetTooltip(command.text);
    }
    helpButton_ = &bar_->Add<PaintedToggleButton>(HelpId, picture::KeyboardHelp);
    helpButton_->SetTooltip(Format(L"%s (%s)", HelpTip, FormatKeyName(VK_F1)));

    PaintedScrollView& scroller = Add<PaintedScrollView>(ScrollerId);
    scroller.SetVerticalScrollEnabled(false);
    keys_ = &scroller.Content().Add<PianoKeyArea>(KeysId);
    if (range) keys_->SetKeyRange(*range);
    keys_->CompactKeys(buttons != Buttons::RowAbove);
    scroller_ = &scroller;
    ShowButtons(buttons);
}

void PianoKeyboard::ReportNote(int note, bool down) {
    if (note < 0 || note >= MidiKeyCount || !onNote_) return;
    const uint32_t now = MillisecondsNow();
    if (down) pressTimes_[static_cast<size_t>(note)] = now;
    onNote_(note, down, down ? now : now - pressTimes_[static_cast<size_t>(note)]);
}

std::vector<PianoKeyboard::KeyCommand> PianoKeyboard::KeyCommands() {
    return {
        {picture::OctaveUp, L"Verplaats de octaaf omhoog (X)", [this] { OctaveUp(); }},
        {picture::OctaveDown, L"Verplaats de octaaf omlaag (Z)", [this] { OctaveDown(); }},
        {picture::WidenKeys, L"Toetsbreedte vergroten", [this] { keys_->WidenKeys(); }},
        {picture::NarrowKeys, L"Toetsbreedte verkleinen", [this] { keys_->NarrowKeys(); }},
        {picture::DefaultKeyWidth, L"Stel standaardtoetsbreedte in", [this] { keys_->DefaultKeyWidth(); }},
        {picture::KeyTexts, L"Schakel de weergave van toetsteksten", [this] { ShowKeyText(!ShowsKeyText.Read()); }}};
}

void PianoKeyboard::AppendKeyCommands(PopupMenu& menu) {
    for (int id = FirstKeyCommand; const KeyCommand& command : KeyCommands()) {
        menu.AppendItem(id++, command.text, {.checked = command.picture == picture::KeyTexts && ShowsKeyText.Read()});
    }
}

bool PianoKeyboard::RunKeyCommand(int id) {
    const std::vector<KeyCommand> commands = KeyCommands();
    if (id < FirstKeyCommand || id >= FirstKeyCommand + static_cast<int>(commands.size())) return false;
    commands[id - FirstKeyCommand].run();
    return true;
}

void PianoKeyboard::OnChildNotify(ItemId id, int code) {
    if (id == KeysId) return OnKeysNotify(code);
    if (id == HelpId) OpenHelpTopic(HelpTopic);
    if (id >= FirstCommandId && id <= FirstCommandId + int{Texts}) KeyCommands()[id - FirstCommandId].run();
}

// Shift does not change a key's note; Ctrl and Alt make the key a shortcut of the window around the keyboard
// (Ctrl+Z undoes, Ctrl+X cuts), which keeps it.
bool PianoKeyboard::HandleKeyDown(KeyCode key) {
    if ((key & (CtrlKey | AltKey)) != 0) return false;
    const UINT virtualKey = VirtualKey(key);
    if (virtualKey == 'X' || virtualKey == 'Z') {
        virtualKey == 'X' ? OctaveUp() : OctaveDown();
        return true;
    }
    const std::optional<int> index = ComputerKeyIndex(virtualKey);
    if (!index) return false;
    keys_->ComputerKeyDown(*index);
    return true;
}

/// A key is released with whatever modifiers are down by then, and must end its note all the same.
bool PianoKeyboard::HandleKeyUp(KeyCode key) {
    const std::optional<int> index = ComputerKeyIndex(VirtualKey(key));
    if (!index) return false;
    const bool ended = keys_->ComputerKeyUp(*index);
    return ended || (key & (CtrlKey | AltKey)) == 0;
}

void PianoKeyboard::ShowButtons(Buttons buttons) {
    buttons_ = buttons;
    bar_->SetVisible(buttons != Buttons::None);
    helpButton_->SetVisible(buttons == Buttons::RowAbove && IsFeatureOn(Feature::Pnoflthlpbtn));
    ShowKeyText(ShowsKeyText.Read());
    Layout();
}

void PianoKeyboard::OctaveUp() {
    keys_->OctaveUp();
    Recentre();
}

void PianoKeyboard::OctaveDown() {
    keys_->OctaveDown();
    Recentre();
}

void PianoKeyboard::OnKeysNotify(int code) {
    using enum PianoKeyArea::Notification;
    if (code == ContextMenu && onContextMenu_) onContextMenu_();
    if (code == WidthChanged) Layout();
    if ((code & ~PianoKeyArea::NoteMask) == NoteOn || (code & ~PianoKeyArea::NoteMask) == NoteOff) {
        ReportNote(code & PianoKeyArea::NoteMask, (code & NoteOn) != 0);
    }
}

void PianoKeyboard::ShowKeyText(bool show) {
    ShowsKeyText.WriteIfChanged(show);
    commandButtons_[Texts]->SetChecked(show);
    keys_->ShowKeyText(show);
}

float PianoKeyboard::PanelWidth() {
    return buttons_ == Buttons::PanelBeside ? std::round(CharWidthsToPixels(2 * ButtonCell)) : 0;
}

int PianoKeyboard::HeightFor(int width) {
    const float bar =
        keys_->GetTotalWidth() > width - PanelWidth() ? CharWidthsToPixels(PaintedScrollBar::ThicknessColumns) : 0;
    const float row = buttons_ == Buttons::RowAbove ? std::round(CharWidthsToPixels(ButtonCell)) : 0;
    return CeilFloat(row +
                     std::max(keys_->GetKeyHeight() + bar, PanelWidth() > 0 ? CharWidthsToPixels(PanelHeight) : 0));
}

void PianoKeyboard::Layout() {
    if (!scroller_) return;
    RectF keysArea = LocalBounds();
    if (buttons_ == Buttons::RowAbove) {
        keysArea.top = std::round(CharWidthsToPixels(ButtonCell));
        bar_->SetBounds({0, 0, keysArea.right, keysArea.top});
        LayOutRow();
    } else if (buttons_ == Buttons::PanelBeside) {
        keysArea.left = PanelWidth();
        bar_->SetBounds({0, 0, keysArea.left, std::round(CharWidthsToPixels(PanelHeight))});
        LayOutPanel();
    }
    // Where the keys are wider than the view, the scroll bar takes the bottom.
    const float bar =
        keys_->GetTotalWidth() > keysArea.Width() ? CharWidthsToPixels(PaintedScrollBar::ThicknessColumns) : 0;
    keys_->SetBounds({0, 0, std::max(keys_->GetTotalWidth(), keysArea.Width()), keysArea.Height() - bar});
    scroller_->SetBounds(keysArea);
    scroller_->UpdateScrollBars();
    // With the bar the keys need more height, which the owner gives.
    if (const bool shown = scroller_->Bar(ScrollAxis::Horizontal).IsVisible(); shown != scrollBarShown_) {
        scrollBarShown_ = shown;
        Control().NotifyOwner(shown ? ScrollBarShown : ScrollBarHidden);
    }
    Recentre();
}

void PianoKeyboard::LayOutRow() {
    struct RowSize {
        float side;
        float gapInGroup;
        float gapBetweenGroups;
    };
    // In characters; the larger row where it fits.
    constexpr RowSize Sizes[] = {{2.75f, 0.5f, 1.5f}, {2.25f, 0.3f, 1.0f}};
    const float margin = std::round(CharWidthsToPixels(0.8f));
    const float top = std::round(CharWidthsToPixels(0.4f));
    const bool withHelp = helpButton_->IsVisible();
    for (const RowSize& size : Sizes) {
        const float side = std::round(CharWidthsToPixels(size.side));
        const float groupGap = std::round(CharWidthsToPixels(size.gapBetweenGroups));
        float left = margin;
        for (const CommandIndex index : ButtonOrder) {
            commandButtons_[index]->SetBounds(RectF::FromSize(left, top, side, side));
            const bool endsGroup = index == Up || index == DefaultWidth;
            left += side + (endsGroup ? groupGap : std::round(CharWidthsToPixels(size.gapInGroup)));
        }
        // The last button is followed by a flexible space, and the help button when it is shown.
        const float end = bar_->LocalBounds().right - margin;
        helpButton_->SetBounds(RectF::FromSize(end - side, top, side, side));
        const float used = left + (withHelp ? groupGap + side : 0);
        if (used <= end || &size == &Sizes[std::size(Sizes) - 1]) return;
    }
}

void PianoKeyboard::LayOutPanel() {
    const float cell = std::floor(CharWidthsToPixels(ButtonCell));
    const float top = std::floor((CharWidthsToPixels(PanelHeight) - 3 * cell) / 2);
    for (int place = 0; const CommandIndex index : ButtonOrder) {
        commandButtons_[index]->SetBounds(
            RectF::FromSize(place % 2 * cell, top + place / 2 * cell, cell, cell).Inflated(-1));
        ++place;
    }
}

/// Puts the keys that the computer plays in the middle, counting whole octaves from the lowest C; a range that starts
/// above C counts from the C two octaves above its start.
void PianoKeyboard::Recentre() {
    const int octaves = keys_->GetLowPitchClass() != 0 ? keys_->GetLowOctave() + 2 : 0;
    const int margin = std::max(0, (RoundFloat(scroller_->VisibleRect().Width()) - keys_->GetComputerRangeWidth()) / 2);
    scroller_->ScrollTo(keys_->GetOctaveWidth() * (octaves - keys_->GetOctave() - 1) + margin, 0);
}

PianoKeyboardWindow::PianoKeyboardWindow(KeyboardNoteHandler onNote, std::function<void()> onDock,
                                         std::function<void()> onClosed, std::optional<KeyRange> range)
    : ToolWindow(Title),
      onNote_(std::move(onNote)),
      onDock_(std::move(onDock)),
      onClosed_(std::move(onClosed)),
      range_(range) {}

bool PianoKeyboardWindow::Open(HWND owner) {
    constexpr CharSize Size{150, 14};
    if (!ToolWindow::Open(owner, Size, Size)) return false;
    FitKeys();
    return true;
}

/// At a high resolution the usual size can be too low for the keys and their scroll bar.
void PianoKeyboardWindow::FitKeys() {
    const ItemRect keys = statusBar_.Layout(ClientRect());
    const int lacking = keyboard_.HeightFor(keys.width) - keys.height;
    if (lacking <= 0) return;
    const ItemRect frame = ScreenRect();
    SetWindowPos(Handle(), nullptr, 0, 0, frame.width, frame.height + lacking,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PianoKeyboardWindow::OnInit() {
    SetText(Title);
    statusBar_.Create(*this);
    statusBar_.SetText(0, ProductVersionLine());
    keyboard_.Create(*this, PianoKeyboard::Buttons::RowAbove, range_, onNote_, [this] { ShowContextMenu(); });
    // The window is never minimised or maximised, so there is nothing to restore.
    if (const HMENU menu = GetSystemMenu(Handle(), FALSE)) DeleteMenu(menu, 0, MF_BYPOSITION);
}

void PianoKeyboardWindow::OnDestroy() {
    ToolWindow::OnDestroy();
    onClosed_();
}

void PianoKeyboardWindow::OnHelp() {
    OpenHelpTopic(HelpTopic);
}

void PianoKeyboardWindow::OnCommand(int id, int) {
    if (keyboard_.RunKeyCommand(id)) return;
    if (id == DockCommand && onDock_) onDock_();
    if (id == CloseCommand) Close();
}

void PianoKeyboardWindow::LayoutAt(const ItemRect& area) {
    keyboard_.Control().Move(statusBar_.Layout(area));
}

void PianoKeyboardWindow::ShowContextMenu() {
    if (!onDock_) return;
    PopupMenu menu;
    keyboard_.AppendKeyCommands(menu);
    menu.AppendSeparator().AppendItem(DockCommand, L"Koppelen").AppendItem(CloseCommand, L"Sluit");
    menu.TrackAtCursor(Handle());
}

void DockedPianoKeyboard::OnInit() {
    CreateLabel(TitleId, Title, SS_LEFT | SS_CENTERIMAGE);
    const auto addButton = [this](ItemId id, Picture picture, const wchar_t* tip, std::function<void()> action) {
        SetButtonImage(CreateChildControl(id, WC_BUTTONW, L"", WS_VISIBLE), picture);
        MakeBorderFrameButton(*this, id);
        AddTooltip(id, tip);
        OnClick(int{id}, std::move(action));
    };
    addButton(UndockId, picture::UndockKeyboard, L"Loskoppelen in een onafhankelijk venster", handlers_.onUndock);
    const NativeWindow help = CreateChildControl(HelpId, WC_BUTTONW, HelpMark, WS_VISIBLE);
    if (!DrawsCharacter(help, HelpMark[0])) {
        help.SetText(L"");
        SetButtonImage(help, picture::KeyboardHelp);
    }
    MakeBorderFrameButton(*this, HelpId);
    AddTooltip(HelpId, HelpTip);
    OnClick(int{HelpId}, [this] { OnHelp(); });
    addButton(CloseId, picture::CloseKeyboard, L"Sluit", handlers_.onClose);
    using enum PianoKeyboard::Buttons;
    keyboard_.Create(*this, ShowsPanel.Read() ? PanelBeside : None, range_, handlers_.onNote,
                     [this] { ShowContextMenu(); });
    // Told after the layout that found the change, of which it may be a part.
    OnMessage(ScrollBarChangedMessage, [this](WPARAM, LPARAM shown) {
        if (handlers_.onLayoutChanged) handlers_.onLayoutChanged(KeyboardPart::ScrollBar, shown != 0);
        return Handled;
    });
}

void DockedPianoKeyboard::OnCommand(int id, int notification) {
    if (id == KeyboardId) {
        if (notification == PianoKeyboard::ScrollBarShown || notification == PianoKeyboard::ScrollBarHidden) {
            Post(ScrollBarChangedMessage, 0, notification == PianoKeyboard::ScrollBarShown);
        }
        return;
    }
    if (keyboard_.RunKeyCommand(id)) return;
    if (id == ToggleCaptionCommand) ToggleCaption();
    if (id == TogglePanelCommand) TogglePanel();
    if (id == CloseCommand && handlers_.onClose) handlers_.onClose();
}

void DockedPianoKeyboard::OnHelp() {
    OpenHelpTopic(HelpTopic);
}

int DockedPianoKeyboard::CaptionHeight() const {
    constexpr int CaptionDlu = 12;
    return showCaption_ ? DluToPixelsY(CaptionDlu) : 0;
}

void DockedPianoKeyboard::LayoutAt(const ItemRect& area) {
    const int side = CaptionHeight();
    int right = area.Right();
    for (const ItemId id : {ItemId(CloseId), ItemId(HelpId), ItemId(UndockId)}) {
        right -= side;
        SetDlgItemPos(id, {right, area.y, side, side});
    }
    const int left = area.x + DialogUnitWidth();
    SetDlgItemPos(TitleId, {left, area.y, right - left, side});
    SetDlgItemPos(KeyboardId, {area.x, area.y + side, area.width, area.height - side});
}

void DockedPianoKeyboard::ShowContextMenu() {
    // An owner that is not told of layout changes could not make room for the caption row or the panel.
    if (!handlers_.onLayoutChanged) return;
    const bool showsPanel = keyboard_.ShownButtons() != PianoKeyboard::Buttons::None;
    PopupMenu menu;
    keyboard_.AppendKeyCommands(menu);
    menu.AppendSeparator()
        .AppendItem(ToggleCaptionCommand, L"Toon ondertitelingsbalk", {.checked = showCaption_})
        .AppendItem(TogglePanelCommand, L"Toon configuratiescherm", {.checked = showsPanel})
        .AppendSeparator()
        .AppendItem(UndockId, L"Loskoppelen")
        .AppendItem(CloseId, L"Sluit");
    menu.TrackAtCursor(Handle());
}

void DockedPianoKeyboard::ToggleCaption() {
    if (!handlers_.onLayoutChanged) return;
    showCaption_ = !showCaption_;
    ShowDlgItems({TitleId, UndockId, HelpId, CloseId}, showCaption_);
    handlers_.onLayoutChanged(KeyboardPart::CaptionRow, showCaption_);
}

void DockedPianoKeyboard::TogglePanel() {
    using enum PianoKeyboard::Buttons;
    const bool show = keyboard_.ShownButtons() == None;
    ShowsPanel.Write(show);
    keyboard_.ShowButtons(show ? PanelBeside : None);
    if (handlers_.onLayoutChanged) handlers_.onLayoutChanged(KeyboardPart::Panel, show);
}

}  // namespace vesk
