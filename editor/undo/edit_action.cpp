/*
 * Passes each call on to the children, so that every one finds the score as its neighbour left it;
 * without children there is nothing to change and no undo step.
 */
#include "editor/undo/edit_action.h"

#include <algorithm>

namespace varnelo {

CompoundAction::~CompoundAction() {
    // A later action may point at what an earlier one holds.
    while (!children_.empty()) children_.pop_back();
}

void CompoundAction::Add(Action action) {
    // Null is dropped here, so the loops below call every child unchecked.
    if (action) children_.push_back(std::move(action));
}

void CompoundAction::Do() {
    for (const Action& child : children_) child->Do();
}

void CompoundAction::Undo() {
    for (auto child = children_.rbegin(); child != children_.rend(); ++child) (*child)->Undo();
}

void CompoundAction::AfterApply(EditorFrame& host) {
    for (const Action& child : children_) child->AfterApply(host);
}

bool CompoundAction::ChangesScore() const {
    return std::ranges::any_of(children_, &EditAction::ChangesScore);
}

}  // namespace varnelo
