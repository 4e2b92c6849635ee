#pragma once

#include <optional>

#include "app/frame/wheel_redirection.h"
#include "app/help/help_menu.h"
#include "editor/vocabulary/command.h"
#include "vesk/controls/caption_toolbar.h"
#include "vesk/controls/tabbed_toolbar.h"
#include "vesk/window/dialog.h"
#include "vesk/window/status_bar.h"
#include "vesk/window/tip_banner.h"

namespace varnelo {

/// Closes the main window. With `lParam` 0, as an installer sends it, nothing is asked; with 1 the user has agreed.
inline constexpr UINT CloseFrameMessage = WM_USER + 102;

/// The parts of the status bar.
namespace status_part {
inline constexpr int Version = 0;
inline constexpr int MidiInput = 1;
inline constexpr int Zoom = 2;
}  // namespace status_part

/// The frame's place as stored at the end of the last run; a value that was never stored is empty.
struct StoredFramePlace {
    std::optional<int> x, y, width, height;
};

/// The normal rectangle of the frame: the stored one, with a missing or zero size taken from `fallback` and raised
/// to `minimum`, centred in the desktop where no place was stored. At the first run, when no height was stored, it is
/// fitted into the desktop; after that it stays where it was left, even off screen.
ItemRect PlaceFrame(const StoredFramePlace& stored, SIZE minimum, SIZE fallback, const ItemRect& desktop);

/// The frame of the program: title bar, toolbar, menu, tip banner and status bar, its place on the screen, and the
/// ways in which it closes.
class AppFrameWindow : public Dialog {
public:
    enum class Ending { Running, ByUser, BySystem };

    /// Creates the window, still hidden.
    [[nodiscard]] bool Create();
    /// Shows it where it was left.
    void RestorePlacement();
    /// On Windows 10 and later, keeps for the usage statistics whether the user works with this window by mouse (0)
    /// or touch (1).
    void RecordInteractionMode() const;
    void BringToFront() const;
    /// Closes the window unless QueryClose objects.
    void RequestClose();
    Ending HowItEnded() const { return ending_; }

    /// The first argument is the program. Called at the start and for every later start that hands its arguments over.
    virtual void OpenCommandLine(const StringList& arguments) = 0;

    TabbedToolbar& Toolbar() { return toolbar_; }
    const TabbedToolbar& Toolbar() const { return toolbar_; }
    CaptionToolbar& Caption() { return caption_; }
    StatusBarPanel& StatusBar() { return statusBar_; }
    TipBanner& Banner() { return banner_; }
    /// The whole menu, which the toolbar's first tab opens.
    HMENU GetMenu() const override { return menu_.get(); }
    /// The video tutorials that the menu offers.
    const TutorialMenuState& Tutorials() const { return tutorials_; }

    /// Opens a menu at the anchor a search result gave, else under the given button, or under the one that sent the
    /// current command, or else at the mouse.
    void TrackMenu(const PopupMenu& menu, Command button = Command::None) const;
    /// Opens a menu at the anchor a search result gave, else at the mouse.
    void TrackMenuAtAnchorOrMouse(const PopupMenu& menu) const;
    /// Where a menu opened for a button stands, in client coordinates: near the button's right end, halfway down its
    /// row; (-10, 2) when the button is not on the current tab.
    POINT MenuAnchor(Command button) const;
    /// Carries out a command whose menu, if it opens one, stands at the anchor of `button`.
    void RunAtMenuAnchor(Command command, Command button);
    /// The command that is being carried out.
    Command CurrentCommand() const { return currentCommand_; }

    /// Does nothing while minimised.
    void UpdateLayout() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool FilterMessage(const MSG& message) override;

protected:
    void OnInit() override;
    void OnDestroy() override;
    bool OnOK() override { return false; }
    bool OnCancel() override { return false; }

    virtual bool QueryClose() = 0;
    /// The window is about to go without QueryClose.
    virtual void OnEndSession() = 0;
    /// What the toolbar, the banner and the status bar leave.
    virtual void LayoutWorkArea(const ItemRect& area) = 0;

private:
    void EndWithoutAsking();
    void OnResized(WPARAM kind);
    SIZE MinimumSize() const;

    WheelRedirection wheel_;
    UniqueMenu menu_;
    TutorialMenuState tutorials_;
    TabbedToolbar toolbar_;
    CaptionToolbar caption_;
    StatusBarPanel statusBar_;
    TipBanner banner_;
    Ending ending_ = Ending::Running;
    Command currentCommand_ = Command::None;
    std::optional<POINT> menuAnchor_;
    bool askingToClose_ = false;
};

}  // namespace varnelo
