#pragma once

#include <memory>
#include <vector>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"

namespace varnelo {

class EditorFrame;

/// One change to a score that can be taken back. `Do` and `Undo` alternate, and each finds the score as the other
/// left it. What an action takes out of the score it keeps, so it must be destroyed before the score is.
class EditAction {
public:
    explicit EditAction(std::wstring_view name) : name_(name) {}
    EditAction(const EditAction&) = delete;
    EditAction& operator=(const EditAction&) = delete;
    virtual ~EditAction() = default;

    const WideString& Name() const { return name_; }

    virtual void Do() = 0;
    virtual void Undo() = 0;
    /// Tells the main window, once the score has been laid out after `Do` or `Undo`.
    virtual void AfterApply(EditorFrame&) {}
    /// Known once it has been done. An action that found nothing to change is no undo step.
    virtual bool ChangesScore() const { return true; }

private:
    WideString name_;
};

/// Null stands for an action that cannot apply, and is accepted wherever an action is.
using Action = std::unique_ptr<EditAction>;

/// Several actions as one: done in order and undone in reverse. Executing one of these lays the score out once, where
/// an `ActionGroup` does so for each action.
class CompoundAction final : public EditAction {
public:
    using EditAction::EditAction;
    ~CompoundAction() override;

    void Add(Action action);
    bool IsEmpty() const { return children_.empty(); }
    int Count() const { return static_cast<int>(children_.size()); }
    const EditAction& Child(int index) const { return *children_[index]; }

    void Do() override;
    void Undo() override;
    void AfterApply(EditorFrame& host) override;
    bool ChangesScore() const override;

private:
    std::vector<Action> children_;
};

/// `NewCompoundAction(L"Stel Accent", notes, [&](Note* note) { return New...Action(score, *note); })`
template <class Items, class Make>
Action NewCompoundAction(std::wstring_view name, const Items& items, Make make) {
    auto compound = std::make_unique<CompoundAction>(name);
    for (auto&& item : items) compound->Add(make(item));
    return compound;
}

}  // namespace varnelo
