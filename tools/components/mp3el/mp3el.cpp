// mp3el: encodes 16-bit little-endian PCM from its standard input into an MP3 file.
//
//   mp3el [-a] -m s|j|f|m [-p] (--cbr -b KBPS | --abr KBPS -V Q -q Q | -b KBPS -V Q -q Q) -r -x -s KHZ -S - OUT
//
// -a mixes stereo input down to mono; otherwise "-m m" means mono input and every other mode stereo. The samples are
// little-endian whatever -x says. Exit codes: 0 done, 1 a bad command line, 2 the output could not be written, 3 the
// encoder refused the settings. Nothing is left at OUT unless the exit code is 0.

#include <windows.h>

#include <lame/lame.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Runs LAME over blocks of samples and keeps the resulting file only if the whole run succeeds.
// wmain parses the arguments into Options, and Encode builds the encoder from them before it opens
// the output. Each block is read in full, split into left and right samples, encoded and written.
// At the end the encoder is flushed, and its tag frame is written over the start of the file. Only
// then does Encode call Keep; leaving earlier makes OutputFile's destructor delete the file.
enum class Exit : int { Done = 0, Usage = 1, Output = 2, Settings = 3 };

struct Options {
    bool downmix = false;
    wchar_t mode = L'j';
    bool errorProtection = false;
    enum class Rate { Constant, Average, Variable } rateControl = Rate::Variable;
    int bitRate = 128;
    int vbrQuality = 4;
    int quality = 3;
    int sampleRate = 44100;
    std::wstring output;

    // Mono input needs "-m m" without -a. With both, two channels are read and LAME mixes them,
    // because MakeEncoder still sets its mode to MONO.
    int InputChannels() const { return mode == L'm' && !downmix ? 1 : 2; }
};

// Takes only a plain decimal number from 0 to 1,000,000 that fills the whole argument. Narrower
// limits for a particular setting are not checked here.
std::optional<int> ParseInt(const wchar_t* text) {
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    if (end == text || *end != 0 || value < 0 || value > 1000000) return std::nullopt;
    return static_cast<int>(value);
}

// "44.100" is 44,100 Hz; "8" is 8,000.
std::optional<int> ParseKilohertz(const wchar_t* text) {
    wchar_t* end = nullptr;
    const double value = std::wcstod(text, &end);
    if (end == text || *end != 0 || value < 1 || value > 200) return std::nullopt;
    // Adding a half rounds to the nearest hertz, since a product such as 44.1 * 1000 may fall just
    // below the whole number and be cut to 44,099.
    return static_cast<int>(value * 1000 + 0.5);
}

std::optional<Options> ParseCommandLine(int argc, wchar_t** argv) {
    Options options;
    bool sawInput = false;
    for (int i = 1; i < argc; ++i) {
        const std::wstring_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Consumes the next argument and parses it. When there is none the result is empty, so the
        // check at the end of the loop rejects the command line.
        auto value = [&](auto parse) -> std::optional<int> { return hasValue ? parse(argv[++i]) : std::nullopt; };
        std::optional<int> number = 0;
        if (arg == L"-a") {
            options.downmix = true;
        } else if (arg == L"-m" && hasValue) {
            const std::wstring_view mode = argv[++i];
            // The length is tested first, so that an empty argument never reaches mode[0] and "sj"
            // is not taken for "s".
            if (mode.size() != 1 || std::wstring_view(L"sjfm").find(mode[0]) == std::wstring_view::npos) return {};
            options.mode = mode[0];
        } else if (arg == L"-p") {
            options.errorProtection = true;
        } else if (arg == L"--cbr") {
            options.rateControl = Options::Rate::Constant;
        } else if (arg == L"--abr") {
            options.rateControl = Options::Rate::Average;
            // Shares bitRate with -b, so the later of the two on the command line wins.
            number = value(ParseInt);
            if (number) options.bitRate = *number;
        } else if (arg == L"-b") {
            number = value(ParseInt);
            if (number) options.bitRate = *number;
        } else if (arg == L"-V") {
            number = value(ParseInt);
            if (number) options.vbrQuality = *number;
        } else if (arg == L"-q") {
            number = value(ParseInt);
            if (number) options.quality = *number;
        } else if (arg == L"-s") {
            number = value(ParseKilohertz);
            if (number) options.sampleRate = *number;
        } else if (arg == L"-r" || arg == L"-x" || arg == L"-S") {
            // Raw input, in our byte order, without progress output: the only way this program works.
        } else if (arg == L"-" && !sawInput) {
            sawInput = true;
        } else if (sawInput && options.output.empty() && !arg.empty() && arg[0] != L'-') {
            // The output must follow the input dash, may be given once and cannot begin with a
            // dash. A second "-" therefore ends in the error branch below.
            options.output = arg;
        } else {
            return {};
        }
        if (!number) return {};
    }
    if (!sawInput || options.output.empty()) return {};
    return options;
}

