#pragma once

#include <span>

#include "editor/dialogs/form_rows.h"

namespace varnelo {

/// A row of picture buttons with consecutive ids, of which one is latched.
class PictureChoice {
public:
    struct Option {
        Picture picture;
        const wchar_t* tooltip;
    };

    void Create(Window& window, LayoutBox& row, ItemId firstId, std::span<const Option> options);
    int Selected() const { return selected_; }
    /// An index that names no button latches none.
    bool HasSelection() const { return selected_ >= 0 && selected_ < std::ssize(buttons_); }
    void Select(int index);
    void Enable(bool enable) const;

private:
    std::vector<NativeWindow> buttons_;
    int selected_ = 0;
};

}  // namespace varnelo
