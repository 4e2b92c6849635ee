#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "vesk/core/strings.h"

namespace vesk {

/// An integer, real or enumeration: what a binary format stores as one field.
template <class T>
concept Scalar = std::is_arithmetic_v<T> || std::is_enum_v<T>;

template <Scalar T>
constexpr T ByteSwapped(T value) {
    auto bytes = std::bit_cast<std::array<uint8_t, sizeof(T)>>(value);
    std::reverse(bytes.begin(), bytes.end());
    return std::bit_cast<T>(bytes);
}

/// Bytes to read, from a file or from memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    /// Answers how many bytes came: fewer than asked at the end, or after a failure.
    virtual size_t Read(void* destination, size_t count) = 0;
    /// A position past the end lands on the end and answers false.
    virtual bool SeekTo(uint64_t position) = 0;
    virtual uint64_t Tell() const = 0;
    virtual uint64_t Size() const = 0;

    uint64_t Remaining() const { return Size() - std::min(Size(), Tell()); }
    /// Moves either way; stops at the start or the end and then answers false.
    bool Skip(int64_t distance);

    [[nodiscard]] bool ReadExact(void* destination, size_t count) { return Read(destination, count) == count; }
    /// Allocates only when that many bytes are really there, so the count may come from the data itself.
    [[nodiscard]] std::optional<ByteBuffer> ReadBytes(uint64_t count);
    /// The bytes before the next line break, CR LF and LF CR counting as one; nothing at the end.
    [[nodiscard]] std::optional<ByteString> ReadTextLine();

    template <Scalar T>
    [[nodiscard]] std::optional<T> ReadLittleEndian() {
        T value;
        return ReadExact(&value, sizeof value) ? std::optional(value) : std::nullopt;
    }
    template <Scalar T>
    [[nodiscard]] std::optional<T> ReadBigEndian() {
        const auto value = ReadLittleEndian<T>();
        return value ? std::optional(ByteSwapped(*value)) : std::nullopt;
    }
    [[nodiscard]] std::optional<uint8_t> ReadByte() { return ReadLittleEndian<uint8_t>(); }
};

/// Somewhere to write bytes. The first failure sticks and later writes do nothing, so one test at the end suffices.
class ByteSink {
public:
    virtual ~ByteSink() = default;

    bool Ok() const { return ok_; }
    /// For a producer that finds its own output unusable.
    void Fail() { ok_ = false; }

    virtual uint64_t Tell() const = 0;
    virtual uint64_t Size() const = 0;
    /// Moves within what has been written, to overwrite it. Any other position fails the sink.
    bool SeekTo(uint64_t position) { return ok_ = ok_ && position <= Size() && MoveTo(position); }

    bool Write(ByteSpan bytes) { return ok_ = ok_ && (bytes.empty() || Put(bytes)); }
    bool Write(const void* bytes, size_t count) { return Write({static_cast<const uint8_t*>(bytes), count}); }
    bool WriteText(std::string_view text) { return Write(AsBytes(text)); }
    bool WriteByte(uint8_t value) { return Write(&value, 1); }
    /// Name the width: WriteLittleEndian<uint16_t>(count).
    template <Scalar T>
    bool WriteLittleEndian(std::type_identity_t<T> value) {
        return Write(&value, sizeof value);
    }
    template <Scalar T>
    bool WriteBigEndian(std::type_identity_t<T> value) {
        return WriteLittleEndian<T>(ByteSwapped(value));
    }

protected:
    virtual bool Put(ByteSpan bytes) = 0;
    virtual bool MoveTo(uint64_t position) = 0;

private:
    bool ok_ = true;
};

/// Reads a block that its owner keeps alive.
class MemoryReader final : public ByteSource {
public:
    MemoryReader() = default;
    explicit MemoryReader(ByteSpan bytes) : bytes_(bytes) {}
    explicit MemoryReader(ByteBuffer&&) = delete;

    size_t Read(void* destination, size_t count) override;
    bool SeekTo(uint64_t position) override;
    uint64_t Tell() const override { return position_; }
    uint64_t Size() const override { return bytes_.size(); }

    /// What has not been read yet, without copying.
    ByteSpan Rest() const { return bytes_.subspan(position_); }

private:
    ByteSpan bytes_;
    size_t position_ = 0;
};

/// Collects what is written in a buffer of its own. Fails when memory runs short.
class MemorySink final : public ByteSink {
public:
    uint64_t Tell() const override { return position_; }
    uint64_t Size() const override { return bytes_.size(); }

    const ByteBuffer& Bytes() const { return bytes_; }
    /// Hands the buffer over and leaves the sink empty.
    [[nodiscard]] ByteBuffer Take();

private:
    bool Put(ByteSpan bytes) override;
    bool MoveTo(uint64_t position) override;

    ByteBuffer bytes_;
    size_t position_ = 0;
};

}  // namespace vesk
