#pragma once

#include "score/model/namespace.h"
#include "vesk/controls/caption_toolbar.h"
#include "vesk/controls/tabbed_toolbar.h"

namespace varnelo {

/// Creates the toolbar with the tabs and buttons of this user's variants of the interface.
void CreateMainToolbar(Window& owner, TabbedToolbar& toolbar);

struct CaptionButton {
    CommandId command;
    Picture picture;
    const wchar_t* tooltip;
};

std::span<const CaptionButton> CaptionButtons();

}  // namespace varnelo
