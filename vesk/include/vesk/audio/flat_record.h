#pragma once

#include <optional>

#include "vesk/core/structured_container.h"

namespace vesk {

/// Reads settings stored in the earlier layout, which has no ids: each value is the next element of one level,
/// whatever its id, and a text is the whole payload of its element. Past the last element every read gives nothing.
class FlatRecordReader {
public:
    explicit FlatRecordReader(const Element& level) : next_(level.begin()) {}

    std::optional<bool> ReadBool() { return Take(&Element::ReadBool); }
    std::optional<int32_t> ReadInt() { return Take(&Element::ReadInt); }
    std::optional<float> ReadFloat() { return Take(&Element::ReadFloat); }
    /// Cut to a short text.
    std::optional<WideString> ReadString() { return Take(&Element::ReadString); }

private:
    template <class Value>
    std::optional<Value> Take(std::optional<Value> (Element::*read)() const) {
        if (next_ == std::default_sentinel) return std::nullopt;
        std::optional<Value> value = ((*next_).*read)();
        ++next_;
        return value;
    }

    ElementIterator next_;
};

}  // namespace vesk
