#pragma once

#include <atomic>
#include <utility>

namespace vesk {

/// Makes an object the process-wide provider of its interface for as long as this scope lasts. Scopes nest.
/// Threads that use the provider must end before the scope does.
template <class Interface>
class ScopedService {
public:
    explicit ScopedService(Interface& provider) : previous_(current_.exchange(&provider)) {}
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;
    ~ScopedService() { current_ = previous_; }

    /// Null when there is none.
    static Interface* Current() { return current_; }

private:
    static inline std::atomic<Interface*> current_ = nullptr;
    Interface* previous_;
};

/// A ScopedService that holds its own value: it takes the place of an answer of the machine while it lives.
template <class Value>
class ScopedOverride {
public:
    explicit ScopedOverride(Value value) : value_(std::move(value)) {}

    Value* operator->() { return &value_; }
    static Value* Current() { return ScopedService<Value>::Current(); }

private:
    Value value_;
    ScopedService<Value> service_{value_};
};

}  // namespace vesk
