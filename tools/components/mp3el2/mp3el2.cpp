// mp3el2: encodes 16-bit little-endian interleaved PCM from its standard input into MP3 frames on its standard output,
// each written as a 32-bit little-endian length and the frame's bytes, for the program's container writers.
//
//   mp3el2 -r -x -s KHZ [-m m|j] -S -b KBPS --cbr --nores --orvikvideo - -
//
// "-m m" is mono input and output, "-m j" stereo input as joint stereo, no -m stereo. The bit reservoir is off, so
// every frame decodes on its own; there is no tag frame. The samples are little-endian whatever -x says. Exit codes:
// 0 done, 1 a bad command line, 2 the output pipe closed, 3 the encoder refused the settings.

#include <windows.h>

#include <lame/lame.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "../packet_io/packet_io.h"

namespace {

enum class Exit : int { Done = 0, Usage = 1, Output = 2, Settings = 3 };

struct Options {
    int sampleRate = 44100;
    int channels = 2;
    bool joint = false;
    int kbps = 128;
};

std::optional<Options> ParseCommandLine(int argc, wchar_t** argv) {
    Options options;
    int dashes = 0;
    for (int i = 1; i < argc; ++i) {
        const std::wstring_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == L"-s" && hasValue) {
            wchar_t* end = nullptr;
            const double khz = std::wcstod(argv[++i], &end);
            if (*end != 0 || khz < 8 || khz > 48) return {};
            options.sampleRate = static_cast<int>(khz * 1000 + 0.5);
        } else if (arg == L"-m" && hasValue) {
            const std::wstring_view mode = argv[++i];
            if (mode == L"m") {
                options.channels = 1;
            } else if (mode == L"j") {
                options.joint = true;
            } else {
                return {};
            }
        } else if (arg == L"-b" && hasValue) {
            wchar_t* end = nullptr;
            const long kbps = std::wcstol(argv[++i], &end, 10);
            if (*end != 0 || kbps < 8 || kbps > 320) return {};
            options.kbps = static_cast<int>(kbps);
        } else if (arg == L"-r" || arg == L"-x" || arg == L"-S" || arg == L"--cbr" || arg == L"--nores" ||
                   arg == L"--orvikvideo") {
            // Raw little-endian input, constant bit rate, no reservoir, quiet, framed output: how this program works.
        } else if (arg == L"-") {
            if (++dashes > 2) return {};
        } else {
            return {};
        }
    }
    return options;
}

struct LameDeleter {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

std::unique_ptr<lame_global_flags, LameDeleter> MakeEncoder(const Options& options) {
    std::unique_ptr<lame_global_flags, LameDeleter> encoder(lame_init());
    if (!encoder) return {};
    lame_global_flags* flags = encoder.get();
    lame_set_num_channels(flags, options.channels);
    lame_set_in_samplerate(flags, options.sampleRate);
    lame_set_out_samplerate(flags, options.sampleRate);
    lame_set_mode(flags, options.channels == 1 ? MONO : options.joint ? JOINT_STEREO : STEREO);
    lame_set_VBR(flags, vbr_off);
    lame_set_brate(flags, options.kbps);
    lame_set_disable_reservoir(flags, 1);
    lame_set_bWriteVbrTag(flags, 0);
    if (lame_init_params(flags) < 0) return {};
    return encoder;
}

// Cuts the encoder's byte stream into whole frames, each sent as one packet.
class FrameSplitter {
public:
    explicit FrameSplitter(HANDLE out) : out_(out) {}

    bool Add(const unsigned char* bytes, size_t count) {
        pending_.insert(pending_.end(), bytes, bytes + count);
        size_t start = 0;
        for (;;) {
            const size_t length = FrameLength(start);
            if (length == 0 || pending_.size() - start < length) break;
            if (!packet_io::WritePacket(out_, pending_.data() + start, length)) return false;
            start += length;
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
        return true;
    }
    // What remains after the encoder's flush is a frame too.
    bool Finish() { return pending_.empty() || packet_io::WritePacket(out_, pending_.data(), pending_.size()); }

private:
    // The length of the frame whose header starts at `at`, 0 when not yet known.
    size_t FrameLength(size_t at) const {
        if (pending_.size() - at < 4) return 0;
        const unsigned char* h = pending_.data() + at;
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
        const int version = (h[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        const int bitrateIndex = h[2] >> 4;
        const int rateIndex = (h[2] >> 2) & 3;
        const int padding = (h[2] >> 1) & 1;
        static const int mpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
        static const int mpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
        static const int rates[] = {44100, 48000, 32000, 0};
        if (version == 1 || rateIndex == 3 || bitrateIndex == 0 || bitrateIndex == 15) return 0;
        const int kbps = version == 3 ? mpeg1[bitrateIndex] : mpeg2[bitrateIndex];
        const int rate = rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
        const int perFrame = version == 3 ? 144 : 72;
        return size_t(perFrame * kbps * 1000 / rate + padding);
    }

    HANDLE out_;
    std::vector<unsigned char> pending_;
};

Exit Encode(const Options& options) {
    const auto encoder = MakeEncoder(options);
    if (!encoder) return Exit::Settings;
    constexpr int BlockFrames = 4608;
    const int channels = options.channels;
    std::vector<unsigned char> bytes(size_t(BlockFrames) * channels * 2);
    std::vector<short> left(BlockFrames), right(BlockFrames);
    std::vector<unsigned char> mp3(size_t(BlockFrames) * 5 / 4 + 7200);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    FrameSplitter frames(GetStdHandle(STD_OUTPUT_HANDLE));
    for (;;) {
        const size_t got = packet_io::ReadUpTo(input, bytes.data(), bytes.size());
        const int count = static_cast<int>(got / (2 * size_t(channels)));
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                const unsigned char* frame = &bytes[size_t(i) * channels * 2];
                left[i] = static_cast<short>(frame[0] | frame[1] << 8);
                right[i] = channels == 2 ? static_cast<short>(frame[2] | frame[3] << 8) : left[i];
            }
            const int encoded = lame_encode_buffer(encoder.get(), left.data(), channels == 2 ? right.data() : nullptr,
                                                   count, mp3.data(), static_cast<int>(mp3.size()));
            if (encoded < 0) return Exit::Settings;
            if (!frames.Add(mp3.data(), size_t(encoded))) return Exit::Output;
        }
        if (got < bytes.size()) break;
    }
    const int flushed = lame_encode_flush(encoder.get(), mp3.data(), static_cast<int>(mp3.size()));
    if (flushed < 0) return Exit::Settings;
    if (!frames.Add(mp3.data(), size_t(flushed)) || !frames.Finish()) return Exit::Output;
    return Exit::Done;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::optional<Options> options = ParseCommandLine(argc, argv);
    if (!options) {
        std::fputs("usage: mp3el2 -r -x -s KHZ [-m m|j] -S -b KBPS --cbr --nores --orvikvideo - -\n", stderr);
        return static_cast<int>(Exit::Usage);
    }
    return static_cast<int>(Encode(*options));
}
