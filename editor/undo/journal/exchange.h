#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <utility>

namespace varnelo {

/// A function whose second call undoes its first. It owns whatever is out of the score meanwhile.
class Exchange {
public:
    template <std::invocable Function>
    Exchange(Function function) : function_(std::make_unique<Holder<Function>>(std::move(function))) {}

    void operator()() { function_->Call(); }

private:
    struct Callable {
        virtual ~Callable() = default;
        virtual void Call() = 0;
    };

    template <class Function>
    struct Holder final : Callable {
        explicit Holder(Function held) : function(std::move(held)) {}
        void Call() override { function(); }
        Function function;
    };

    std::unique_ptr<Callable> function_;
};

/// The exchange of something that is in the score now. `takeOut` answers the function that puts it back, which owns it.
template <class TakeOut>
Exchange TakeOutAndPutBack(TakeOut takeOut) {
    return [takeOut, putBack = std::optional<std::invoke_result_t<TakeOut>>()]() mutable {
        if (putBack) {
            (*putBack)();
            putBack.reset();
        } else {
            putBack.emplace(takeOut());
        }
    };
}

}  // namespace varnelo
