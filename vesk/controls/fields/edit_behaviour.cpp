#include "vesk/controls/edit_behaviour.h"

#include <richedit.h>

#include <algorithm>
#include <chrono>

#include "../control_drawing.h"
#include "../control_state.h"
#include "vesk/core/scope.h"
#include "vesk/core/system_info.h"
#include "vesk/window/timer.h"

namespace vesk {
namespace {

/// In characters.
constexpr size_t LongestPrompt = 259;

/// The prompt is painted over the box, which stays really empty.
struct EditPrompt {
    static constexpr wchar_t Property[] = L"EditPrompt";
    static constexpr COLORREF Colour = RGB(0x55, 0x55, 0x55);

    explicit EditPrompt(HWND control) : edit(control) {}

    LRESULT OnMessage(const SubclassMessage& message) {
        const LRESULT result = message.Forward();
        if (message.id == WM_GETTEXTLENGTH || message.id == WM_NCDESTROY) return result;
        const bool wanted = edit.Send(WM_GETTEXTLENGTH) == 0 && (showWhenFocused || !edit.HasFocus());
        if (std::exchange(shown, wanted) != wanted) InvalidateRect(edit, nullptr, TRUE);
        if (shown && message.id == WM_PAINT) Draw();
        return result;
    }

    void Draw() const {
        RECT area{};
        edit.Send(EM_GETRECT, 0, &area);
        HideCaret(edit);
        const ClientDC dc(edit);
        const SelectedObject font(dc.get(), edit.Font());
        const UINT flow = edit.Style() & ES_MULTILINE ? DT_WORDBREAK : DT_SINGLELINE;
        DrawLabel(dc.get(), text, Inset(area, 1, 0), flow | DT_NOPREFIX, Colour);
        ShowCaret(edit);
    }

    NativeWindow edit;
    WideString text;
    bool showWhenFocused = false;
    bool shown = false;
};

bool IsHangulChar(wchar_t character) {
    constexpr std::pair<wchar_t, wchar_t> Blocks[] = {
        {0x1100, 0x11FF}, {0x3130, 0x318F}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3}};
    return std::ranges::any_of(
        Blocks, [&](const auto& block) { return character >= block.first && character <= block.second; });
}

struct CommandEdit {
    static constexpr wchar_t Property[] = L"EditCommands";

    explicit CommandEdit(HWND control) : edit(control) {}

    LRESULT OnMessage(const SubclassMessage& message) {
        switch (message.id) {
            case WM_GETDLGCODE:
                return DLGC_WANTALLKEYS;
            case WM_CONTEXTMENU:
                return Send(commands.contextMenu) || message.Forward();
            case WM_LBUTTONDBLCLK:
                return Send(commands.doubleClick) || message.Forward();
            case WM_LBUTTONDOWN:
                if (!commands.click) break;
                SetCapture(edit);
                return TRUE;
            case WM_LBUTTONUP:
                if (!commands.click || GetCapture() != edit) break;
                ReleaseCapture();
                // The frame counts as part of the box.
                return edit.ScreenRect().Contains(edit.ToScreen(PointFromParam(message.lParam))) &&
                       Send(commands.click);
            case WM_CHAR:
                return OnCharacter(message);
            case WM_IME_COMPOSITION:
                OnComposition(static_cast<wchar_t>(message.wParam));
                break;
            case WM_INPUTLANGCHANGE:
                OnLanguage(LOWORD(message.lParam));
                break;
        }
        return message.Forward();
    }

    bool Send(CommandId command) const {
        if (command) edit.Parent().Send(WM_COMMAND, static_cast<int>(command), edit.Handle());
        return command != 0;
    }

    LRESULT OnCharacter(const SubclassMessage& message) const {
        constexpr WPARAM ControlA = 1;
        if (commands.selectAllKey && message.wParam == ControlA && GetKeyState(VK_CONTROL) < 0) {
            edit.SelectAll();
            return 0;
        }
        const LRESULT result = message.Forward();
        Send(commands.textChanged);
        return result;
    }

    void OnComposition(wchar_t character) {
        compositionPause.Stop();
        if (IsHangulChar(character))
            compositionPause.StartOnce(std::chrono::seconds(2), [this] { Send(commands.textChanged); });
    }

    /// A rich edit reports every stroke of a Korean composition as a change.
    void OnLanguage(LANGID language) const {
        if (!commands.textChanged) return;
        constexpr LANGID KoreanLanguages[] = {LANG_KOREAN, MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN),
                                              LOCALE_CUSTOM_UNSPECIFIED};
        const bool korean = std::ranges::find(KoreanLanguages, language) != std::end(KoreanLanguages);
        const LRESULT mask = edit.Send(EM_GETEVENTMASK);
        edit.Send(EM_SETEVENTMASK, 0, korean ? mask & ~ENM_CHANGE : mask | ENM_CHANGE);
    }

    EditBox edit;
    EditCommands commands;
    Timer compositionPause;
};

}  // namespace

void SetEditPrompt(HWND edit, const WideString& text, bool showWhenFocused) {
    EditPrompt* prompt = EnsureControlState<EditPrompt>(edit);
    if (!prompt) return;
    prompt->text = text.substr(0, LongestPrompt);
    prompt->showWhenFocused = showWhenFocused;
    InvalidateRect(edit, nullptr, TRUE);
}

void UpdateEditPrompt(HWND edit, const WideString& text) {
    EditPrompt* prompt = FindControlState<EditPrompt>(edit);
    if (!prompt) return;
    prompt->text = text.substr(0, LongestPrompt);
    InvalidateRect(edit, nullptr, TRUE);
}

void SetEditCueBanner(HWND edit, const WideString& text) {
    // Wine's edit boxes are given the program's own prompt.
    if (!IsVistaOrLater() || IsRunningUnderWine() || !NativeWindow(edit).Send(EM_SETCUEBANNER, TRUE, text.c_str()))
        SetEditPrompt(edit, text, true);
}

void SetEditValidator(Window& dialog, ItemId id, std::function<bool(const WideString& text)> accepts) {
    dialog.OnControl(id, EN_UPDATE, [edit = dialog.Item(id), accepts = std::move(accepts), undoing = false]() mutable {
        if (undoing || !edit.Send(EM_GETMODIFY)) return;
        const ScopedValue guard(undoing, true);
        if (!accepts(edit.GetText())) edit.Send(EM_UNDO);
        edit.Send(EM_EMPTYUNDOBUFFER);  // So that the next undo takes back exactly the next change.
    });
}

void SetEditCommands(HWND edit, const EditCommands& commands) {
    if (CommandEdit* state = EnsureControlState<CommandEdit>(edit)) state->commands = commands;
}

}  // namespace vesk
