#include "vesk/window/message_handlers.h"

namespace vesk {

struct HandlerRecord {
    UINT message;
    MessageHandler handler;
    bool removed = false;
};

void HandlerToken::Remove() {
    if (const auto record = record_.lock()) record->removed = true;
}

void ScopedHandlers::Clear() {
    for (HandlerToken& token : tokens_) token.Remove();
    tokens_.clear();
}

HandlerToken MessageHandlerList::Add(UINT message, MessageHandler handler) {
    std::erase_if(records_, [](const auto& record) { return record->removed; });
    records_.push_back(std::make_shared<HandlerRecord>(HandlerRecord{message, std::move(handler)}));
    return HandlerToken(records_.back());
}

void MessageHandlerList::Clear() {
    for (const auto& record : records_) record->removed = true;
    records_.clear();
}

LRESULT MessageHandlerList::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    std::vector<std::shared_ptr<HandlerRecord>> matching;
    for (const auto& record : records_) {
        if (record->message == message) matching.push_back(record);
    }

    // From here on the list itself may be gone.
    LRESULT answer = NotHandled;
    for (const auto& record : matching) {
        const LRESULT result = record->removed ? NotHandled : record->handler(wParam, lParam);
        if (result == Handled) return answer != NotHandled ? answer : Handled;
        if (result != NotHandled) answer = result;
    }
    return answer;
}

}  // namespace vesk
