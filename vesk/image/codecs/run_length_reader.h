#pragma once

#include <algorithm>
#include <array>
#include <functional>

#include "vesk/core/byte_stream.h"

namespace vesk {

/// A stretch of decoded bytes: a repeated pattern or, without one, bytes that follow in the source.
struct ByteRun {
    size_t length = 0;
    size_t patternSize = 0;
    std::array<uint8_t, 4> pattern = {};

    static ByteRun Literal(size_t length) { return {length}; }
    /// Nothing when the value could not be read.
    static std::optional<ByteRun> Repeat(size_t length, std::optional<uint8_t> value) {
        return value ? std::optional(ByteRun{length, 1, {*value}}) : std::nullopt;
    }
};

/// Expands run-length coded data whose runs may continue from one row into the next.
class RunLengthReader {
public:
    /// Reads the code that starts a run; nothing when the data ends.
    using RunParser = std::function<std::optional<ByteRun>(ByteSource&)>;

    /// Without `coded`, the bytes are taken as they are.
    RunLengthReader(ByteSource& source, bool coded, RunParser parser)
        : source_(source), parser_(coded ? std::move(parser) : nullptr) {}

    /// A row holds a whole number of patterns.
    [[nodiscard]] bool ReadRow(std::span<uint8_t> row) {
        if (!parser_) return source_.ReadExact(row.data(), row.size());
        while (!row.empty()) {
            if (run_.length == 0) {
                const std::optional<ByteRun> next = parser_(source_);
                if (!next) return false;
                run_ = *next;
            }
            const size_t count = std::min(run_.length, row.size());
            if (!Expand(row.first(count))) return false;
            run_.length -= count;
            row = row.subspan(count);
        }
        return true;
    }

    bool IsInsideRun() const { return run_.length > 0; }

private:
    bool Expand(std::span<uint8_t> bytes) {
        if (run_.patternSize == 0) return source_.ReadExact(bytes.data(), bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = run_.pattern[i % run_.patternSize];
        return true;
    }

    ByteSource& source_;
    RunParser parser_;
    ByteRun run_;
};

/// How many values at the start of a non-empty range are equal.
template <class Value>
size_t LeadingRunLength(std::span<const Value> values) {
    return std::ranges::find_if(values, [&](const Value& value) { return value != values[0]; }) - values.begin();
}

/// How many values come before the first three equal ones: the least that a run must hold to be worth its code.
template <class Value>
size_t LengthBeforeRun(std::span<const Value> values) {
    for (size_t i = 0; i + 2 < values.size(); ++i) {
        if (values[i] == values[i + 1] && values[i] == values[i + 2]) return i;
    }
    return values.size();
}

}  // namespace vesk
