#pragma once

#include <bit>

#include "vesk/core/byte_stream.h"

namespace vesk {

/// Reads the fields of a header. A missing field reads as 0 and is remembered, so one test at the end suffices.
class FieldReader {
public:
    FieldReader(ByteSource& source, std::endian order) : source_(source), order_(order) {}

    bool Ok() const { return ok_; }
    void Skip(int64_t distance) { ok_ = source_.Skip(distance) && ok_; }

    template <Scalar T>
    T Read() {
        const auto value = order_ == std::endian::big ? source_.ReadBigEndian<T>() : source_.ReadLittleEndian<T>();
        ok_ = ok_ && value;
        return value.value_or(T{});
    }

private:
    ByteSource& source_;
    std::endian order_;
    bool ok_ = true;
};

}  // namespace vesk
