// The decoder behind several of the program's decoder components. It is installed under each component's name and
// takes the command line of the one it is started as:
//
//   amrdec "IN" "OUT"          headerless 16-bit little-endian PCM, 8,000 Hz mono
//   qcpdec "IN"                a WAV file beside IN, named as IN with the extension .wav
//   wavpackdec "IN" "OUT"      a WAV file
//   soxdec "IN" "OUT"          a WAV file; a headerless IN is read as its extension says
//   soxdec -d -o "OUT" -F "IN" the same, as the FLAC decoder is started
//   oggdec -o "OUT" "IN"       a WAV file
//   aacdec7 "OUT" "IN"         a WAV file
//   shndec -x "IN" "OUT"       a WAV file
//   mac "IN" "OUT" -d          a WAV file
//   opusdecoder, mpcdec, alacconvert, actdec "IN" "OUT"   a WAV file
//
// WAV files hold 16-bit PCM at the source's rate and channels. Exit codes: 0 done, 1 a bad command line, 2 the input
// could not be read or decoded, 3 the output could not be written. Nothing is left at OUT unless the exit code is 0.

#include <windows.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class Exit : int { Done = 0, Usage = 1, Input = 2, Output = 3 };

enum class OutputKind { Wav, HeaderlessNarrowband };

struct Job {
    std::wstring input;
    std::wstring output;
    OutputKind kind = OutputKind::Wav;
    bool headerlessInput = false;
};

// Where each role expects its file names.
enum class Layout { InOut, OutIn, InOnly, DashOOutIn, DashXInOut, InOutDashD };

struct Role {
    std::wstring_view name;
    Layout layout;
    OutputKind kind;
};

constexpr Role Roles[] = {
    {L"amrdec", Layout::InOut, OutputKind::HeaderlessNarrowband},
    {L"qcpdec", Layout::InOnly, OutputKind::Wav},
    {L"wavpackdec", Layout::InOut, OutputKind::Wav},
    {L"soxdec", Layout::InOut, OutputKind::Wav},
    {L"oggdec", Layout::DashOOutIn, OutputKind::Wav},
    {L"aacdec7", Layout::OutIn, OutputKind::Wav},
    {L"shndec", Layout::DashXInOut, OutputKind::Wav},
    {L"mac", Layout::InOutDashD, OutputKind::Wav},
    {L"opusdecoder", Layout::InOut, OutputKind::Wav},
    {L"mpcdec", Layout::InOut, OutputKind::Wav},
    {L"alacconvert", Layout::InOut, OutputKind::Wav},
    {L"actdec", Layout::InOut, OutputKind::Wav},
};

std::wstring Lower(std::wstring_view text) {
    std::wstring lower(text);
    for (wchar_t& c : lower) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return lower;
}

// The file name without folder and extension.
std::wstring Stem(std::wstring_view path) {
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(L'.');
    return Lower(dot == std::wstring_view::npos ? name : name.substr(0, dot));
}

// With the dot, in lower case; empty when the name has none.
std::wstring Extension(std::wstring_view path) {
    const size_t slash = path.find_last_of(L"\\/");
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring_view::npos || (slash != std::wstring_view::npos && dot < slash)) return {};
    return Lower(path.substr(dot));
}

std::wstring ReplaceExtension(std::wstring_view path, std::wstring_view extension) {
    const size_t slash = path.find_last_of(L"\\/");
    const size_t dot = path.rfind(L'.');
    const bool hasExtension = dot != std::wstring_view::npos && (slash == std::wstring_view::npos || dot > slash);
    return std::wstring(hasExtension ? path.substr(0, dot) : path) + std::wstring(extension);
}

