#pragma once

#include <array>

#include <functional>
#include <optional>

#include "vesk/audioui/piano_key_area.h"
#include "vesk/window/elements/element_host.h"
#include "vesk/window/menu.h"
#include "vesk/window/modeless_dialog.h"
#include "vesk/window/status_bar.h"
#include "vesk/window/window_placement.h"

// The on-screen keyboard, in a window of its own or docked in another. It neither sounds nor edits anything.

namespace vesk {

class PaintedScrollView;
class PaintedToggleButton;

/// What comes or goes in a docked keyboard, so that its owner gives it another height. The panel's buttons can stand
/// higher than the compact keys.
enum class KeyboardPart { CaptionRow = 0, ScrollBar = 1, Panel = 2 };

/// For a press, the time of the press on the millisecond clock; for a release, how long the key was held.
using KeyboardNoteHandler = std::function<void(int note, bool down, uint32_t milliseconds)>;

/// The keys with the buttons that shift, size and label them.
class PianoKeyboard final : public PaintedElementHost {
public:
    enum class Buttons { RowAbove, PanelBeside, None };
    /// Sent to the owner when the keys' scroll bar comes or goes.
    enum Notification { ScrollBarHidden = 0x800, ScrollBarShown = 0x801 };

    /// Without a range the keys keep the key area's own, every MIDI note from the C of octave -1.
    void Create(Window& owner, Buttons buttons, const std::optional<KeyRange>& range, KeyboardNoteHandler onNote,
                std::function<void()> onContextMenu);

    PianoKeyArea& Keys() const { return *keys_; }
    /// Both answer whether the key was used. A key pressed with Ctrl or Alt never is; its release is when it ends a
    /// note.
    bool HandleKeyDown(KeyCode key);
    bool HandleKeyUp(KeyCode key);

    Buttons ShownButtons() const { return buttons_; }
    void ShowButtons(Buttons buttons);
    /// What the buttons do, as menu items.
    void AppendKeyCommands(PopupMenu& menu);
    /// Runs the key command of a menu item; false for any other item.
    bool RunKeyCommand(int id);
    /// Includes a scroll bar when the keys need one at that width.
    int HeightFor(int width);

private:
    struct KeyCommand {
        Picture picture;
        const wchar_t* text;
        std::function<void()> run;
    };

    void Layout() override;
    void OnChildNotify(ItemId id, int code) override;
    std::vector<KeyCommand> KeyCommands();
    void ReportNote(int note, bool down);
    float PanelWidth();
    void LayOutRow();
    void LayOutPanel();
    void OctaveUp();
    void OctaveDown();
    void OnKeysNotify(int code);
    void ShowKeyText(bool show);
    void Recentre();

    Buttons buttons_ = Buttons::None;
    ElementContainer* bar_ = nullptr;
    PaintedScrollView* scroller_ = nullptr;
    PianoKeyArea* keys_ = nullptr;
    KeyboardNoteHandler onNote_;
    std::function<void()> onContextMenu_;
    /// When each key was pressed.
    std::array<uint32_t, MidiKeyCount> pressTimes_{};
    /// One for each key command.
    std::vector<PaintedToggleButton*> commandButtons_;
    PaintedToggleButton* helpButton_ = nullptr;
    bool scrollBarShown_ = false;
};

class PianoKeyboardWindow final : public ToolWindow {
public:
    /// Without `onDock` the keys have no menu.
    PianoKeyboardWindow(KeyboardNoteHandler onNote, std::function<void()> onDock, std::function<void()> onClosed,
                        std::optional<KeyRange> range = std::nullopt);
    ~PianoKeyboardWindow() override { DestroyHwnd(); }

    bool Open(HWND owner);
    /// While the window is open.
    PianoKeyboard& Keyboard() { return keyboard_; }

private:
    void OnInit() override;
    void OnDestroy() override;
    void OnHelp() override;
    void OnCommand(int id, int notification) override;
    void LayoutAt(const ItemRect& area) override;
    void FitKeys();
    void ShowContextMenu();

    KeyboardNoteHandler onNote_;
    std::function<void()> onContextMenu_;
    std::function<void()> onDock_;
    std::function<void()> onClosed_;
    std::optional<KeyRange> range_;
    PianoKeyboard keyboard_;
    StatusBarPanel statusBar_;
};

class DockedPianoKeyboard final : public ModelessDialog {
public:
    struct Handlers {
        KeyboardNoteHandler onNote;
        std::function<void()> onUndock;
        std::function<void()> onClose;
        /// The caption row, the keys' scroll bar or the button panel was shown or hidden, so HeightFor has changed.
        /// Without it the caption row cannot be hidden and the keys have no menu.
        std::function<void(KeyboardPart part, bool shown)> onLayoutChanged;
    };

    explicit DockedPianoKeyboard(Handlers handlers, std::optional<KeyRange> range = std::nullopt)
        : handlers_(std::move(handlers)), range_(range) {}
    ~DockedPianoKeyboard() override { DestroyHwnd(); }

    PianoKeyboard& Keyboard() { return keyboard_; }
    int HeightFor(int width) { return CaptionHeight() + keyboard_.HeightFor(width); }

private:
    void OnInit() override;
    void OnHelp() override;
    void OnCommand(int id, int notification) override;
    void LayoutAt(const ItemRect& area) override;
    int CaptionHeight() const;
    void ShowContextMenu();
    void ToggleCaption();
    void TogglePanel();

    Handlers handlers_;
    std::optional<KeyRange> range_;
    PianoKeyboard keyboard_;
    bool showCaption_ = true;
};

}  // namespace vesk
