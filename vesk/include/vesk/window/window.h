#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vesk/core/unique_handle.h"
#include "vesk/window/dialog_items.h"
#include "vesk/window/keys.h"
#include "vesk/window/layout/layout_box.h"
#include "vesk/window/message_handlers.h"

namespace vesk {

class Balloon;
class MenuTips;
class MouseListener;
class Tooltips;

/// The framework's own window messages.
inline constexpr UINT BeginAfterInitMessage = WM_APP + 106;
inline constexpr UINT AfterInitMessage = WM_APP + 107;
inline constexpr UINT MenuOpenedMessage = WM_APP + 108;
/// Asks a frame to lay itself out again.
inline constexpr UINT RelayoutMessage = WM_APP + 110;

/// The message by which a child tells its owner something; the owner chooses the code.
constexpr UINT NotificationMessage(ItemId code) {
    return WM_APP + 200 + static_cast<UINT>(code);
}

/// The base of every dialog, panel and frame: the object behind a window that runs on CommonDialogProc.
///
/// The object outlives its window and may get another. Handlers, layout and tooltips belong to the window and go with
/// it, so set them up in OnInit.
class Window : public DialogItems {
public:
    Window();
    /// Destroys a window that still exists, without calling OnDestroy. A class whose members hear from the window
    /// calls DestroyHwnd in its own destructor.
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Null for a window that has no such object.
    static Window* FromHandle(HWND handle);

    // What a derived window overrides

    /// Creates the controls and the layout.
    virtual void OnInit() {}
    /// Runs once the window is shown and everything queued during OnInit has been handled.
    virtual void OnAfterInit() {}
    /// Runs exactly once, while the controls still exist.
    virtual void OnDestroy() {}
    /// Return false to stay open.
    virtual bool OnOK() { return true; }
    virtual bool OnCancel() { return true; }
    /// Opens the help page "index".
    virtual void OnHelp();
    /// Runs after OnInit and after every command: enable and show items here.
    virtual void UpdateControls() {}
    /// A menu command, or a control or painted element reporting `notification`.
    virtual void OnCommand(int /*id*/, int /*notification*/) {}
    virtual void Cancel() { End(IDCANCEL); }
    /// Closes the window.
    virtual void End(int result);
    virtual void SaveWindowPlacement(const WideString& section);
    virtual HMENU GetMenu() const { return ::GetMenu(Handle()); }
    /// Places the root layout box.
    virtual void LayoutAt(const ItemRect& area);
    /// Routes a message and answers as a dialog procedure does: nonzero when handled. See Reply.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    /// Sees each message of this window's loop before it is dispatched, and returns true to consume it. Offers it to
    /// the mouse listener and the key handler.
    virtual bool FilterMessage(const MSG& message);

    // Handlers. The forms that take an action leave the message to OnCommand and UpdateControls afterwards.

    HandlerToken OnMessage(UINT message, MessageHandler handler) { return handlers_.Add(message, std::move(handler)); }
    /// A button, a menu item or a painted element.
    HandlerToken OnClick(CommandId id, std::function<void()> action);
    /// A control's WM_COMMAND code: `OnControl(NameId, EN_CHANGE, ...)`. Silent during OnInit.
    HandlerToken OnControl(ItemId id, UINT notification, std::function<void()> action);
    /// A control's WM_NOTIFY code, followed by UpdateControls. Silent during OnInit.
    HandlerToken OnNotify(ItemId id, UINT code, std::function<void()> action);
    /// The same with the notification record; the function answers as a MessageHandler does. Never silent.
    template <typename Record>
    HandlerToken OnNotify(ItemId id, UINT code, std::function<LRESULT(Record&)> handler) {
        return OnMessage(WM_NOTIFY, [id, code, handler = std::move(handler)](WPARAM, LPARAM lParam) {
            return IsNotification(lParam, id, code) ? handler(*reinterpret_cast<Record*>(lParam)) : NotHandled;
        });
    }
    /// A new choice in a combo box, whose text already shows that choice.
    HandlerToken OnComboSelect(ItemId id, std::function<void()> action);
    /// The user finished renaming an item of a tree view; the action sets the text if it accepts it.
    HandlerToken OnTreeLabelEdit(ItemId id, std::function<void(HTREEITEM item, const WideString& text)> action);
    /// A row of a list view was selected or deselected. Silent during OnInit.
    HandlerToken OnListSelect(ItemId id, std::function<void()> action);
    /// A trackbar, scroll bar or up-down control moved. With a scroll code (SB_ or TB_) only that kind of move counts,
    /// and the message goes no further.
    HandlerToken OnScroll(ItemId id, std::function<void()> action, std::optional<int> scrollCode = {});
    /// Accepts files dropped on the window.
    HandlerToken OnDropFiles(std::function<void(const StringList& paths)> action);
    /// Makes a popup cancel itself as soon as the user turns to another window.
    void CloseOnDeactivate();
    /// Sets the value that the sender of the current message receives; return this from WindowProc or a handler.
    LRESULT Reply(LRESULT value) const;

