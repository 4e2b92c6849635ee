/*
 * Turns one Layer III frame into interleaved integer samples. Decode reads the side information,
 * joins the frame's main data to the bit reservoir, then for each granule reads scale factors and
 * Huffman values per channel, requantises them to spectral lines, undoes joint stereo and hands
 * the lines to the transform and the synthesis filter bank. The reservoir, the overlap and the
 * filter history carry over between calls, so frames must come in stream order, with Reset at a
 * jump. The lookup tables are built once and shared. When a granule cannot be read, the frame
 * plays as zeros and the sound state is cleared.
 */
#include "mp3_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <tuple>

#include "mp3_synthesis.h"
#include "mp3_tables.h"

namespace vesk {
namespace {

using namespace mp3;

/// Lines below this are transformed as long blocks in a mixed granule.
constexpr int MixedLongLines = 36;
/// The largest main data a frame can carry, and the reach of the reservoir back into earlier frames.
constexpr size_t MostMainData = 1439;
constexpr size_t MostReservoir = 4096;
/// Zero bytes after the main data, so that bit reads may look ahead without checks.
constexpr size_t ReadAhead = 8;

// Indexed by the header's rate index. Parse turns away index 3, so a parsed header stays inside
// the array; the lower versions halve or quarter these rates in SampleRate.
constexpr std::array<int, 3> Mpeg1Rates = {44'100, 48'000, 32'000};

/// Bits of the main data, most significant first. Reading past the end gives zeros.
class MainBits {
public:
    // Borrows the bytes, which must stay in place while bits are read. At least ReadAhead readable
    // bytes must follow `size`, because Peek loads eight bytes even when the position stands at
    // the very end.
    MainBits(const uint8_t* data, size_t size) : data_(data), sizeBits_(size * 8) {}

    size_t Position() const { return position_; }
    // Clamped to the end, as in Skip, so the position never passes `sizeBits_` and Peek never
    // starts beyond the padding.
    void SetPosition(size_t position) { position_ = std::min(position, sizeBits_); }

    /// The next 32 bits, at the top.
    uint32_t Peek() const {
        // Eight bytes are loaded from the byte that holds the position, and the swap puts the
        // first of them on top on a little-endian machine. Shifting out at most 7 used bits leaves
        // at least 57 good ones, enough for the 32 returned. Position 13, for example, loads from
        // byte 1 and shifts by 5.
        uint64_t word = 0;
        std::memcpy(&word, data_ + (position_ >> 3), sizeof(word));
        return static_cast<uint32_t>((__builtin_bswap64(word) << (position_ & 7)) >> 32);
    }
    void Skip(int count) { position_ = std::min(position_ + static_cast<size_t>(count), sizeBits_); }
    uint32_t Read(int count) {
        // A width of 0 is normal, as for scale factors that are not stored; without this exit the
        // shift below would be by 32, which is undefined for a 32-bit value.
        if (count == 0) return 0;
        const uint32_t value = Peek() >> (32 - count);
        Skip(count);
        return value;
    }

private:
    const uint8_t* data_;
    size_t sizeBits_;
    size_t position_ = 0;
};

/// Bits of the side information, which never runs short of its known size.
class SideBits {
public:
    explicit SideBits(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint32_t Read(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++position_) {
            const size_t byte = position_ >> 3;
            const uint32_t bit = byte < bytes_.size() ? (bytes_[byte] >> (7 - (position_ & 7))) & 1 : 0;
            value = value << 1 | bit;
        }
        return value;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

/// A code table as lookups: the first bits of the next code pick an entry, which is a value or a further table.
class HuffmanLookup {
public:
    // An empty lookup must not be decoded from, as it has no entry to index. Pair tables of size 0
    // stay like this, and ReadSpectrum tests the size before it uses one.
    HuffmanLookup() = default;
    /// The values of a pair table of `size` are x * 16 + y; of another table, the index of the code.
    explicit HuffmanLookup(std::span<const HuffmanCode> codes, int size = 0) {
        int longest = 0;
        for (const HuffmanCode& code : codes) longest = std::max<int>(longest, code.length);
        rootBits_ = std::min(longest, RootBits);
        // Every slot starts as value 0 with length 1. Bits that match no code thus still move the
        // reader on by one bit and end the lookup, rather than stall it.
        entries_.assign(size_t{1} << rootBits_, Entry{0, 1, 0});
        for (size_t index = 0; index < codes.size(); ++index) {
            // Gives x and y four bits each whatever the width of the table. In a pair table of
            // size 3, index 5 becomes 5 / 3 * 16 + 5 % 3 = 18, which is x = 1 and y = 2.
            const size_t value =
                size == 0 ? index : index / static_cast<size_t>(size) * 16 + index % static_cast<size_t>(size);
            Add(codes[index], static_cast<uint16_t>(value));
        }
    }

    bool IsEmpty() const { return entries_.empty(); }

    /// The index of the next code in its table.
    int Decode(MainBits& bits) const {
        // One peek serves the whole walk: `used` counts the bits already spent on indexing, and
        // each further table takes its index from the bits after them. Only the length stored in
        // the final entry is skipped, since the index may have taken in bits of the next code.
        const uint32_t peek = bits.Peek();
        const Entry* entry = &entries_[peek >> (32 - rootBits_)];
        int used = rootBits_;
        while (entry->subtableBits != 0) {
            const uint32_t next = (peek << used) >> (32 - entry->subtableBits);
            used += entry->subtableBits;
            entry = &entries_[entry->value + next];
        }
        bits.Skip(entry->length);
        return entry->value;
    }

private:
    static constexpr int RootBits = 8;

    struct Entry {
        uint16_t value;
        /// Of the whole code, for a value.
        uint8_t length;
        /// Not 0 for a further table, which begins at `value`.
        uint8_t subtableBits;
    };

    // Walks down from the root, making further tables where the code is longer than the current
    // one can index. Short codes are repeated over the slots they prefix: code 01 of length 2 in
    // an 8-bit root gives first = 1 << 6 = 64 and fills slots 64 to 127, so whatever six bits
    // follow, the lookup lands on it.
    void Add(const HuffmanCode& code, uint16_t value) {
        size_t table = 0;
        int tableBits = rootBits_;
        int used = 0;
        for (;;) {
            const int left = code.length - used;
            if (left <= tableBits) {
                // Every entry whose first bits are the rest of the code.
                const size_t first = (code.code & ((1u << left) - 1)) << (tableBits - left);
                for (size_t i = 0; i < size_t{1} << (tableBits - left); ++i) {
                    entries_[table + first + i] = Entry{value, code.length, 0};
                }
                return;
            }
            const size_t index = table + ((code.code >> (left - tableBits)) & ((1u << tableBits) - 1));
            used += tableBits;
            // The first code to reach a prefix sets the size of its table. A longer one that comes
            // later finds the table in place and nests another below it.
            if (entries_[index].subtableBits == 0) {
                // Sized for the longest code that shares this prefix, at most 8 bits at a time.
                const int subtableBits = std::min(code.length - used, RootBits);
                // The entry must be written before the resize, because the old size is where the
                // new table begins. Tables are kept as indices and not pointers, since the resize
                // may move the entries; an index has to fit in 16 bits.
                entries_[index] = Entry{static_cast<uint16_t>(entries_.size()), 0, static_cast<uint8_t>(subtableBits)};
                entries_.resize(entries_.size() + (size_t{1} << subtableBits), Entry{0, 1, 0});
            }
            table = entries_[index].value;
            tableBits = entries_[index].subtableBits;
        }
    }

    int rootBits_ = 0;
    std::vector<Entry> entries_;
};

/// Tables of the Huffman codes and the requantisation that every decoder shares, made once.
struct DecodingTables {
    std::array<HuffmanLookup, 32> pairs;
    std::array<HuffmanLookup, 2> quads;
    /// |x|^(4/3) for x up to 8,191 + 15.
    std::array<float, 8207> powerFourThirds{};
    /// 2^(q/4) for q from -512 to 63.
    std::array<float, 576> quarterPowers{};

    // The index is offset by 512, so 0 quarter steps gives a gain of 1, 4 gives 2 and -4 gives one
    // half. Values outside the table take its nearest end.
    float Gain(int quarterSteps) const {
        return quarterPowers[static_cast<size_t>(std::clamp(quarterSteps, -512, 63) + 512)];
    }

    DecodingTables() {
        for (size_t t = 0; t < PairTables.size(); ++t) {
            if (PairTables[t].size != 0) pairs[t] = HuffmanLookup(PairTables[t].codes, PairTables[t].size);
        }
        quads[0] = HuffmanLookup(QuadTables[0]);
        quads[1] = HuffmanLookup(QuadTables[1]);
        for (size_t x = 0; x < powerFourThirds.size(); ++x) {
            powerFourThirds[x] = static_cast<float>(std::pow(static_cast<double>(x), 4.0 / 3.0));
        }
        for (int q = -512; q < 64; ++q)
            quarterPowers[static_cast<size_t>(q + 512)] = static_cast<float>(std::exp2(q / 4.0));
    }
};

// A function-local static, so the first caller builds the tables and others arriving at the same
// time wait for it. They are not changed afterwards.
const DecodingTables& Tables() {
    static const DecodingTables tables;
    return tables;
}

// What the side information says of one granule in one channel. `part23Length` counts the bits of
// scale factors and Huffman values together, and thereby fixes where the next channel's data
// begins.
struct GranuleChannel {
    int part23Length = 0;
    int bigValues = 0;
    int globalGain = 0;
    int scalefacCompress = 0;
    bool windowSwitching = false;
    int blockType = LongBlock;
    bool mixed = false;
    std::array<int, 3> tableSelect{};
    std::array<int, 3> subblockGain{};
    int region0Count = 0;
    int region1Count = 0;
    bool preflag = false;
    bool scalefacScale = false;
    int count1Table = 0;
};

// Granules are indexed first by granule, then by channel; `scfsi` by channel, then by band group.
// `mainDataBegin` counts bytes back into the reservoir, not bits.
struct SideInfo {
    int mainDataBegin = 0;
    std::array<std::array<bool, 4>, 2> scfsi{};
    std::array<std::array<GranuleChannel, 2>, 2> granules{};
};

/// Scale factors of one granule and channel: long bands, then short bands by window.
struct ScaleFactors {
    std::array<int, 22> longBands{};
    std::array<std::array<int, 3>, 13> shortBands{};
    /// At the low rates, the value that marks an intensity position as not used, per long or short band.
    std::array<int, 22> longLimit{};
    std::array<int, 13> shortLimit{};
};

// Fields must be read in exactly this order and width, as nothing marks their borders. The widths
// add up to SideInfoBytes: for two channels at the full rates, 9 + 3 + 2 * 4 + 4 * 59 = 256 bits,
// or 32 bytes; at the low rates 8 + 2 + 2 * 63 = 136 bits, or 17 bytes.
SideInfo ReadSideInfo(const Mp3Header& header, std::span<const uint8_t> bytes) {
    SideBits bits(bytes);
    SideInfo info;
    const int channels = header.Channels();
    const bool lowRate = header.IsLowRate();
    info.mainDataBegin = static_cast<int>(bits.Read(lowRate ? 8 : 9));
    bits.Read(lowRate ? channels : (channels == 1 ? 5 : 3));
    if (!lowRate) {
        for (int ch = 0; ch < channels; ++ch) {
            for (bool& share : info.scfsi[ch]) share = bits.Read(1) != 0;
        }
    }
    for (int gr = 0; gr < header.Granules(); ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            GranuleChannel& g = info.granules[gr][ch];
            g.part23Length = static_cast<int>(bits.Read(12));
            // The field counts pairs and can hold up to 511; the limit keeps ReadSpectrum from
            // writing past the last line.
            g.bigValues = std::min(static_cast<int>(bits.Read(9)), Lines / 2);
            g.globalGain = static_cast<int>(bits.Read(8));
            g.scalefacCompress = static_cast<int>(bits.Read(lowRate ? 9 : 4));
            g.windowSwitching = bits.Read(1) != 0;
            // Both branches take 22 bits, so the fields after them stand at the same place. The
            // third table is not stored for a switched granule and stays 0, which does no harm
            // because ReadSpectrum leaves its region 2 empty.
            if (g.windowSwitching) {
                g.blockType = static_cast<int>(bits.Read(2));
                g.mixed = bits.Read(1) != 0;
                g.tableSelect[0] = static_cast<int>(bits.Read(5));
                g.tableSelect[1] = static_cast<int>(bits.Read(5));
                for (int& gain : g.subblockGain) gain = static_cast<int>(bits.Read(3));
                // A switched granule of long blocks is not allowed; it is read as the start of short ones.
                if (g.blockType == LongBlock) g.blockType = StartBlock;
                g.region0Count = g.blockType == ShortBlocks && !g.mixed ? 8 : 7;
                g.region1Count = 36;
            } else {
                for (int& table : g.tableSelect) table = static_cast<int>(bits.Read(5));
                g.region0Count = static_cast<int>(bits.Read(4));
                g.region1Count = static_cast<int>(bits.Read(3));
            }
            // At the low rates this flag is not stored; ReadLowRateScaleFactors derives it from
            // `scalefacCompress`.
            if (!lowRate) g.preflag = bits.Read(1) != 0;
            g.scalefacScale = bits.Read(1) != 0;
            g.count1Table = static_cast<int>(bits.Read(1));
        }
    }
    return info;
}

// Two widths cover the whole set: `slen1` for the lower bands and `slen2` for the upper. A mixed
// granule stores eight long bands and then short bands from 3 on. The highest band has no stored
// factor, so it is set to 0 explicitly; `sf` outlives the frame and could hold an old value.
void ReadMpeg1ScaleFactors(MainBits& bits, const GranuleChannel& g, const std::array<bool, 4>& scfsi, int gr,
                           ScaleFactors& sf) {
    const int slen1 = LongSlen[static_cast<size_t>(g.scalefacCompress)];
    const int slen2 = ShortSlen[static_cast<size_t>(g.scalefacCompress)];
    if (g.blockType == ShortBlocks) {
        int sfb = 0;
        if (g.mixed) {
            for (; sfb < 8; ++sfb) sf.longBands[static_cast<size_t>(sfb)] = static_cast<int>(bits.Read(slen1));
            sfb = 3;
        }
        for (; sfb < 12; ++sfb) {
            for (int& value : sf.shortBands[static_cast<size_t>(sfb)])
                value = static_cast<int>(bits.Read(sfb < 6 ? slen1 : slen2));
        }
        sf.shortBands[12] = {};
        return;
    }
    // The four groups that the `scfsi` flags share or resend: bands 0 to 5, 6 to 10, 11 to 15 and
    // 16 to 20.
    static constexpr std::array<int, 5> Groups = {0, 6, 11, 16, 21};
    for (size_t group = 0; group < 4; ++group) {
        // In the second granule a shared group keeps the first granule's values, already in place.
        if (gr == 1 && scfsi[group]) continue;
        for (int sfb = Groups[group]; sfb < Groups[group + 1]; ++sfb) {
            sf.longBands[static_cast<size_t>(sfb)] = static_cast<int>(bits.Read(group < 2 ? slen1 : slen2));
        }
    }
    sf.longBands[21] = 0;
}

// One number, `scalefacCompress`, yields both the four bit widths and the row of band counts. For
// the right channel under intensity stereo its lowest bit is something else, the step that Stereo
// uses, so it is shifted out first. Without intensity, 333 is below 400 and gives 333 >> 4 = 20,
// so widths 20 / 5 = 4 and 20 % 5 = 0, then 13 >> 2 = 3 and 13 & 3 = 1.
void ReadLowRateScaleFactors(MainBits& bits, GranuleChannel& g, bool intensityChannel, ScaleFactors& sf) {
    std::array<int, 4> slen{};
    int layout = 0;
    int compress = g.scalefacCompress;
    if (intensityChannel) {
        compress >>= 1;
        if (compress < 180) {
            slen = {compress / 36, compress % 36 / 6, compress % 36 % 6, 0};
            layout = 3;
        } else if (compress < 244) {
            compress -= 180;
            slen = {(compress & 63) >> 4, (compress & 15) >> 2, compress & 3, 0};
            layout = 4;
        } else {
            compress -= 244;
            slen = {compress / 3, compress % 3, 0, 0};
            layout = 5;
        }
    } else if (compress < 400) {
        slen = {(compress >> 4) / 5, (compress >> 4) % 5, (compress & 15) >> 2, compress & 3};
    } else if (compress < 500) {
        compress -= 400;
        slen = {(compress >> 2) / 5, (compress >> 2) % 5, compress & 3, 0};
        layout = 1;
    } else {
        compress -= 500;
        slen = {compress / 3, compress % 3, 0, 0};
        layout = 2;
        // Written to the caller's granule, where Requantise finds it. This is why `g` is not const
        // here, and why Decode works on a copy of the side information's granules.
        g.preflag = true;
    }
    const int row = g.blockType != ShortBlocks ? 0 : g.mixed ? 2 : 1;
    const std::array<uint8_t, 4>& counts = LsfBandsPerPart[static_cast<size_t>(layout)][static_cast<size_t>(row)];

    // The values in the order they are stored: long bands, then short bands window by window.
    std::array<int, 40> values{};
    std::array<int, 40> limits{};
    size_t count = 0;
    for (size_t part = 0; part < 4; ++part) {
        for (int i = 0; i < counts[part] && count < values.size(); ++i, ++count) {
            values[count] = static_cast<int>(bits.Read(slen[part]));
            // The highest value the width can hold: 3 bits give a limit of 7. Stereo compares the
            // position with it and leaves the band out of intensity coding when they are equal.
            limits[count] = (1 << slen[part]) - 1;
        }
    }
    // Hands the flat list out to bands. The long form uses 21 values, the short 12 * 3 = 36 and
    // the mixed 6 + 9 * 3 = 33, so `at` stays within the 40 held.
    size_t at = 0;
    if (g.blockType == ShortBlocks) {
        int sfb = 0;
        if (g.mixed) {
            for (; sfb < 6; ++sfb, ++at) {
                sf.longBands[static_cast<size_t>(sfb)] = values[at];
                sf.longLimit[static_cast<size_t>(sfb)] = limits[at];
            }
            sfb = 3;
        }
        for (; sfb < 12; ++sfb) {
            for (int& value : sf.shortBands[static_cast<size_t>(sfb)]) value = values[at++];
            // `at` has already moved past the band's three windows, so the limit comes from the
            // value just read. One limit serves the three windows.
            sf.shortLimit[static_cast<size_t>(sfb)] = limits[at - 1];
        }
        sf.shortBands[12] = {};
        sf.shortLimit[12] = sf.shortLimit[11];
    } else {
        for (size_t sfb = 0; sfb < 21; ++sfb, ++at) {
            sf.longBands[sfb] = values[at];
            sf.longLimit[sfb] = limits[at];
        }
        sf.longBands[21] = 0;
        sf.longLimit[21] = sf.longLimit[20];
    }
}

/// Huffman values into `values`; answers the count of lines that may be other than zero. `fits` is cleared when the
/// big values run past the granule's bits.
int ReadSpectrum(MainBits& bits, const GranuleChannel& g, const BandEdges& bands, size_t end,
                 std::array<int, Lines>& values, bool& fits) {
    const DecodingTables& tables = Tables();
    int region1 = 0;
    int region2 = 0;
    if (g.windowSwitching) {
        // Region 0 spans eight bands and one more: for short blocks, band-window pieces of three bands.
        region1 = g.blockType == ShortBlocks && !g.mixed ? 3 * bands.shortEdges[3] : bands.longEdges[8];
        region2 = Lines;
    } else {
        // The stored counts are one less than the number of bands in a region, hence + 1 for the
        // first region and + 2 for both together. They can add up to 15 + 7 + 2 = 24, beyond the
        // table, so the index is held at 22.
        region1 = bands.longEdges[static_cast<size_t>(std::min(g.region0Count + 1, 22))];
        region2 = bands.longEdges[static_cast<size_t>(std::min(g.region0Count + g.region1Count + 2, 22))];
    }
    const int bigEnd = g.bigValues * 2;
    int i = 0;
    for (; i < bigEnd; i += 2) {
        const int region = i < region1 ? 0 : i < region2 ? 1 : 2;
        const int tableIndex = g.tableSelect[static_cast<size_t>(region)];
        const PairTable& table = PairTables[static_cast<size_t>(tableIndex)];
        // An empty table stands for a pair of zeros and costs no bits, so the reader must not move
        // here.
        if (table.size == 0) {
            values[static_cast<size_t>(i)] = values[static_cast<size_t>(i) + 1] = 0;
            continue;
        }
        const int pair = tables.pairs[static_cast<size_t>(tableIndex)].Decode(bits);
        int x = pair >> 4;
        int y = pair & 15;
        // A value of 15 is an escape: the next `linbits` bits are added to it. The order of reads
        // matters, as the extra bits and sign of x come before those of y, and a zero has no sign
        // bit.
        if (table.linbits != 0 && x == 15) x += static_cast<int>(bits.Read(table.linbits));
        if (x != 0 && bits.Read(1) != 0) x = -x;
        if (table.linbits != 0 && y == 15) y += static_cast<int>(bits.Read(table.linbits));
        if (y != 0 && bits.Read(1) != 0) y = -y;
        values[static_cast<size_t>(i)] = x;
        values[static_cast<size_t>(i) + 1] = y;
    }
    // Judged before the quadruples are read, since those may run over the end in stuffing and are
    // then simply dropped.
    fits = bits.Position() <= end;
    const HuffmanLookup& quads = tables.quads[static_cast<size_t>(g.count1Table)];
    while (i + 4 <= Lines && bits.Position() < end) {
        const int quad = quads.Decode(bits);
        // The code's index is itself the four magnitudes, first line in the highest bit. Index 5
        // gives 0, 1, 0, 1, after which sign bits are read for the second and fourth lines alone.
        std::array<int, 4> four = {quad >> 3 & 1, quad >> 2 & 1, quad >> 1 & 1, quad & 1};
        for (int& value : four) {
            if (value != 0 && bits.Read(1) != 0) value = -value;
        }
        // A quadruple that runs past the granule's bits was not meant: it is stuffing.
        if (bits.Position() > end) break;
        std::copy(four.begin(), four.end(), values.begin() + i);
        i += 4;
    }
    // The array still holds the previous granule's values, so the tail has to be cleared.
    std::fill(values.begin() + i, values.end(), 0);
    return i;
}

void Requantise(const GranuleChannel& g, const ScaleFactors& sf, const BandEdges& bands,
                const std::array<int, Lines>& values, int nonZero, float* xr) {
    const DecodingTables& tables = Tables();
    // Counted in quarter powers of two: a scale factor step divides the gain by the square root of
    // 2, or by 2 when `scalefacScale` is set. The global gain is neutral at 210, so 214 doubles
    // the lines.
    const int shift = g.scalefacScale ? 4 : 2;
    const int base = g.globalGain - 210;
    auto line = [&](int i, float gain) {
        // Huffman values never exceed 15 plus 13 more bits, the end of the table.
        const int value = values[static_cast<size_t>(i)];
        // The lookup is by magnitude, and the sign is put back afterwards. The largest index is 15
        // + 8,191 = 8,206, the last entry of the table.
        const float magnitude = tables.powerFourThirds[static_cast<size_t>(std::abs(value))] * gain;
        xr[i] = std::copysign(magnitude, static_cast<float>(value));
    };
    std::fill(xr, xr + Lines, 0.0F);
    int i = 0;
    int longBands = 22;
    // With pure short blocks -1 keeps the long loop from running. With mixed ones the count starts
    // at 0 and the loop below raises it to the bands that begin under MixedLongLines.
    if (g.blockType == ShortBlocks) longBands = g.mixed ? 0 : -1;
    if (g.blockType == ShortBlocks && g.mixed) {
        while (bands.longEdges[static_cast<size_t>(longBands)] < MixedLongLines) ++longBands;
    }
    for (int sfb = 0; sfb < longBands && i < nonZero; ++sfb) {
        const int scale = sf.longBands[static_cast<size_t>(sfb)] + (g.preflag ? Pretab[static_cast<size_t>(sfb)] : 0);
        const float gain = tables.Gain(base - shift * scale);
        for (const int end = std::min<int>(bands.longEdges[static_cast<size_t>(sfb) + 1], nonZero); i < end; ++i)
            line(i, gain);
    }
    if (g.blockType != ShortBlocks) return;
    // `i` carries on from the long bands and passes through the three windows of a band one after
    // another, which is the order of the Huffman values. Each step of `subblockGain` takes off 8
    // quarter steps, a factor of 4 for that window.
    for (int sfb = g.mixed ? 3 : 0; sfb < 13 && i < nonZero; ++sfb) {
        const int width = bands.shortEdges[static_cast<size_t>(sfb) + 1] - bands.shortEdges[static_cast<size_t>(sfb)];
        for (size_t w = 0; w < 3; ++w) {
            const int scale = sf.shortBands[static_cast<size_t>(sfb)][w];
            const float gain = tables.Gain(base - 8 * g.subblockGain[w] - shift * scale);
            for (const int end = std::min(i + width, nonZero); i < end; ++i) line(i, gain);
            if (i >= nonZero) break;
        }
    }
}

}  // namespace

// Checks the eleven sync bits and unpacks the fields. The bytes FF FB 90 00 give version 3
// (Mpeg1), layer code 1, no check word since the bit is set, bit rate index 9 and rate index 0.
// What is returned has indices within the rate tables, which the methods below rely on without
// checking.
std::optional<Mp3Header> Mp3Header::Parse(std::span<const uint8_t> b) {
    if (b.size() < Size || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return std::nullopt;
    Mp3Header header;
    header.version = static_cast<MpegVersion>(b[1] >> 3 & 3);
    const int layer = b[1] >> 1 & 3;
    header.hasCrc = (b[1] & 1) == 0;
    header.bitRateIndex = b[2] >> 4;
    header.rateIndex = b[2] >> 2 & 3;
    header.padding = (b[2] & 2) != 0;
    header.mode = static_cast<MpegChannelMode>(b[3] >> 6);
    header.modeExtension = b[3] >> 4 & 3;
    // Layer III is coded as 1; free format (0) and 15 are no rates.
    if (header.version == MpegVersion::Reserved || layer != 1 || header.bitRateIndex == 0 ||
        header.bitRateIndex == 15 || header.rateIndex == 3) {
        return std::nullopt;
    }
    return header;
}

int Mp3Header::BitRate() const {
    return BitRates[IsLowRate() ? 1 : 0][static_cast<size_t>(bitRateIndex)] * 1000;
}

int Mp3Header::SampleRate() const {
    // 44,100 becomes 22,050 for Mpeg2 and 11,025 for the remaining version.
    const int shift = version == MpegVersion::Mpeg1 ? 0 : version == MpegVersion::Mpeg2 ? 1 : 2;
    return Mpeg1Rates[static_cast<size_t>(rateIndex)] >> shift;
}

int Mp3Header::FrameBytes() const {
    // The factor is samples per frame over 8: 1,152 / 8 = 144, or 576 / 8 = 72. The division
    // rounds down and padding makes up the rest: 128,000 bit/s at 44,100 Hz gives 417 bytes, or
    // 418 when padded.
    return (IsLowRate() ? 72 : 144) * BitRate() / SampleRate() + (padding ? 1 : 0);
}

int Mp3Header::SideInfoBytes() const {
    if (IsLowRate()) return Channels() == 1 ? 9 : 17;
    return Channels() == 1 ? 17 : 32;
}

// Working buffers along with the state that must last between granules. `scaleFactors` is indexed
// by granule and then channel, so that the second granule can take over factors from the first.
// `nonZero` holds, per channel, the count of leading lines that may differ from zero.
struct Mp3DecoderState {
    std::array<std::array<float, Lines>, 2> xr{};
    std::array<std::array<int, Lines>, 2> values{};
    std::array<std::array<ScaleFactors, 2>, 2> scaleFactors{};
    std::array<int, 2> nonZero{};
    /// The second half of each subband's last transform.
    std::array<std::array<float, Lines>, 2> overlap{};
    /// Per channel the last 16 vectors of the filter bank, newest at `vectorStart`.
    std::array<SynthesisVectors, 2> vectors{};
    std::array<int, 2> vectorStart{};
    /// Subband samples of one granule, slot by slot.
    SubbandSlots slots{};
};

// Both sets of tables are made here, so the first Decode does not bear the cost. The reserve
// covers the fullest reservoir plus its padding.
Mp3FrameDecoder::Mp3FrameDecoder(int channels) : channels_(channels), state_(std::make_unique<Mp3DecoderState>()) {
    Tables();
    PrepareSynthesisTables();
    reservoir_.reserve(MostReservoir + ReadAhead);
}

Mp3FrameDecoder::~Mp3FrameDecoder() = default;

// With the reservoir gone, a next frame that reaches back into earlier data answers
// ReservoirShort, until enough main data has been gathered again.
void Mp3FrameDecoder::Reset() {
    reservoir_.clear();
    ForgetSound();
}

void Mp3FrameDecoder::ForgetSound() {
    *state_ = Mp3DecoderState();
}

namespace {

// Needs both channels requantised and not yet transformed. Intensity goes first and marks the
// lines it has made; mid/side then handles the unmarked ones.
void Stereo(const Mp3Header& header, const std::array<GranuleChannel, 2>& g, const ScaleFactors& rightFactors,
            const BandEdges& bands, std::array<std::array<float, Lines>, 2>& xr, std::array<int, 2>& nonZero) {
    const bool midSide = (header.modeExtension & 2) != 0;
    const bool intensity = (header.modeExtension & 1) != 0;
    float* left = xr[0].data();
    float* right = xr[1].data();
    // Lines at or above this are coded by intensity, except in bands whose position says not to.
    std::array<bool, Lines> byIntensity{};
    if (intensity) {
        const GranuleChannel& r = g[1];
        auto applyRatio = [&](int from, int to, int position, int limit) {
            // A band left alone here is not marked, so it still goes through mid/side below when
            // that is on.
            if (position == limit) return;
            float kl = 1;
            float kr = 1;
            if (header.IsLowRate()) {
                const double step = (r.scalefacCompress & 1) != 0 ? std::sqrt(0.5) : std::pow(0.5, 0.25);
                // Odd positions lower the left channel and even ones the right, while the other
                // keeps its full level. With the step of sqrt(0.5), position 3 gives the left
                // step^2 = 0.5, and position 2 gives the right 0.71. Position 0 leaves both at 1.
                if (position % 2 == 1) {
                    kl = static_cast<float>(std::pow(step, (position + 1) / 2));
                } else {
                    kr = static_cast<float>(std::pow(step, position / 2));
                }
            } else {
                // Position 0 puts the sound wholly in the right channel, and position 3 has ratio
                // 1 and so halves it between the two. At 6 the tangent has its pole, so the limit,
                // everything in the left, is set directly.
                const double ratio = std::tan(position * std::numbers::pi / 12);
                kl = static_cast<float>(ratio / (1 + ratio));
                kr = static_cast<float>(1 / (1 + ratio));
                if (position == 6) {
                    kl = 1;
                    kr = 0;
                }
            }
            for (int i = from; i < to; ++i) {
                const float value = left[i];
                left[i] = value * kl;
                right[i] = value * kr;
                byIntensity[static_cast<size_t>(i)] = true;
            }
        };
        const int mpeg1Limit = 7;
        if (r.blockType != ShortBlocks) {
            int last = nonZero[1];
            while (last > 0 && right[last - 1] == 0) --last;
            // From the first band above the right channel's last value; the last band takes the position before it.
            size_t sfb = 0;
            while (sfb < 22 && bands.longEdges[sfb] < last) ++sfb;
            for (; sfb < 22; ++sfb) {
                // Band 21 has no position of its own and borrows that of band 20.
                const size_t factorBand = std::min<size_t>(sfb, 20);
                const int limit = header.IsLowRate() ? rightFactors.longLimit[factorBand] : mpeg1Limit;
                applyRatio(bands.longEdges[sfb], bands.longEdges[sfb + 1], rightFactors.longBands[factorBand], limit);
            }
        } else {
            // Short blocks, before reordering: band by band, window by window.
            for (int w = 0; w < 3; ++w) {
                int lastBand = -1;
                for (int sfb = 0; sfb < 13; ++sfb) {
                    const int start = 3 * bands.shortEdges[static_cast<size_t>(sfb)];
                    const int width =
                        bands.shortEdges[static_cast<size_t>(sfb) + 1] - bands.shortEdges[static_cast<size_t>(sfb)];
                    const int from = start + w * width;
                    for (int i = from; i < from + width; ++i) {
                        if (right[i] != 0) lastBand = sfb;
                    }
                }
                for (int sfb = std::max(lastBand + 1, g[1].mixed ? 3 : 0); sfb < 13; ++sfb) {
                    const int start = 3 * bands.shortEdges[static_cast<size_t>(sfb)];
                    const int width =
                        bands.shortEdges[static_cast<size_t>(sfb) + 1] - bands.shortEdges[static_cast<size_t>(sfb)];
                    const size_t factorBand = static_cast<size_t>(std::min(sfb, 11));
                    const int position = rightFactors.shortBands[factorBand][static_cast<size_t>(w)];
                    const int limit = header.IsLowRate() ? rightFactors.shortLimit[factorBand] : mpeg1Limit;
                    applyRatio(start + w * width, start + (w + 1) * width, position, limit);
                }
            }
        }
    }
    // Intensity fills right lines that were zero, so both channels need the larger count;
    // otherwise the transform would be told of too few lines.
    const int count = std::max(nonZero[0], nonZero[1]);
    if (midSide) {
        // Scaling by 1 / sqrt(2) keeps the energy of the pair: mid 1 and side 1 become left 1.41
        // and right 0.
        const auto scale = static_cast<float>(std::numbers::sqrt2 / 2);
        for (int i = 0; i < count; ++i) {
            if (byIntensity[static_cast<size_t>(i)]) continue;
            const float mid = left[i];
            const float side = right[i];
            left[i] = (mid + side) * scale;
            right[i] = (mid - side) * scale;
        }
    }
    nonZero[0] = nonZero[1] = count;
}

const BandEdges& BandsOf(const Mp3Header& header) {
    // The band table holds three rates for each version, Mpeg1 first and then Mpeg2. Mpeg2 with
    // rate index 1 is therefore entry 4.
    const int first = header.version == MpegVersion::Mpeg1 ? 0 : header.version == MpegVersion::Mpeg2 ? 3 : 6;
    return Bands[static_cast<size_t>(first + header.rateIndex)];
}

}  // namespace

// Old bytes go from the front until the new data fits in MostReservoir. With 4,000 held and 400
// new, 304 are dropped, and a `mainDataBegin` of 100 answers 3,696 - 100 = 3,596. Dropping cannot
// cut what the frame needs: at least 4,096 - 1,439 bytes remain, and the 9-bit field reaches back
// 511 at most.
std::optional<size_t> Mp3FrameDecoder::TakeMainData(int mainDataBegin, std::span<const uint8_t> mainData) {
    // The frame's data begins this many bytes before its own, in what earlier frames left.
    const size_t held = reservoir_.size();
    const bool reservoirShort = static_cast<size_t>(mainDataBegin) > held;
    if (held + mainData.size() > MostReservoir) {
        const size_t drop = held + mainData.size() - MostReservoir;
        reservoir_.erase(reservoir_.begin(), reservoir_.begin() + static_cast<ptrdiff_t>(std::min(drop, held)));
    }
    const size_t begin = reservoir_.size() - std::min<size_t>(static_cast<size_t>(mainDataBegin), reservoir_.size());
    // Appended even when the frame itself cannot be decoded, because later frames may point into
    // these bytes. `begin` has to be taken before this, as it counts back from the end of the old
    // data.
    reservoir_.insert(reservoir_.end(), mainData.begin(), mainData.end());
    if (reservoirShort) return std::nullopt;
    return begin;
}

namespace {

/// Scale factors, Huffman values and requantisation of one granule and channel. False for data that no encoder
/// writes: more bits than the frame holds, or values that run past the granule's bits.
bool ReadGranuleChannel(Mp3DecoderState& s, const Mp3Header& header, const SideInfo& side, int gr, int ch,
                        GranuleChannel& g, MainBits& bits, size_t available) {
    const BandEdges& bands = BandsOf(header);
    // Both are counted from the frame's first main data bit, and `available` is in bytes. The test
    // comes first, so a false length is turned away before the state is touched.
    const size_t end = bits.Position() + static_cast<size_t>(g.part23Length);
    if (end > available * 8) return false;
    ScaleFactors& sf = s.scaleFactors[gr][ch];
    if (header.IsLowRate()) {
        const bool intensityChannel =
            ch == 1 && header.mode == MpegChannelMode::JointStereo && (header.modeExtension & 1) != 0;
        ReadLowRateScaleFactors(bits, g, intensityChannel, sf);
    } else {
        // Groups that the second granule shares keep the first granule's values.
        if (gr == 1) sf.longBands = s.scaleFactors[0][ch].longBands;
        ReadMpeg1ScaleFactors(bits, g, side.scfsi[ch], gr, sf);
    }
    bool fits = true;
    s.nonZero[ch] = ReadSpectrum(bits, g, bands, end, s.values[ch], fits);
    if (!fits) return false;
    // Jumps over stuffing, or back to the border after a dropped quadruple, so that the next
    // channel or granule starts at its own data.
    bits.SetPosition(end);
    Requantise(g, sf, bands, s.values[ch], s.nonZero[ch], s.xr[ch].data());
    return true;
}

}  // namespace

Mp3FrameDecoder::Result Mp3FrameDecoder::Decode(const Mp3Header& header, std::span<const uint8_t> frame, int32_t* out) {
    // Cleared up front so that the early returns below leave silence. The size follows `channels_`
    // while the side information follows the header, so the header must have the number of
    // channels given to the constructor.
    std::fill(out, out + header.SamplesPerFrame() * channels_, 0);
    const auto mainStart = static_cast<size_t>(header.MainDataStart());
    if (frame.size() < mainStart) return Result::Damaged;
    const std::span<const uint8_t> mainData = frame.subspan(mainStart);
    if (mainData.size() > MostMainData) return Result::Damaged;
    // A protected frame's check word is skipped unread: encoders are known to write it wrong over sound data that is
    // whole, and such files play.
    const SideInfo side = ReadSideInfo(header, frame.subspan(Mp3Header::Size + (header.hasCrc ? 2 : 0)));
    const std::optional<size_t> begin = TakeMainData(side.mainDataBegin, mainData);
    if (!begin) return Result::ReservoirShort;

    const size_t available = reservoir_.size() - *begin;
    // The padding must be in place before the pointer is taken, since an insert may move the
    // bytes. It must also be removed on every way out, or the next frame would count these zeros
    // as main data when it reaches back.
    reservoir_.insert(reservoir_.end(), ReadAhead, 0);
    MainBits bits(reservoir_.data() + *begin, available);
    const BandEdges& bands = BandsOf(header);
    Mp3DecoderState& s = *state_;
    for (int gr = 0; gr < header.Granules(); ++gr) {
        // A copy, because reading low-rate scale factors may set `preflag` in it.
        std::array<GranuleChannel, 2> granule = side.granules[gr];
        bool good = true;
        for (int ch = 0; ch < channels_ && good; ++ch)
            good = ReadGranuleChannel(s, header, side, gr, ch, granule[ch], bits, available);
        // The first granule may already have written its samples, so the whole output is cleared
        // again. The reservoir keeps the frame's bytes, which later frames may still use.
        if (!good) {
            reservoir_.resize(reservoir_.size() - ReadAhead);
            std::fill(out, out + header.SamplesPerFrame() * channels_, 0);
            ForgetSound();
            return Result::Damaged;
        }
        // Runs only after both channels have been read, since each output line depends on the two
        // of them.
        if (channels_ == 2 && header.mode == MpegChannelMode::JointStereo && header.modeExtension != 0) {
            Stereo(header, granule, s.scaleFactors[gr][1], bands, s.xr, s.nonZero);
        }
        for (int ch = 0; ch < channels_; ++ch) {
            TransformToSubbands({granule[ch].blockType, granule[ch].mixed}, bands, s.xr[ch].data(), s.nonZero[ch],
                                s.overlap[ch].data(), s.slots);
            // Granules follow one another in `out`, and within each the channel writes every
            // `channels_`-th sample from its own offset.
            Synthesise(s.slots, s.vectors[static_cast<size_t>(ch)], s.vectorStart[static_cast<size_t>(ch)],
                       out + gr * Lines * channels_ + ch, channels_);
        }
    }
    reservoir_.resize(reservoir_.size() - ReadAhead);
    return Result::Decoded;
}

}  // namespace vesk
