#include "vesk/controls/labels.h"

#include <vssym32.h>

#include "../control_state.h"
#include "vesk/core/shell.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/theme.h"

namespace vesk {
namespace {

struct Hyperlink {
    static constexpr wchar_t Property[] = L"Hyperlink";

    explicit Hyperlink(HWND control) : label(control) {
        LOGFONTW description = label.FontDescription();
        description.lfUnderline = TRUE;
        font.reset(CreateFontIndirectW(&description));
        label.SetFont(font.get());
    }

    LRESULT OnMessage(const SubclassMessage& message) const {
        switch (message.id) {
            case WM_NCHITTEST:
                return HTCLIENT;
            case WM_SETCURSOR:
                SetHandCursor();
                return TRUE;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
                SetCapture(label);
                return 0;
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
                if (GetCapture() != label) return 0;
                ReleaseCapture();
                if (label.ClientRect().Contains(PointFromParam(message.lParam))) Follow();
                return 0;
            default:
                return message.Forward();
        }
    }

    void Follow() const {
        if (link.empty()) {
            label.Parent().Send(WM_COMMAND, GetDlgCtrlID(label), label.Handle());
        } else {
            OpenWithShell(link);
        }
    }

    NativeWindow label;
    UniqueFont font;
    WideString link;
};

/// In characters.
constexpr size_t LongestLink = 8193;

COLORREF LinkColour(HWND label) {
    constexpr COLORREF DarkBlue = RGB(0, 0, 192);
    return Theme(label, L"TEXTSTYLE")
        .GetColor(TEXT_HYPERLINKTEXT, TS_HYPERLINK_NORMAL, TMT_TEXTCOLOR)
        .value_or(DarkBlue);
}

}  // namespace

void HyperlinkControl(Window& dialog, ItemId id, const WideString& link) {
    const NativeWindow label = dialog.Item(id);
    if (!label.Exists()) return;
    if (!FindControlState<Hyperlink>(label)) SetLabelColour(dialog, id, LinkColour(label));
    label.ChangeStyle(SS_NOTIFY, 0);  // Its own notifications would read as clicks.
    // A later call without a link keeps the one given before.
    if (Hyperlink* state = EnsureControlState<Hyperlink>(label); state && !link.empty())
        state->link = link.substr(0, LongestLink);
}

HandlerToken SetLabelColour(Window& dialog, ItemId id, COLORREF text, HBRUSH background) {
    return dialog.OnMessage(WM_CTLCOLORSTATIC, [&dialog, id, text, background](WPARAM wParam, LPARAM control) {
        if (reinterpret_cast<HWND>(control) != dialog.Item(id)) return NotHandled;
        const LRESULT brush =
            background ? reinterpret_cast<LRESULT>(background) : dialog.Send(WM_CTLCOLORDLG, wParam, control);
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        SetTextColor(reinterpret_cast<HDC>(wParam), text);
        return brush;
    });
}

}  // namespace vesk
