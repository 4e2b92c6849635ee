#pragma once

#include "score/model/namespace.h"
#include "vesk/controls/caption_toolbar.h"
#include "vesk/controls/tabbed_toolbar.h"

namespace varnelo {

/// Creates the toolbar with the tabs and buttons of this user's variants of the interface.
void CreateMainToolbar(Window& owner, TabbedToolbar& toolbar);

/// Run as the Drums tab is chosen: the drum kit's plain new-score button gives way to the drop-down that offers the
/// snare-drum score too, where this user has that score.
void ApplyDrumTabVariant(TabbedToolbar& toolbar);
/// Run as the Gitaar tab is chosen: the fretboard button with the strings menu, or the plain one.
void ApplyGuitarTabVariant(TabbedToolbar& toolbar);

struct CaptionButton {
    CommandId command;
    Picture picture;
    const wchar_t* tooltip;
};

std::span<const CaptionButton> CaptionButtons();

}  // namespace varnelo