std::optional<Job> ParseCommandLine(const Role& role, int argc, wchar_t** argv) {
    const std::vector<std::wstring_view> args(argv + 1, argv + argc);
    Job job{.kind = role.kind};
    // The general converter also takes FLAC files in the FLAC decoder's own form.
    if (role.name == L"soxdec" && args.size() == 5 && args[0] == L"-d" && args[1] == L"-o" && args[3] == L"-F") {
        job.output = args[2], job.input = args[4];
        return job;
    }
    switch (role.layout) {
        case Layout::InOut:
            if (args.size() != 2) return {};
            job.input = args[0], job.output = args[1];
            break;
        case Layout::OutIn:
            if (args.size() != 2) return {};
            job.output = args[0], job.input = args[1];
            break;
        case Layout::InOnly:
            if (args.size() != 1) return {};
            job.input = args[0], job.output = ReplaceExtension(args[0], L".wav");
            break;
        case Layout::DashOOutIn:
            if (args.size() != 3 || args[0] != L"-o") return {};
            job.output = args[1], job.input = args[2];
            break;
        case Layout::DashXInOut:
            if (args.size() != 3 || args[0] != L"-x") return {};
            job.input = args[1], job.output = args[2];
            break;
        case Layout::InOutDashD:
            if (args.size() != 3 || args[2] != L"-d") return {};
            job.input = args[0], job.output = args[1];
            break;
    }
    if (job.input.empty() || job.output.empty() || Lower(job.input) == Lower(job.output)) return {};
    return job;
}

std::string ToUtf8(std::wstring_view text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// How a file without a header stores its samples, by the extension that names it.
struct HeaderlessFormat {
    std::wstring_view extension;
    const char* demuxer;
    int sampleRate;
    /// 0 for a demuxer that knows the channels itself.
    int channels;
};

constexpr HeaderlessFormat HeaderlessFormats[] = {
    {L".f32", "f32le", 8000, 1},     {L".f4", "f32le", 8000, 1},  {L".f64", "f64le", 8000, 1},
    {L".f8", "f64le", 8000, 1},      {L".s8", "s8", 8000, 1},     {L".s1", "s8", 8000, 1},
    {L".sb", "s8", 8000, 1},         {L".s16", "s16le", 8000, 1}, {L".s2", "s16le", 8000, 1},
    {L".sw", "s16le", 8000, 1},      {L".s24", "s24le", 8000, 1}, {L".s3", "s24le", 8000, 1},
    {L".s32", "s32le", 8000, 1},     {L".s4", "s32le", 8000, 1},  {L".sl", "s32le", 8000, 1},
    {L".u8", "u8", 8000, 1},         {L".u1", "u8", 8000, 1},     {L".ub", "u8", 8000, 1},
    {L".u16", "u16le", 8000, 1},     {L".u2", "u16le", 8000, 1},  {L".uw", "u16le", 8000, 1},
    {L".u24", "u24le", 8000, 1},     {L".u3", "u24le", 8000, 1},  {L".u32", "u32le", 8000, 1},
    {L".u4", "u32le", 8000, 1},      {L".ul", "mulaw", 8000, 1},  {L".lu", "mulaw", 8000, 1},
    {L".al", "alaw", 8000, 1},       {L".la", "alaw", 8000, 1},   {L".cdda", "s16be", 44100, 2},
    {L".cdr", "s16be", 44100, 2},    {L".gsm", "gsm", 8000, 0},   {L".amr-nb", "amrnb", 8000, 0},
    {L".amr-wb", "amrwb", 16000, 0},
};

const HeaderlessFormat* FindHeaderlessFormat(std::wstring_view extension) {
    for (const HeaderlessFormat& format : HeaderlessFormats) {
        if (format.extension == extension) return &format;
    }
    return nullptr;
}

// Writes the file at a temporary name beside it and puts it in place only when complete.
class OutputFile {
public:
    explicit OutputFile(std::wstring path) : path_(std::move(path)), partial_(path_ + L".part") {
        handle_ =
            CreateFileW(partial_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        if (!kept_) DeleteFileW(partial_.c_str());
    }

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Write(const void* bytes, size_t count) {
        DWORD written = 0;
        return count == 0 ||
               (WriteFile(handle_, bytes, static_cast<DWORD>(count), &written, nullptr) && written == count);
    }
    bool WriteAt(uint32_t offset, const void* bytes, size_t count) {
        LARGE_INTEGER position{};
        position.QuadPart = offset;
        return SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN) && Write(bytes, count);
    }
    bool Keep() {
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        kept_ = closed && MoveFileExW(partial_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING);
        return kept_;
    }

private:
    std::wstring path_;
    std::wstring partial_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool kept_ = false;
};

using WavHeaderBytes = std::array<uint8_t, 44>;

// Of 16-bit samples at the output's rate and channels: the byte rate that a WAV header holds in 32 bits.
uint64_t BytesPerSecond(int sampleRate, int channels) {
    return uint64_t(sampleRate) * uint64_t(channels) * 2;
}

WavHeaderBytes WavHeader(int sampleRate, int channels, uint32_t dataBytes) {
    WavHeaderBytes header{};
    size_t at = 0;
    auto tag = [&](const char* text) {
        for (int i = 0; i < 4; ++i) header[at++] = static_cast<uint8_t>(text[i]);
    };
    auto number = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) header[at++] = static_cast<uint8_t>(value >> (8 * i));
    };
    tag("RIFF");
    number(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    number(16, 4);
    number(1, 2);
    number(uint32_t(channels), 2);
    number(uint32_t(sampleRate), 4);
    number(uint32_t(BytesPerSecond(sampleRate, channels)), 4);
    number(uint32_t(channels) * 2, 2);
    number(16, 2);
    tag("data");
    number(dataBytes, 4);
    return header;
}

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// A WAV data chunk stops short of 4 GB.
constexpr uint64_t MaxDataBytes = 0xFFFFFFFFu - 64;
// Frames converted in one call; a frame of a damaged file may claim far more.
constexpr int64_t MaxConvertedFrames = int64_t{1} << 20;

