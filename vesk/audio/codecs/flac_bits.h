#pragma once

#include <bit>
#include <cstdint>
#include <span>

namespace vesk {

/// Takes bits from a block of bytes, most significant first. Past the end it delivers zeros and remembers that it
/// ran out, so a damaged frame costs no checks in the inner loops and shows once, at the end.
class FlacBits {
public:
    explicit FlacBits(std::span<const uint8_t> bytes) : data_(bytes.data()), size_(bytes.size()) {}

    /// 0 to 32 bits.
    uint32_t Read(int count) {
        if (count == 0) return 0;
        if (bits_ < count) Refill();
        const auto value = static_cast<uint32_t>(cache_ >> (64 - count));
        cache_ <<= count;
        bits_ -= count;
        return value;
    }

    /// 1 to 33 bits, sign-extended.
    int64_t ReadSigned(int count) {
        const uint64_t high = count > 32 ? Read(count - 32) : 0;
        const uint64_t low = Read(count > 32 ? 32 : count);
        const uint64_t value = count > 32 ? high << 32 | low : low;
        const int shift = 64 - count;
        return static_cast<int64_t>(value << shift) >> shift;
    }

    bool ReadBit() { return Read(1) != 0; }

    /// The zeros before the next one bit, which is consumed too.
    uint32_t ReadUnary() {
        uint32_t zeros = 0;
        for (;;) {
            if (bits_ == 0) Refill();
            if (cache_ != 0) {
                const int leading = std::countl_zero(cache_);
                if (leading < bits_) {
                    cache_ <<= leading;
                    cache_ <<= 1;
                    bits_ -= leading + 1;
                    return zeros + static_cast<uint32_t>(leading);
                }
            }
            zeros += static_cast<uint32_t>(bits_);
            cache_ = 0;
            bits_ = 0;
            // A run that reaches past the end is damage; the caller sees Overran.
            if (Overran()) return zeros;
        }
    }

    /// A zig-zag coded value of the given parameter, as residuals are stored.
    int64_t ReadRice(int parameter) {
        const uint64_t high = ReadUnary();
        const uint64_t value = (high << parameter) | Read(parameter);
        return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
    }

    void AlignToByte() { Read(bits_ & 7); }

    /// Whole bytes consumed so far, once aligned.
    size_t BytesUsed() const { return pos_ + phantom_ - static_cast<size_t>(bits_ / 8); }
    bool Overran() const { return (pos_ + phantom_) * 8 - static_cast<size_t>(bits_) > size_ * 8; }

private:
    void Refill() {
        if (pos_ + 8 <= size_) {
            uint64_t word = 0;
            for (int i = 0; i < 8; ++i) word = word << 8 | data_[pos_ + i];
            cache_ |= word >> bits_;
            const int bytes = (63 - bits_) >> 3;
            pos_ += static_cast<size_t>(bytes);
            bits_ += bytes * 8;
            return;
        }
        while (bits_ <= 56) {
            if (pos_ < size_) {
                cache_ |= uint64_t{data_[pos_++]} << (56 - bits_);
            } else {
                ++phantom_;
            }
            bits_ += 8;
        }
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    size_t phantom_ = 0;
    // The next bits, first at the top; below the valid ones lie only the stream's own following bits or zeros.
    uint64_t cache_ = 0;
    int bits_ = 0;
};

}  // namespace vesk
