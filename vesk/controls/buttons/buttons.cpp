#include "vesk/controls/buttons.h"

#include <shlwapi.h>

#include "../control_state.h"
#include "button_painter.h"
#include "vesk/core/system_info.h"
#include "vesk/graphics/bitmaps.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/graphics/picture.h"
#include "vesk/window/common_controls.h"
#include "vesk/window/dialog_template.h"
#include "vesk/window/theme.h"

namespace vesk {
namespace {

/// Pixels; 11 horizontal dialog units of the first dialog that makes a drop button, zero until then.
int dropPartWidth = 0;

void SendFromButton(const NativeWindow& button, CommandId command) {
    button.Parent().Send(WM_COMMAND, static_cast<int>(command), button.Handle());
}

struct ButtonState {
    static constexpr wchar_t Property[] = L"ButtonState";

    explicit ButtonState(HWND control) : button(control) {}

    LRESULT OnMessage(const SubclassMessage& message) {
        if (!ownerDrawn) return message.Forward();
        switch (message.id) {
            case WM_MOUSEMOVE:
                if (!look.hot) {
                    TRACKMOUSEEVENT tracking{sizeof tracking, TME_LEAVE, button, 0};
                    TrackMouseEvent(&tracking);
                }
                [[fallthrough]];
            case WM_MOUSELEAVE:
                if (std::exchange(look.hot, message.id == WM_MOUSEMOVE) != (message.id == WM_MOUSEMOVE))
                    button.InvalidateAll();
                break;
            case WM_UPDATEUISTATE:
                button.InvalidateAll();
                break;
            case WM_ERASEBKGND:
                return 0;
            case BM_SETSTYLE:
                return 0;  // A dialog makes the focused button its default, which would end the owner drawing.
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                if (!dropCommand || PointFromParam(message.lParam).x < button.ClientRect().width - dropPartWidth) {
                    // An owner-drawn button would report a second quick click as a double click.
                    return SubclassMessage{message.window, WM_LBUTTONDOWN, message.wParam, message.lParam}.Forward();
                }
                SendFromButton(button, dropCommand);
                return 0;
        }
        return message.Forward();
    }