class Decoder {
public:
    Exit Run(const Job& job) {
        if (Exit opened = Open(job); opened != Exit::Done) return opened;
        OutputFile output(job.output);
        if (!output.IsOpen()) return Exit::Output;
        const bool wav = job.kind == OutputKind::Wav;
        if (wav && !output.Write(WavHeader(outRate_, outChannels_, 0).data(), sizeof(WavHeaderBytes)))
            return Exit::Output;

        const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
        const std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
        if (!packet || !frame) return Exit::Input;
        bool decodedAny = false;
        for (;;) {
            const int read = av_read_frame(format_.get(), packet.get());
            if (read < 0) break;
            if (packet->stream_index == stream_ && avcodec_send_packet(codec_.get(), packet.get()) >= 0) {
                if (!Drain(frame.get(), output, decodedAny)) return Exit::Output;
            }
            av_packet_unref(packet.get());
        }
        avcodec_send_packet(codec_.get(), nullptr);
        if (!Drain(frame.get(), output, decodedAny) || !Flush(output)) return Exit::Output;
        if (!decodedAny || dataBytes_ == 0) return Exit::Input;
        if (wav && !output.WriteAt(0, WavHeader(outRate_, outChannels_, uint32_t(dataBytes_)).data(),
                                   sizeof(WavHeaderBytes))) {
            return Exit::Output;
        }
        return output.Keep() ? Exit::Done : Exit::Output;
    }

private:
    Exit Open(const Job& job) {
        const std::string path = ToUtf8(job.input);
        const AVInputFormat* forced = nullptr;
        AVDictionary* options = nullptr;
        if (const HeaderlessFormat* headerless = FindHeaderlessFormat(Extension(job.input));
            headerless && job.headerlessInput) {
            forced = av_find_input_format(headerless->demuxer);
            av_dict_set_int(&options, "sample_rate", headerless->sampleRate, 0);
            if (headerless->channels > 0) {
                av_dict_set(&options, "ch_layout", headerless->channels == 2 ? "stereo" : "mono", 0);
            }
        }
        AVFormatContext* opened = nullptr;
        const int result = avformat_open_input(&opened, path.c_str(), forced, &options);
        av_dict_free(&options);
        if (result < 0) return Exit::Input;
        format_.reset(opened);
        if (avformat_find_stream_info(format_.get(), nullptr) < 0) return Exit::Input;

        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) return Exit::Input;
        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_) return Exit::Input;
        if (avcodec_parameters_to_context(codec_.get(), format_->streams[stream_]->codecpar) < 0) return Exit::Input;
        if (avcodec_open2(codec_.get(), codec, nullptr) < 0) return Exit::Input;

        const int channels = codec_->ch_layout.nb_channels;
        if (codec_->sample_rate <= 0 || channels <= 0 || channels > 32) return Exit::Input;
        outRate_ = job.kind == OutputKind::HeaderlessNarrowband ? 8000 : codec_->sample_rate;
        outChannels_ = job.kind == OutputKind::HeaderlessNarrowband ? 1 : channels;
        // A damaged header can give a rate that no WAV file holds.
        if (BytesPerSecond(outRate_, outChannels_) > UINT32_MAX) return Exit::Input;
        return Exit::Done;
    }

    // Sets up the converter for the first frame's format; a later frame of another format ends the decoding.
    bool EnsureResampler(const AVFrame* frame) {
        if (resampler_) {
            return frame->sample_rate == inRate_ && frame->format == inFormat_ &&
                   av_channel_layout_compare(&frame->ch_layout, &inLayout_) == 0;
        }
        inRate_ = frame->sample_rate;
        inFormat_ = frame->format;
        if (av_channel_layout_copy(&inLayout_, &frame->ch_layout) < 0 || inLayout_.nb_channels <= 0) return false;
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, outChannels_);
        SwrContext* resampler = nullptr;
        const int made = swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, outRate_, &inLayout_,
                                             AVSampleFormat(inFormat_), inRate_, 0, nullptr);
        av_channel_layout_uninit(&outLayout);
        resampler_.reset(resampler);
        if (made < 0 || swr_init(resampler_.get()) < 0) {
            resampler_.reset();
            return false;
        }
        return true;
    }

    // Writes the frame's samples, or with no frame what the converter still holds.
    bool Convert(const AVFrame* frame, OutputFile& output) {
        filled_ = false;
        if (!resampler_) return true;
        const int inFrames = frame ? frame->nb_samples : 0;
        const int expected = swr_get_out_samples(resampler_.get(), inFrames);
        if (expected < 0) return true;
        // The converter keeps what does not fit for the next call.
        const int capacity = int(std::min<int64_t>(int64_t(expected) + 32, MaxConvertedFrames));
        samples_.resize(size_t(capacity) * outChannels_);
        uint8_t* out[] = {reinterpret_cast<uint8_t*>(samples_.data())};
        const int converted =
            swr_convert(resampler_.get(), out, capacity,
                        frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inFrames);
        filled_ = converted == capacity;
        if (converted <= 0) return true;
        const uint64_t bytes = uint64_t(converted) * outChannels_ * 2;
        if (dataBytes_ + bytes > MaxDataBytes) return true;
        dataBytes_ += bytes;
        return output.Write(samples_.data(), size_t(bytes));
    }

    // What the converter still holds, over as many calls as it takes to empty it.
    bool Flush(OutputFile& output) {
        do {
            if (!Convert(nullptr, output)) return false;
        } while (filled_);
        return true;
    }

    bool Drain(AVFrame* frame, OutputFile& output, bool& decodedAny) {
        while (avcodec_receive_frame(codec_.get(), frame) >= 0) {
            if (frame->nb_samples > 0 && EnsureResampler(frame)) {
                decodedAny = true;
                if (!Convert(frame, output)) return false;
            }
            av_frame_unref(frame);
        }
        return true;
    }

    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> codec_;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler_;
    int stream_ = -1;
    int outRate_ = 0;
    int outChannels_ = 0;
    int inRate_ = 0;
    int inFormat_ = -1;
    AVChannelLayout inLayout_{};
    std::vector<int16_t> samples_;
    uint64_t dataBytes_ = 0;
    /// The last conversion filled its room, so the converter may hold more.
    bool filled_ = false;
};

const Role* FindRole(std::wstring_view programName) {
    for (const Role& role : Roles) {
        if (role.name == programName) return &role;
    }
    return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    av_log_set_level(AV_LOG_QUIET);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const Role* role = FindRole(Stem(self));
    std::optional<Job> job;
    if (role) job = ParseCommandLine(*role, argc, argv);
    if (!job) {
        std::fputs("usage: amrdec|qcpdec|wavpackdec|soxdec|... with the component's own command line\n", stderr);
        return static_cast<int>(Exit::Usage);
    }
    job->headerlessInput = role->name == L"soxdec";
    return static_cast<int>(Decoder().Run(*job));
}
