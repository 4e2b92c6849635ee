/*
 * Builds a row of picture buttons that behave like radio buttons: a click goes through Select,
 * which latches one button and releases the rest.
 */
#include "editor/dialogs/setup/picture_choice.h"

#include "vesk/controls/buttons.h"

namespace varnelo {

void PictureChoice::Create(Window& window, LayoutBox& row, ItemId firstId, std::span<const Option> options) {
    buttons_.clear();
    for (int index = 0; index < std::ssize(options); ++index) {
        const ItemId id = firstId + index;
        AddPictureButton(window, row, id, options[index].picture, options[index].tooltip);
        MakeBorderFrameButton(window, id);
        // The handler keeps this object's address, so the object must stay in place while the
        // window can send clicks.
        window.OnClick(id, [this, index] { Select(index); });
        buttons_.push_back(window.Item(id));
    }
}

void PictureChoice::Select(int index) {
    // Stored even when it names no button, such as -1; HasSelection then reports false.
    selected_ = index;
    for (int i = 0; i < std::ssize(buttons_); ++i) SetButtonLatched(buttons_[i], i == index);
}

void PictureChoice::Enable(bool enable) const {
    for (const NativeWindow& button : buttons_) button.Enable(enable);
}

}  // namespace varnelo