struct LameDeleter {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
using Encoder = std::unique_ptr<lame_global_flags, LameDeleter>;

// Returns a fully configured encoder, or an empty pointer if LAME cannot be started or refuses the
// combination. In the latter case the unique_ptr closes the half-configured one.
Encoder MakeEncoder(const Options& options) {
    Encoder encoder(lame_init());
    if (!encoder) return {};
    lame_global_flags* flags = encoder.get();
    lame_set_num_channels(flags, options.InputChannels());
    lame_set_in_samplerate(flags, options.sampleRate);
    // The same rate as the input, so that LAME does not choose a lower one itself and resample.
    lame_set_out_samplerate(flags, options.sampleRate);
    switch (options.mode) {
        case L's':
            lame_set_mode(flags, STEREO);
            break;
        case L'f':
            lame_set_mode(flags, JOINT_STEREO);
            // Makes LAME code every frame as mid/side, where plain joint stereo lets it choose
            // frame by frame.
            lame_set_force_ms(flags, 1);
            break;
        case L'm':
            lame_set_mode(flags, MONO);
            break;
        default:
            lame_set_mode(flags, JOINT_STEREO);
            break;
    }
    lame_set_error_protection(flags, options.errorProtection ? 1 : 0);
    lame_set_quality(flags, options.quality);
    switch (options.rateControl) {
        case Options::Rate::Constant:
            lame_set_VBR(flags, vbr_off);
            lame_set_brate(flags, options.bitRate);
            break;
        case Options::Rate::Average:
            lame_set_VBR(flags, vbr_abr);
            lame_set_VBR_mean_bitrate_kbps(flags, options.bitRate);
            lame_set_VBR_quality(flags, static_cast<float>(options.vbrQuality));
            break;
        case Options::Rate::Variable:
            lame_set_VBR(flags, vbr_default);
            // With variable rate the -b value is the lowest bit rate, not the target. The quality
            // set below steers the size.
            lame_set_VBR_min_bitrate_kbps(flags, options.bitRate);
            lame_set_VBR_quality(flags, static_cast<float>(options.vbrQuality));
            break;
    }
    // The first frame carries the length and the encoder's delay, so that players cut the padding.
    lame_set_bWriteVbrTag(flags, 1);
    // Must come after all the setters, because it validates them together and derives the
    // encoder's working state from them.
    if (lame_init_params(flags) < 0) return {};
    return encoder;
}

// Owns the output file and treats it as temporary until Keep succeeds. Every early return in
// Encode relies on this to leave no partial file behind.
class OutputFile {
public:
    explicit OutputFile(std::wstring path) : path_(std::move(path)) {
        handle_ = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() {
        // The handle must be closed first: the file is opened without sharing, so Windows would
        // refuse to delete it while it is open.
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        if (!kept_) DeleteFileW(path_.c_str());
    }

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Write(const unsigned char* bytes, size_t count) {
        DWORD written = 0;
        // Zero bytes count as success without a system call, since LAME often returns nothing
        // while it collects samples. A partial write counts as a failure.
        return count == 0 ||
               (WriteFile(handle_, bytes, static_cast<DWORD>(count), &written, nullptr) && written == count);
    }
    // Leaves the file position just after the bytes written, so a later Write would overwrite
    // audio. Call it last.
    bool WriteAtStart(const unsigned char* bytes, size_t count) {
        LARGE_INTEGER start{};
        return SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN) && Write(bytes, count);
    }
    bool Keep() {
        // Closing can still report an error, in which case kept_ stays false and the destructor
        // deletes the file. The handle is cleared either way, so that it is not closed twice.
        kept_ = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return kept_;
    }

private:
    std::wstring path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool kept_ = false;
};

// Reads as much as it can; fewer bytes only at the end of the input.
size_t ReadInput(HANDLE input, unsigned char* buffer, size_t size) {
    size_t total = 0;
    while (total < size) {
        DWORD got = 0;
        // A pipe may deliver less than was asked for, hence the loop. When the writer closes the
        // pipe ReadFile fails, which is handled like the end of a file.
        if (!ReadFile(input, buffer + total, static_cast<DWORD>(size - total), &got, nullptr) || got == 0) break;
        total += got;
    }
    return total;
}

Exit Encode(const Options& options) {
    // Made before the output is opened, because opening truncates an existing file. Refused
    // settings thus leave the old file untouched.
    const Encoder encoder = MakeEncoder(options);
    if (!encoder) return Exit::Settings;
    OutputFile output(options.output);
    if (!output.IsOpen()) return Exit::Output;

    constexpr int BlockFrames = 8192;
    const int channels = options.InputChannels();
    std::vector<unsigned char> bytes(size_t(BlockFrames) * channels * 2);
    std::vector<short> left(BlockFrames), right(BlockFrames);
    // LAME's worst case for one call: 1.25 bytes per sample plus 7,200, here 10,240 + 7,200 =
    // 17,440 bytes. If BlockFrames grows, this grows with it.
    std::vector<unsigned char> mp3(size_t(BlockFrames) * 5 / 4 + 7200);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    for (;;) {
        const size_t got = ReadInput(input, bytes.data(), bytes.size());
        // Bytes that do not complete a sample frame are dropped: 7 bytes of stereo make one frame
        // of 4.
        const int frames = static_cast<int>(got / (2 * channels));
        if (frames == 0) break;
        for (int i = 0; i < frames; ++i) {
            const unsigned char* frame = &bytes[size_t(i) * channels * 2];
            // The low byte comes first, and the cast restores the sign: FF FF is 65,535 as an int
            // and -1 as a short.
            left[i] = static_cast<short>(frame[0] | frame[1] << 8);
            right[i] = channels == 2 ? static_cast<short>(frame[2] | frame[3] << 8) : left[i];
        }
        const int encoded = lame_encode_buffer(encoder.get(), left.data(), channels == 2 ? right.data() : nullptr,
                                               frames, mp3.data(), static_cast<int>(mp3.size()));
        if (encoded < 0) return Exit::Settings;
        if (!output.Write(mp3.data(), size_t(encoded))) return Exit::Output;
        if (got < bytes.size()) break;
    }
    // Pushes out the samples LAME still holds and completes the last frame. This must precede the
    // tag, whose totals are final only now.
    const int flushed = lame_encode_flush(encoder.get(), mp3.data(), static_cast<int>(mp3.size()));
    if (flushed < 0) return Exit::Settings;
    if (!output.Write(mp3.data(), size_t(flushed))) return Exit::Output;

    std::vector<unsigned char> tag(2880);
    // Returns 0 when there is no tag, and the size needed when the buffer is too small, without
    // filling it. That is why a larger result counts as a failure.
    const size_t tagSize = lame_get_lametag_frame(encoder.get(), tag.data(), tag.size());
    if (tagSize > tag.size() || (tagSize > 0 && !output.WriteAtStart(tag.data(), tagSize))) return Exit::Output;
    return output.Keep() ? Exit::Done : Exit::Output;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::optional<Options> options = ParseCommandLine(argc, argv);
    if (!options) {
        std::fputs(
            "usage: mp3el [-a] -m s|j|f|m [-p] (--cbr -b KBPS | --abr KBPS -V Q -q Q | -b KBPS -V Q -q Q)"
            " -r -x -s KHZ -S - OUT\n",
            stderr);
        return static_cast<int>(Exit::Usage);
    }
    return static_cast<int>(Encode(*options));
}
