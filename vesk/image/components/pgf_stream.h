/*
 * Lets the plug-in call a C++ byte stream through a hand-written function table. The plug-in
 * receives the Stream base, and each table function casts it back to the PgfStream to reach the
 * wrapped source or sink. The wrapper only refers to those bytes, so they must outlive it.
 */
#pragma once

#include <algorithm>
#include <type_traits>

#include "pgf_plugin.h"
#include "vesk/core/byte_stream.h"

namespace vesk {

/// Shows a ByteSource or a ByteSink to the plug-in. The direction that it lacks moves no bytes.
template <class Bytes>
class PgfStream : public pgf::Stream {
public:
    explicit PgfStream(Bytes& bytes) : pgf::Stream{&Operations}, bytes_(bytes) {}

private:
    static Bytes& BytesOf(pgf::Stream* self) { return static_cast<PgfStream*>(self)->bytes_; }

    // Frees nothing: the stream belongs to the caller, which keeps it on its stack.
    static pgf::Stream* PGF_METHOD Destroy(pgf::Stream* self, unsigned) { return self; }

    // A successful write leaves the count as asked; a failed one, or a count of zero or less,
    // reports 0.
    static void PGF_METHOD Write([[maybe_unused]] pgf::Stream* self, int32_t* count, [[maybe_unused]] void* data) {
        if constexpr (std::is_same_v<Bytes, ByteSink>) {
            if (*count > 0 && BytesOf(self).Write(data, *count)) return;
        }
        *count = 0;
    }

    static void PGF_METHOD Read([[maybe_unused]] pgf::Stream* self, int32_t* count, [[maybe_unused]] void* data) {
        if constexpr (std::is_same_v<Bytes, ByteSource>) {
            *count = static_cast<int32_t>(BytesOf(self).Read(data, std::max(*count, 0)));
        } else {
            *count = 0;
        }
    }

    static void PGF_METHOD SetPosition(pgf::Stream* self, pgf::SeekMode mode, int64_t offset) {
        Bytes& bytes = BytesOf(self);
        const auto size = static_cast<int64_t>(bytes.Size());
        const auto moveTo = [&](int64_t position) { bytes.SeekTo(std::clamp<int64_t>(position, 0, size)); };
        // Limiting the offset first keeps the sums below from overflowing. With a size of 100, 90
        // from the current position 50 gives 140, which moveTo cuts to 100; 10 from the end gives
        // 90.
        offset = std::clamp(offset, -size, size);
        if (mode == pgf::SeekMode::FromStart) moveTo(offset);
        if (mode == pgf::SeekMode::FromCurrent) moveTo(static_cast<int64_t>(bytes.Tell()) + offset);
        if (mode == pgf::SeekMode::FromEnd) moveTo(size - offset);
    }

    static uint64_t PGF_METHOD GetPosition(pgf::Stream* self) { return BytesOf(self).Tell(); }
    /// A source with nothing in it, or a sink that has failed, is not worth reading or writing.
    static bool PGF_METHOD IsValid(pgf::Stream* self) {
        if constexpr (std::is_same_v<Bytes, ByteSource>) {
            return BytesOf(self).Size() > 0;
        } else {
            return BytesOf(self).Ok();
        }
    }

    // The order must match the fields of StreamOperations, which the plug-in calls by their place
    // in the table.
    static constexpr pgf::StreamOperations Operations{Destroy, Write, Read, SetPosition, GetPosition, IsValid};

    Bytes& bytes_;
};

}  // namespace vesk
