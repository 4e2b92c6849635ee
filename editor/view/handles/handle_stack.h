#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "editor/view/handles/edit_handle.h"

namespace varnelo {

/// The handles of a view: the tool, perhaps a handle stacked on it, and perhaps a menu over both. The topmost one gets
/// the input. Any operation may be called from inside a handle.
class HandleStack {
public:
    using Input = std::function<HandleResult(EditHandle&)>;

    /// `replaceTool` must set a new tool; `afterCall` runs whenever the outermost call of a handle has returned.
    HandleStack(std::function<void()> replaceTool, std::function<void()> afterCall);

    /// Finishes whatever was there.
    void SetTool(std::unique_ptr<EditHandle> tool);
    // Both take null, and replace the one that was there.
    void Push(std::unique_ptr<EditHandle> handle);
    void ShowMenu(std::unique_ptr<EditHandle> menu);

    /// Ends the menu and the stacked handle and begins the tool anew. Typed text is kept.
    void FinishAll();
    /// The same, but keeping nothing, for an edit that no handle made.
    void BeforeEdit();

    /// Answers whether a handle used the input.
    bool Dispatch(const Input& input);
    /// Over the score, the tool's own marks giving way to those of a stacked handle.
    void Paint(GdiPlusCanvas& canvas) const;

    /// Null only until the first tool is set.
    EditHandle* Active() const { return menu_ ? menu_.get() : stacked_ ? stacked_.get() : tool_.get(); }
    bool IsToolActive() const { return !menu_ && !stacked_; }
    bool HasMenu() const { return menu_ != nullptr; }
    bool MayBeInterrupted() const;

private:
    using Ending = void (EditHandle::*)();
    class Call;

    void Install(std::unique_ptr<EditHandle>& slot, std::unique_ptr<EditHandle> handle);
    void Retire(std::unique_ptr<EditHandle>& slot, Ending ending);
    void Remove(const EditHandle& handle, Ending ending);
    void Restart(Ending ending);

    std::function<void()> replaceTool_;
    std::function<void()> afterCall_;
    std::unique_ptr<EditHandle> tool_;
    std::unique_ptr<EditHandle> stacked_;
    std::unique_ptr<EditHandle> menu_;
    /// Kept until no handle is running.
    std::vector<std::unique_ptr<EditHandle>> retired_;
    int callDepth_ = 0;
};

}  // namespace varnelo
