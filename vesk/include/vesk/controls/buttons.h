#pragma once

#include <functional>

#include "vesk/graphics/device_context.h"
#include "vesk/graphics/picture_id.h"
#include "vesk/window/window.h"

// What an ordinary push button can be made into.

namespace vesk {

class RasterImage;

/// Makes the button owner-drawn, so that it can be latched. A flat one has no face until it is hovered or down.
void MakeBorderFrameButton(Window& dialog, ItemId id, bool flat = true);
/// The style bit that asks an owner-drawn button for a drop arrow; give it to a drop button so that its arrow shows.
constexpr DWORD DropArrowStyle = 0x8000;
/// Gives the button an arrow part that sends the dialog `dropCommand`. Set its image first.
void MakeDropButton(Window& dialog, ItemId id, CommandId dropCommand);

/// A latched owner-drawn button looks pressed.
void SetButtonLatched(HWND button, bool latched);
bool IsButtonLatched(HWND button);

/// The image stands left of the text, or alone in the middle.
void SetButtonImage(HWND button, Picture picture);
void SetButtonImage(HWND button, const RasterImage& image);
/// The image alone in the middle, shown by the system in the bitmap style; under Wine in the icon style.
void SetButtonBitmap(HWND button, Picture picture);
/// The same, with an icon's wider margins beside a text.
void SetButtonIcon(HWND button, Picture picture);
/// For an image that looks disabled already.
void KeepButtonImageWhenDisabled(HWND button);

/// Sends the dialog one command when the button goes down and another when it comes up, by mouse or by Enter.
void MakePressReleaseButton(HWND button, CommandId downCommand, CommandId upCommand);

/// Before Vista it is a radio button, and the note a label with the id plus 1000.
NativeWindow CreateCommandLinkButton(Window& dialog, ItemId id, const WideString& text, const WideString& note = {});

/// Paints an owner-drawn item without flicker, in the dialog face at 12 pixels; the paint rectangle is the item.
HandlerToken SetItemPainter(Window& dialog, ItemId id, std::function<void(DeviceContext& context)> painter);

}  // namespace vesk