    NativeWindow button;
    ButtonLook look;
    // What the system draws while the button is not owner-drawn: an icon or an image list.
    UniqueIcon icon;
    UniqueImageList images;
    CommandId dropCommand;
    bool ownerDrawn = false;
};

/// Whether an item is drawn on the item's own device context when no buffer can be made, or not at all.
enum class Unbuffered { DrawDirectly, Skip };

HandlerToken OnDrawItem(Window& dialog, ItemId id, std::function<void(DeviceContext&, const DRAWITEMSTRUCT&)> paint,
                        Unbuffered unbuffered = Unbuffered::DrawDirectly) {
    return dialog.OnMessage(WM_DRAWITEM, [id, paint = std::move(paint), unbuffered](WPARAM itemId, LPARAM record) {
        if (static_cast<int>(itemId) != id) return NotHandled;
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(record);
        MemoryDC buffer(item.hDC, item.rcItem);
        if (!buffer.IsBuffered() && unbuffered == Unbuffered::Skip) return NotHandled;
        paint(buffer, item);
        buffer.Flush();
        return Handled;
    });
}

ButtonState* MakeOwnerDrawn(Window& dialog, ItemId id) {
    ButtonState* state = EnsureControlState<ButtonState>(dialog.Item(id));
    if (!state || std::exchange(state->ownerDrawn, true)) return state;
    state->button.ChangeStyle(BS_TYPEMASK, BS_OWNERDRAW);
    OnDrawItem(dialog, id, [](DeviceContext& context, const DRAWITEMSTRUCT& item) {
        if (const ButtonState* drawn = FindControlState<ButtonState>(item.hwndItem))
            PaintButton(context, item, drawn->look, dropPartWidth);
    });
    return state;
}

SIZE InitialRoom(const NativeWindow& radio) {
    const ItemRect rect = radio.RectInParent();
    return {rect.width, rect.height};
}

/// Keeps the radio button as high as its title line, with its note below it filling the rest of the room that it was
/// last given.
void KeepNoteBelow(const NativeWindow& radio, const NativeWindow& note) {
    SubclassControl(radio, [radio, note, room = InitialRoom(radio)](const SubclassMessage& message) mutable {
        if (message.id != WM_WINDOWPOSCHANGING) return message.Forward();
        auto* place = reinterpret_cast<WINDOWPOS*>(message.lParam);
        const bool moves = !(place->flags & SWP_NOMOVE);
        const bool sizes = !(place->flags & SWP_NOSIZE);
        if (!moves && !sizes) return message.Forward();
        constexpr int TitleHeight = 10;  // Vertical dialog units.
        if (sizes) {
            room = {place->cx, place->cy};
            place->cy = radio.DluToPixelsY(TitleHeight);
        }
        const ItemRect now = radio.RectInParent();
        const POINT topLeft = moves ? POINT{place->x, place->y} : POINT{now.x, now.y};
        const int indent = radio.DluToPixelsX(12);
        const int drop = radio.DluToPixelsY(17);
        note.Move({topLeft.x + indent, topLeft.y + drop, room.cx - indent, room.cy - drop});
        return message.Forward();
    });
}

/// How the system shows a button's picture while the button is not owner-drawn.
enum class SystemPicture { Icon, Bitmap, ImageList };

/// Whether the system's buttons take image lists; asked once.
bool HasImageListButtons() {
    static const bool hasThem = [] {
        const HMODULE library = GetModuleHandleW(L"comctl32.dll");
        const auto getVersion =
            library
                ? reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(GetProcAddress(library, "DllGetVersion")))
                : nullptr;
        DLLVERSIONINFO version{sizeof version};
        constexpr DWORD ImageListVersion = 6;
        return getVersion && SUCCEEDED(getVersion(&version)) && version.dwMajorVersion >= ImageListVersion;
    }();
    return hasThem;
}

/// The picture over light grey, which the list then takes for transparent.
UniqueImageList MakeButtonImageList(const RasterImage& image) {
    constexpr COLORREF Transparent = RGB(0xC0, 0xC0, 0xC0);
    UniqueImageList list(ImageList_Create(image.Width(), image.Height(), ILC_COLOR24 | ILC_MASK, 1, 0));
    const UniqueBitmap picture = RasterImageToDib(image);
    const UniqueDC dc(CreateCompatibleDC(nullptr));
    const ClientDC screen;
    const UniqueBitmap opaque(CreateCompatibleBitmap(screen.get(), image.Width(), image.Height()));
    if (!list || !picture || !dc || !opaque) return {};
    {
        const SelectedObject selected(dc.get(), opaque.get());
        const RECT all{0, 0, image.Width(), image.Height()};
        FillRect(dc.get(), &all, SolidBrush(Transparent).Handle());
        AlphaBlendBitmap(dc.get(), picture.get(), 0, 0);
    }
    if (ImageList_AddMasked(list.get(), opaque.get(), Transparent) < 0) return {};
    return list;
}

void SetButtonPicture(HWND button, const RasterImage& image, bool isIcon, SystemPicture shown = SystemPicture::Icon) {
    ButtonState* state = EnsureControlState<ButtonState>(button);
    if (!state) return;
    state->look.image = RasterImageToDib(image);
    state->look.imageSize = {image.Width(), image.Height()};
    state->look.imageIsIcon = isIcon;
    if (shown == SystemPicture::ImageList) {
        state->images.reset();
        state->images = MakeButtonImageList(image);
        BUTTON_IMAGELIST list{state->images.get(), {}, BUTTON_IMAGELIST_ALIGN_CENTER};
        state->button.Send(BCM_SETIMAGELIST, 0, &list);
        state->button.InvalidateAll();
        return;
    }
    if (shown == SystemPicture::Bitmap) {
        state->button.ChangeStyle(BS_ICON, BS_BITMAP);
        state->button.Send(BM_SETIMAGE, IMAGE_BITMAP, state->look.image.get());
        state->icon.reset();
        state->button.InvalidateAll();
        return;
    }
    UniqueIcon icon = RasterImageToIcon(image);
    if (state->button.GetText().empty()) state->button.ChangeStyle(BS_BITMAP, BS_ICON);
    state->button.Send(BM_SETIMAGE, IMAGE_ICON, icon.get());
    state->icon = std::move(icon);
    state->button.InvalidateAll();
}

}  // namespace

void MakeBorderFrameButton(Window& dialog, ItemId id, bool flat) {
    if (ButtonState* state = MakeOwnerDrawn(dialog, id)) state->look.flat = flat;
}

void MakeDropButton(Window& dialog, ItemId id, CommandId dropCommand) {
    constexpr int DropPartUnits = 11;
    if (dropPartWidth == 0) dropPartWidth = dialog.DluToPixelsX(DropPartUnits);
    const NativeWindow button = dialog.Item(id);
    const ButtonState* existing = FindControlState<ButtonState>(button);
    const bool needsOwnDrawing =
        existing && (existing->ownerDrawn || (existing->look.image && !button.GetText().empty()));
    if (!needsOwnDrawing && IsVistaOrLater() && AreVisualStylesActive()) {
        const DWORD picture = button.GetText().empty() ? button.Style() & (BS_ICON | BS_BITMAP) : 0;
        SetWindowLongPtrW(button, GWL_STYLE, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_SPLITBUTTON | picture);
        dialog.OnNotify(id, BCN_DROPDOWN, [button, dropCommand] { SendFromButton(button, dropCommand); });
    } else if (ButtonState* state = MakeOwnerDrawn(dialog, id)) {
        state->dropCommand = dropCommand;
        state->look.hasDropPart = true;
    }
}

