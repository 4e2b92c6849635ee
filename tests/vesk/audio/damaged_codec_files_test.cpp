/*
 * Feeds damaged copies of known FLAC and MP3 files to their decoders, which must survive them.
 * Each good file is cut short, sprinkled with random bytes or half filled with 0xFF; every variant
 * is written to disk, opened, read and sought through. No sample is checked: the test passes if it
 * comes to its end.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/vesk/audio/codec_files.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/flac_file.h"
#include "vesk/audio/mp3_file.h"

namespace vesk {
namespace {

struct Decoder {
    const wchar_t* suffix;
    SoundStreamRef (*open)(const WideString& path, bool* isOwnFormat);
    std::vector<const char*> files;
};

/// Reads some of the stream, seeks about and reads again. Bounded, because a damaged header may claim any length.
void Exercise(const SoundStreamRef& stream, int frames) {
    // The reads of 1,000 frames after a seek use this block too, so MaxBlockFrames may not be
    // smaller than that.
    Samples block(stream->SampleCount(MaxBlockFrames));
    const int32_t length = stream->GetLength();
    // `frames` is the length of the undamaged file; one block more carries the reading past its
    // end.
    for (int read = 0; read < frames + MaxBlockFrames; read += MaxBlockFrames)
        stream->Read(block.data(), MaxBlockFrames);
    for (const int32_t target : {length / 2, 0, length - 10, length / 7, frames / 3, -5}) {
        stream->Seek(target);
        stream->Read(block.data(), 1000);
    }
}

// Truncated and mutated files must open and play to their end as far as they are sound, whatever they hold.
TEST(DamagedCodecFiles, NeverCrashOrHang) {
    const std::vector<Decoder> decoders = {
        {L".flac", OpenFlacFile, {"stereo16_best", "surround24_fast", "stereo32", "unknown_total", "fine_partitions"}},
        {L".mp3", OpenMp3File, {"vbr_48k", "cbr_8k_mono", "cbr_44k_joint", "vbr_22k"}},
    };
    TempFolder folder;
    uint32_t state = 12345;
    auto random = [&](size_t below) {
        // Unsigned arithmetic wraps, and the shift drops the low bits, which vary least. The seed
        // is fixed, so a failure comes back on the next run, but an added file or draw changes all
        // variants after it.
        state = state * 1'664'525 + 1'013'904'223;
        return static_cast<size_t>(state >> 8) % below;
    };
    for (const Decoder& decoder : decoders) {
        for (const char* name : decoder.files) {
            SCOPED_TRACE(name);
            const CodecCase file{name, 0};
            const ByteBuffer good = ReadCodecFile(file, decoder.suffix);
            const int frames = decoder.open(CodecFile(file, decoder.suffix), nullptr)->GetLength();
            std::vector<ByteBuffer> variants;
            for (const size_t cut :
                 {size_t{3}, size_t{20}, size_t{45}, size_t{300}, good.size() / 3, good.size() - 7}) {
                // The minimum also catches a file shorter than 7 bytes, where size() - 7 wraps to
                // a huge number.
                variants.emplace_back(good.begin(), good.begin() + static_cast<ptrdiff_t>(std::min(cut, good.size())));
            }
            for (const size_t changes : {1, 4, 30, 300}) {
                for (int copy = 0; copy < 4; ++copy) {
                    ByteBuffer mutated = good;
                    // The first copies aim at the headers, where every bit counts.
                    const size_t range = copy < 2 ? std::min<size_t>(good.size(), 600) : good.size();
                    for (size_t i = 0; i < changes; ++i) mutated[random(range)] = static_cast<uint8_t>(random(256));
                    variants.push_back(std::move(mutated));
                }
            }
            ByteBuffer syncs = good;
            // Frame syncs in both formats begin with 0xFF, so the search for the next frame finds
            // a candidate at every byte.
            std::fill(syncs.begin() + static_cast<ptrdiff_t>(good.size() / 2), syncs.end(), uint8_t{0xFF});
            variants.push_back(std::move(syncs));

            // The traced number identifies the variant: 0 to 5 are the cuts, 6 to 21 the mutations
            // in fours by number of changes, and 22 the 0xFF fill.
            for (size_t v = 0; v < variants.size(); ++v) {
                SCOPED_TRACE(v);
                const SoundStreamRef stream =
                    decoder.open(folder.Write(L"damaged" + WideString(decoder.suffix), variants[v]), nullptr);
                Exercise(stream, frames);
            }
        }
    }
}

}  // namespace
}  // namespace vesk