    void SetKeyHandler(KeyHandler* handler) { keyHandler_ = handler; }
    void SetMessageFilter(std::weak_ptr<MouseListener*> listener) { messageFilter_ = std::move(listener); }

    /// Sends the parent the NotificationMessage of a code.
    LRESULT NotifyParent(ItemId code, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return Parent().Send(NotificationMessage(code), wParam, lParam);
    }

    // Layout

    WindowLayoutBox& Layout() { return layout_; }
    /// Lays the whole client area out again.
    virtual void UpdateLayout() { LayoutAt(ClientRect()); }

    // Tips

    /// Sets or replaces the text shown while the mouse rests on an item.
    void AddTooltip(ItemId id, const WideString& text);
    /// With the item's shortcut after the text: "Opslaan (Ctrl+S)".
    void AddKeyedTooltip(Shortcuts shortcuts, ItemId id, const WideString& text);
    /// Replaces the text of a tip added before; nothing happens while the window has no tips.
    void UpdateKeyedTooltip(Shortcuts shortcuts, ItemId id, const WideString& text);
    struct ItemTooltip {
        ItemId id;
        const wchar_t* text;
    };
    void AddTooltips(std::span<const ItemTooltip> tooltips);
    /// Focuses the item and points at it until the user's next action. `icon` is a TTI_ value.
    void ShowBalloonTip(ItemId id, const WideString& text, const WideString& title = {}, int icon = TTI_NONE);
    Balloon& GetBalloon();
    MenuTips& GetMenuTips();

    // The window's menu

    void EnableWindowMenuItem(CommandId command, bool enable) const;
    void CheckWindowMenuItem(CommandId command, bool checked) const;

    /// The 32 x 32 and 16 x 16 icons. Under Wine they are the window's own copies, which replace and destroy the ones
    /// set before and go with the object.
    void SetIcons(int bigIconId, int smallIconId);

    // Lifetime

    bool IsInitialising() const { return initialising_; }
    void DestroyHwnd();
    /// Keeps an object until the window is gone.
    template <typename Object>
    Object& AdoptObject(std::unique_ptr<Object> object) {
        Object& adopted = *object;
        adopted_.emplace_back(std::move(object));
        return adopted;
    }
    /// Destroys an object once this window's message loop has finished with the current message, so an object can be
    /// given up from inside its own handler.
    void DeferDelete(std::shared_ptr<void> object) { deferredDeletes_.push_back(std::move(object)); }
    /// Newest first.
    void RunDeferredDeletes();

protected:
    /// Calls OnDestroy and cuts the link between object and window; later messages no longer arrive.
    void ReleaseWindow();
    /// For a WindowProc that wants the handlers' answer without the routing after it.
    LRESULT DispatchToHandlers(UINT message, WPARAM wParam, LPARAM lParam) {
        return handlers_.Dispatch(message, wParam, lParam);
    }

private:
    friend INT_PTR CALLBACK CommonDialogProc(HWND, UINT, WPARAM, LPARAM) noexcept;

    static bool IsNotification(LPARAM lParam, ItemId id, UINT code);
    void Initialise();
    LRESULT RouteCommand(int id, int notification);
    LRESULT Route(UINT message, WPARAM wParam, LPARAM lParam);
    void Bind(HWND handle);
    void RunThenUpdate(const std::function<void()>& action);
    void RefreshControls();
    void Unbind();

    MessageHandlerList handlers_;
    WindowLayoutBox layout_;
    std::unique_ptr<Balloon> balloon_;
    std::unique_ptr<MenuTips> menuTips_;
    std::unique_ptr<Tooltips> tooltips_;
    UniqueIcon ownBigIcon_;
    UniqueIcon ownSmallIcon_;
    KeyHandler* keyHandler_ = nullptr;
    std::weak_ptr<MouseListener*> messageFilter_;
    std::vector<std::shared_ptr<void>> adopted_;
    std::vector<std::shared_ptr<void>> deferredDeletes_;
    /// True while the window exists. Shared with routing code that must notice when a handler ends the window.
    std::shared_ptr<bool> alive_;
    bool initialising_ = false;
    bool refreshing_ = false;
    bool releasing_ = false;
};

/// The procedure of every dialog window; the creation parameter is the Window.
INT_PTR CALLBACK CommonDialogProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

/// The message that a Window is handling, or 0. For crash reports.
UINT CurrentDialogMessage();

}  // namespace vesk
