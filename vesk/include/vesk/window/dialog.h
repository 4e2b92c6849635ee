#pragma once

#include <memory>

#include "vesk/window/dialog_template.h"
#include "vesk/window/window.h"

namespace vesk {

/// A top-level dialog, modal or modeless. Its window starts out empty:
///
///     void OnInit() override {
///         SetText(L"Tempo");
///         CreateLabel(LabelId, L"Snelheid:");
///         CreateUpDown(TempoId, 20, 400, tempo_);
///         AddCancelHelpButtons();
///         Layout().AddLabel(LabelId).AddColumnGap().AddUpDown(TempoId, 10);
///         FitToLayout();
///     }
///     bool OnOK() override {
///         tempo_ = Spin(TempoId).GetPos();
///         return true;
///     }
class Dialog : public Window {
public:
    // Modal. All return true when the dialog ended with IDOK; Result has the rest.

    bool DoModal(HWND owner, CharSize size = {});
    bool DoModal(HWND owner, const DialogTemplate& dialogTemplate);
    /// Without an owner, 350 by 100 dialog units until OnInit sizes it.
    bool DoModalDefault() { return DoModal(nullptr, CharSize{87.5f, 12.5f}); }
    /// False as well when there is no such resource.
    bool DoModalResource(HWND owner, int resourceId);

    /// Modal through the framework's own loop, so that the key handler, the mouse listener and DeferDelete work.
    bool RunModelessAsModal(HWND owner, CharSize size = {});
    bool RunModelessAsModal(HWND owner, const DialogTemplate& dialogTemplate);
    /// The same for a resizable window, whose placement is kept under a settings section. It follows its size through
    /// UpdateLayout.
    bool RunModelessModally(HWND owner, const WideString& section, CharSize defaultSize, CharSize minimumSize);

    // Modeless. All return whether the window exists; it is enabled and disabled together with the main frame.

    /// Captioned, centred and still hidden.
    bool CreateModelessDialog(HWND owner);
    /// The same but visible; a dialog that is open already is only activated.
    bool ShowModelessDialog(HWND owner);
    /// A hidden popup with a thin border and a shadow.
    bool CreateModelessPopup(HWND owner);
    /// A hidden popup without any frame.
    bool CreateBorderlessPopup(HWND owner);
    /// A hidden, resizable window with the program's icon.
    bool CreateResizable(HWND owner, CharSize size);
    bool CreateModelessFromTemplate(HWND owner, const DialogTemplate& dialogTemplate);
    /// For a main frame or a child panel: the window does not follow the frame's enabling.
    bool CreateFromTemplate(HWND parent, const DialogTemplate& dialogTemplate);

    /// Works for every way of running.
    void End(int result) override;
    int Result() const { return result_; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Sizes the window to hold the layout, the standard margins and the button row, places everything and centres the
    /// window on its owner. `minimumWidth` is in pixels, margins included; wrapping text takes whatever width results.
    void FitToLayout(int minimumWidth = 0, ItemId extraButton = NoItem);
    /// After FitToLayout this keeps the margins and the button row.
    void LayoutAt(const ItemRect& area) override;

private:
    bool RunOwnLoop(HWND owner, const std::function<bool()>& create);
    void EnableOwner();

    int result_ = IDCANCEL;
    bool inSystemLoop_ = false;
    bool framedLayout_ = false;
    ItemId extraButton_ = NoItem;
    HWND disabledOwner_ = nullptr;
};

/// A dialog around another window object, which answers OK, Cancel and Help in its place.
class HostDialog : public Dialog {
public:
    explicit HostDialog(Window& hosted) : hosted_(hosted) {}

    bool OnOK() override { return hosted_.OnOK(); }
    bool OnCancel() override { return hosted_.OnCancel(); }
    void OnHelp() override { hosted_.OnHelp(); }

private:
    Window& hosted_;
};

/// The icon resource of the program.
inline constexpr int ProgramIconId = 1;

bool IsModelessWindow(HWND window);
/// Enables or disables every modeless dialog of this thread.
void EnableModelessWindows(bool enable);

/// Keeps the main window, and with it the modeless windows, from input while a modal dialog runs over one of those
/// modeless windows: the system disables only a dialog's own owner, and an edit made in the main window meanwhile
/// could take away what the dialog works on. A main window that was disabled already is left as it is.
class ModalOverModeless {
public:
    /// `frame` is the main window or any window inside it; `owner` the modeless window that owns the dialog.
    ModalOverModeless(HWND frame, HWND owner);
    ~ModalOverModeless();
    ModalOverModeless(const ModalOverModeless&) = delete;
    ModalOverModeless& operator=(const ModalOverModeless&) = delete;

private:
    HWND disabled_ = nullptr;
};

}  // namespace vesk
