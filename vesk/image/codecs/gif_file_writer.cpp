#include "gif_file_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <vector>

namespace vesk {
namespace {

constexpr int MostCodeBits = 12;
constexpr int CodeLimit = (1 << MostCodeBits) - 1;
constexpr size_t MostColours = 256;
constexpr size_t BlockBytes = 255;

/// Packs codes least significant bit first into sub-blocks of at most 255 bytes.
class CodeOutput {
public:
    explicit CodeOutput(std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    void Put(int code, int bits) {
        pending_ |= static_cast<uint32_t>(code) << pendingBits_;
        pendingBits_ += bits;
        while (pendingBits_ >= 8) {
            PutByte(static_cast<uint8_t>(pending_));
            pending_ >>= 8;
            pendingBits_ -= 8;
        }
    }

    /// The last bits, and the empty block that ends the data.
    void Finish() {
        if (pendingBits_ > 0) PutByte(static_cast<uint8_t>(pending_));
        if (blockFill_ > 0) bytes_[blockStart_] = static_cast<uint8_t>(blockFill_);
        bytes_.push_back(0);
    }

private:
    void PutByte(uint8_t value) {
        if (blockFill_ == 0) {
            blockStart_ = bytes_.size();
            bytes_.push_back(0);  // the length, set when the block is full or the data ends
        }
        bytes_.push_back(value);
        if (++blockFill_ == BlockBytes) {
            bytes_[blockStart_] = static_cast<uint8_t>(BlockBytes);
            blockFill_ = 0;
        }
    }

    std::vector<uint8_t>& bytes_;
    uint32_t pending_ = 0;
    int pendingBits_ = 0;
    size_t blockStart_ = 0;
    size_t blockFill_ = 0;
};

/// The strings met so far, each a known string's code and one more index: an open-addressed table small enough to be
/// emptied at every clear code.
class StringTable {
public:
    static constexpr int Missing = -1;

    void Clear() { keys_.fill(Empty); }
    int Find(uint32_t key) const {
        for (size_t slot = Slot(key);; slot = (slot + 1) & Mask) {
            if (keys_[slot] == Empty) return Missing;
            if (keys_[slot] == key) return codes_[slot];
        }
    }
    void Add(uint32_t key, int code) {
        size_t slot = Slot(key);
        while (keys_[slot] != Empty) slot = (slot + 1) & Mask;
        keys_[slot] = key;
        codes_[slot] = static_cast<uint16_t>(code);
    }

private:
    static constexpr size_t Size = 8192;  // twice the codes, so that searches stay short
    static constexpr size_t Mask = Size - 1;
    static constexpr uint32_t Empty = 0xFFFFFFFF;
    static size_t Slot(uint32_t key) { return (key * 2654435761U) >> 19 & Mask; }

    std::array<uint32_t, Size> keys_{};
    std::array<uint16_t, Size> codes_{};
};

/// The pixels as the minimum code size and the data sub-blocks of a GIF image.
void CompressPixels(const RasterImage& indices, int rootBits, std::vector<uint8_t>& bytes) {
    const int clear = 1 << rootBits;
    const int end = clear + 1;
    bytes.push_back(static_cast<uint8_t>(rootBits));
    CodeOutput output(bytes);
    auto table = std::make_unique<StringTable>();
    table->Clear();
    int bits = rootBits + 1;
    int next = end + 1;
    output.Put(clear, bits);
    int prefix = -1;
    for (int y = 0; y < indices.Height(); ++y) {
        const uint8_t* row = indices.Row(y);
        for (int x = 0; x < indices.Width(); ++x) {
            const int index = row[x];
            if (prefix < 0) {
                prefix = index;
                continue;
            }
            const uint32_t key = static_cast<uint32_t>(prefix) << 8 | static_cast<uint32_t>(index);
            if (const int known = table->Find(key); known != StringTable::Missing) {
                prefix = known;
                continue;
            }
            output.Put(prefix, bits);
            // A reader widens its codes once the table reaches the next power of two, one entry behind the writer.
            if (next >= 1 << bits && bits < MostCodeBits) ++bits;
            if (next >= CodeLimit) {
                output.Put(clear, bits);
                table->Clear();
                bits = rootBits + 1;
                next = end + 1;
            } else {
                table->Add(key, next++);
            }
            prefix = index;
        }
    }
    if (prefix >= 0) {
        output.Put(prefix, bits);
        if (next >= 1 << bits && bits < MostCodeBits) ++bits;
    }
    output.Put(end, bits);
    output.Finish();
}

void PutWord(std::vector<uint8_t>& bytes, int value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

bool WriteGifFile(const IndexedImage& image, ByteSink& sink) {
    const RasterImage& indices = image.indices;
    if (!indices.IsValid() || image.palette.empty() || image.palette.size() > MostColours || indices.Width() > 0xFFFF ||
        indices.Height() > 0xFFFF) {
        return false;
    }
    // The table holds a power of two of at least two entries; LZW codes start at two bits however few the colours.
    const int tableBits = std::max(1, static_cast<int>(std::bit_width(image.palette.size() - 1)));
    const int rootBits = std::max(2, tableBits);
    std::vector<uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a'};
    PutWord(bytes, indices.Width());
    PutWord(bytes, indices.Height());
    // A global table; eight bits of colour resolution; the table's size.
    bytes.push_back(static_cast<uint8_t>(0x80 | 7 << 4 | (tableBits - 1)));
    bytes.push_back(0);  // background colour
    bytes.push_back(0);  // no aspect ratio
    for (size_t entry = 0; entry < size_t{1} << tableBits; ++entry) {
        const Color colour = entry < image.palette.size() ? image.palette[entry] : Color{};
        bytes.insert(bytes.end(), {colour.red, colour.green, colour.blue});
    }
    bytes.push_back(0x2C);
    PutWord(bytes, 0);
    PutWord(bytes, 0);
    PutWord(bytes, indices.Width());
    PutWord(bytes, indices.Height());
    bytes.push_back(0);  // no local table, not interlaced
    CompressPixels(indices, rootBits, bytes);
    bytes.push_back(0x3B);
    return sink.Write(bytes);
}

}  // namespace vesk