void SetButtonLatched(HWND button, bool latched) {
    ButtonState* state = EnsureControlState<ButtonState>(button);
    if (state && std::exchange(state->look.latched, latched) != latched) state->button.InvalidateAll();
}

bool IsButtonLatched(HWND button) {
    const ButtonState* state = FindControlState<ButtonState>(button);
    return state && state->look.latched;
}

void SetButtonImage(HWND button, Picture picture) {
    const SIZE size = PictureSize(picture, NativeWindow(button).GetDpi());
    SetButtonImage(button, PictureImage(picture, size.cx, size.cy));
}

/// The system's own button shows the picture from an image list where it can, else as a bitmap; under Wine as an icon.
void SetButtonImage(HWND button, const RasterImage& image) {
    const SystemPicture shown = IsRunningUnderWine()    ? SystemPicture::Icon
                                : HasImageListButtons() ? SystemPicture::ImageList
                                                        : SystemPicture::Bitmap;
    SetButtonPicture(button, image, false, shown);
}

void SetButtonBitmap(HWND button, Picture picture) {
    const SIZE size = PictureSize(picture, NativeWindow(button).GetDpi());
    SetButtonPicture(button, PictureImage(picture, size.cx, size.cy), false,
                     IsRunningUnderWine() ? SystemPicture::Icon : SystemPicture::Bitmap);
}

void SetButtonIcon(HWND button, Picture picture) {
    const SIZE size = PictureSize(picture, NativeWindow(button).GetDpi());
    SetButtonPicture(button, PictureImage(picture, size.cx, size.cy), true);
}

void KeepButtonImageWhenDisabled(HWND button) {
    if (ButtonState* state = EnsureControlState<ButtonState>(button)) state->look.greysImage = false;
}

void MakePressReleaseButton(HWND handle, CommandId downCommand, CommandId upCommand) {
    SubclassControl(handle, [button = NativeWindow(handle), downCommand, upCommand,
                             down = false](const SubclassMessage& message) mutable {
        const bool isEnter = message.wParam == VK_RETURN;
        if (isEnter && message.id == WM_GETDLGCODE) return message.Forward() | DLGC_WANTMESSAGE;
        if (isEnter && message.id == WM_KEYDOWN) return down ? 0 : button.Send(WM_LBUTTONDOWN);
        if (isEnter && message.id == WM_KEYUP) return button.Send(WM_LBUTTONUP);

        const LRESULT result = message.Forward();
        const bool press = message.id == WM_LBUTTONDOWN || message.id == WM_LBUTTONDBLCLK;
        const bool release = message.id == WM_LBUTTONUP || message.id == WM_CAPTURECHANGED;
        if ((press || release) && std::exchange(down, press) != press)
            SendFromButton(button, press ? downCommand : upCommand);
        return result;
    });
}

NativeWindow CreateCommandLinkButton(Window& dialog, ItemId id, const WideString& text, const WideString& note) {
    constexpr int NoteIdOffset = 1000;
    // Wine draws a command link's note in the title's font, as a second title.
    if (IsVistaOrLater() && !IsRunningUnderWine())
        return dialog.CreateButton(id, note.empty() ? text : text + L'\n' + note,
                                   BS_COMMANDLINK | BS_CENTER | WS_TABSTOP);
    const NativeWindow radio = dialog.CreateRadioButton(id, text, BS_TOP | WS_TABSTOP);
    KeepNoteBelow(radio, note.empty() ? NativeWindow() : dialog.CreateLabel(id + NoteIdOffset, note));
    return radio;
}

HandlerToken SetItemPainter(Window& dialog, ItemId id, std::function<void(DeviceContext& context)> painter) {
    constexpr int PainterFontHeight = 12;
    return OnDrawItem(
        dialog, id,
        [painter = std::move(painter)](DeviceContext& context, const DRAWITEMSTRUCT&) {
            const UniqueFont font = CreateGdiFontWeight(DialogFontFace, PainterFontHeight, FW_NORMAL);
            const SelectedObject selected(context.Dc(), font.get());
            painter(context);
        },
        Unbuffered::Skip);
}

}  // namespace vesk
