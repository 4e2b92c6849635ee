#pragma once

#include <windows.h>

#include "score/engrave/scene/element_object.h"
#include "score/model/score.h"

namespace varnelo {

class ScoreEditorView;

/// What a menu is opened for. It is valid until the next edit.
struct MenuTarget {
    /// Null on the empty part of a bar.
    ElementObject* object = nullptr;
    /// The object's own, or else the one at that place; null outside the systems.
    StaffMeasure* staffMeasure = nullptr;
    /// In the client pixels of the view.
    POINT point = {};
};

/// What the view leaves to the editing commands. As it stands it does nothing.
class ViewCommands {
public:
    virtual ~ViewCommands() = default;
    static ViewCommands& None() {
        static ViewCommands commands;
        return commands;
    }

    /// Shows the menu and carries out the choice. The target has been selected.
    virtual void ShowContextMenu(ScoreEditorView&, const MenuTarget&) {}
};

}  // namespace varnelo
