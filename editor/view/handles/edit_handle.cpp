#include "editor/view/handles/edit_handle.h"

#include "editor/view/score_editor_view.h"

namespace varnelo {

// Defined here because the header only declares the view's type.
Score& EditHandle::GetScore() const {
    return view_.GetScore();
}

}  // namespace varnelo
