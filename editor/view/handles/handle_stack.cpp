/*
 * Routes input to the topmost of menu, stacked handle and tool, and swaps these while their own
 * code may still be running. A replaced handle moves to a retired list, and a nesting count held
 * by Call objects delays its destruction until the outermost call returns. A handle's result
 * decides whether it stays, goes, or lets the next one have the same input.
 */
#include "editor/view/handles/handle_stack.h"

namespace varnelo {

/// Lives for as long as a handle may be running.
class HandleStack::Call {
public:
    explicit Call(HandleStack& stack) : stack_(stack) { ++stack_.callDepth_; }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call() {
        if (--stack_.callDepth_ > 0) return;
        // The list is emptied first and the old handles are destroyed after that, at the end of
        // this statement.
        std::exchange(stack_.retired_, {});
        if (stack_.tool_) stack_.afterCall_();
    }

private:
    HandleStack& stack_;
};

HandleStack::HandleStack(std::function<void()> replaceTool, std::function<void()> afterCall)
    : replaceTool_(std::move(replaceTool)), afterCall_(std::move(afterCall)) {}

void HandleStack::SetTool(std::unique_ptr<EditHandle> tool) {
    const Call call(*this);
    Retire(menu_, &EditHandle::Cancel);
    Retire(stacked_, &EditHandle::Finish);
    Install(tool_, std::move(tool));
}

void HandleStack::Push(std::unique_ptr<EditHandle> handle) {
    Install(stacked_, std::move(handle));
}

void HandleStack::ShowMenu(std::unique_ptr<EditHandle> menu) {
    Install(menu_, std::move(menu));
}

void HandleStack::FinishAll() {
    Restart(&EditHandle::Finish);
}

void HandleStack::BeforeEdit() {
    // Inside a call the edit comes from a running handle, which a restart would cancel in the
    // middle of its work.
    if (callDepth_ == 0) Restart(&EditHandle::Cancel);
}

void HandleStack::Restart(Ending ending) {
    const Call call(*this);
    Retire(menu_, &EditHandle::Cancel);
    Retire(stacked_, ending);
    (tool_.get()->*ending)();
    tool_->Begin();
}

bool HandleStack::Dispatch(const Input& input) {
    const Call call(*this);
    for (;;) {
        // Looked up anew in each round: when a menu answers EndAndPassOn, the stacked handle or
        // else the tool gets the input next.
        EditHandle& handle = *Active();
        const HandleResult result = input(handle);
        if (result == HandleResult::Keep || result == HandleResult::Ignored) return result == HandleResult::Keep;
        // After Done the handle has cleaned up for itself, so no ending is called.
        Remove(handle, result == HandleResult::Done ? nullptr : &EditHandle::Cancel);
        if (result != HandleResult::EndAndPassOn) return true;
    }
}

void HandleStack::Paint(GdiPlusCanvas& canvas) const {
    for (const EditHandle* handle : {stacked_ ? stacked_.get() : tool_.get(), menu_.get()}) {
        canvas.SetTransform({});
        if (handle) handle->Paint(canvas);
    }
}

bool HandleStack::MayBeInterrupted() const {
    return tool_->MayBeInterrupted() && (!stacked_ || stacked_->MayBeInterrupted());
}

void HandleStack::Install(std::unique_ptr<EditHandle>& slot, std::unique_ptr<EditHandle> handle) {
    const Call call(*this);
    // The slot is never empty meanwhile, for the host may ask about the tool when the old one commits an edit.
    slot.swap(handle);
    // After the swap this holds the old handle, which finishes before the new one begins.
    Retire(handle, &EditHandle::Finish);
    if (slot) slot->Begin();
}

void HandleStack::Retire(std::unique_ptr<EditHandle>& slot, Ending ending) {
    if (!slot) return;
    const Call call(*this);
    // The slot is empty before the ending runs, so a nested call cannot retire the same handle
    // twice.
    EditHandle* handle = retired_.emplace_back(std::move(slot)).get();
    if (ending) (handle->*ending)();
}

void HandleStack::Remove(const EditHandle& handle, Ending ending) {
    // It is in none of the slots when it was replaced during its own call.
    if (&handle == menu_.get()) {
        Retire(menu_, ending);
    } else if (&handle == stacked_.get()) {
        Retire(stacked_, ending);
        tool_->Begin();
    } else if (&handle == tool_.get()) {
        // The tool stays in its slot until the replacement is installed, because other code relies
        // on there being one.
        if (ending) (tool_.get()->*ending)();
        replaceTool_();
    }
}

}  // namespace varnelo
