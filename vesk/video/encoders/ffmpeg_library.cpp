#include "vesk/video/ffmpeg_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

#include "vesk/core/components.h"
#include "vesk/core/memory.h"
#include "vesk/core/path.h"

namespace vesk {

namespace {

// The library's names of our codecs; the numbers differ between its versions, the names do not.
const char* FfmpegCodecName(CodecId codec) {
    switch (codec) {
        case CodecId::Mpeg1Video:
            return "mpeg1video";
        case CodecId::Mpeg2Video:
            return "mpeg2video";
        case CodecId::H263:
            return "h263";
        case CodecId::Mpeg4:
            return "mpeg4";
        case CodecId::FlashVideo:
            return "flv1";
        case CodecId::Dv:
            return "dvvideo";
        case CodecId::HuffYuv:
            return "huffyuv";
        case CodecId::H264:
            return "h264";
        case CodecId::Theora:
            return "theora";
        case CodecId::Gif:
            return "gif";
        case CodecId::Amv:
            return "amv";
        case CodecId::Vp8:
            return "vp8";
        case CodecId::Vp9:
            return "vp9";
        case CodecId::PcmS16Le:
            return "pcm_s16le";
        case CodecId::PcmBluray:
            return "pcm_bluray";
        case CodecId::AdpcmImaAmv:
            return "adpcm_ima_amv";
        case CodecId::AmrNb:
            return "amr_nb";
        case CodecId::Mp2:
            return "mp2";
        case CodecId::Mp3:
            return "mp3";
        case CodecId::Aac:
            return "aac";
        case CodecId::Ac3:
            return "ac3";
        case CodecId::Vorbis:
            return "vorbis";
        case CodecId::Wmv2:
            return "wmv2";
        case CodecId::Wmv3:
            return "wmv3";
        case CodecId::Mss2:
            return "mss2";
        case CodecId::WmaV2:
            return "wmav2";
        case CodecId::WmaVoice:
            return "wmavoice";
        case CodecId::WmaPro:
            return "wmapro";
        case CodecId::None:
        case CodecId::Rv20:
            break;
    }
    return nullptr;
}

// The one file in the folder whose name starts with the stem, such as "avutil-57.dll" for "avutil-".
HMODULE LoadBeside(const WideString& folder, std::wstring_view stem) {
    WIN32_FIND_DATAW found{};
    const WideString pattern = JoinPath(folder, WideString(stem) + L"*.dll");
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return nullptr;
    FindClose(search);
    return LoadLibraryExW(JoinPath(folder, found.cFileName).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The entry points, typed by the library's own declarations.
struct Entries {
    decltype(&avformat_alloc_output_context2) allocOutput = nullptr;
    decltype(&avformat_free_context) freeContext = nullptr;
    decltype(&avformat_new_stream) newStream = nullptr;
    decltype(&avformat_write_header) writeHeader = nullptr;
    decltype(&av_interleaved_write_frame) interleavedWrite = nullptr;
    decltype(&av_write_trailer) writeTrailer = nullptr;
    decltype(&avio_alloc_context) allocIo = nullptr;
    decltype(&avio_context_free) freeIo = nullptr;
    decltype(&avcodec_descriptor_get_by_name) descriptorByName = nullptr;
    decltype(&avcodec_find_encoder) findEncoder = nullptr;
    decltype(&avcodec_open2) openCodec = nullptr;
    decltype(&avcodec_is_open) isOpen = nullptr;
    decltype(&avcodec_free_context) freeCodecContext = nullptr;
    decltype(&av_packet_alloc) allocPacket = nullptr;
    decltype(&av_packet_free) freePacket = nullptr;
    decltype(&av_malloc) malloc = nullptr;
    decltype(&av_free) free = nullptr;
    decltype(&av_dict_set) dictSet = nullptr;
    decltype(&av_dict_free) dictFree = nullptr;
    decltype(&av_channel_layout_from_mask) layoutFromMask = nullptr;
    decltype(&swr_alloc_set_opts2) swrAlloc = nullptr;
    decltype(&swr_init) swrInit = nullptr;
    decltype(&swr_convert) swrConvert = nullptr;
    decltype(&swr_free) swrFree = nullptr;
};

Entries entries;

template <class Function>
void Resolve(Function& slot, HMODULE module, const char* name) {
    slot = module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

FfmpegLibrary& FfmpegLibrary::Instance() {
    static FfmpegLibrary library;
    const std::scoped_lock lock(library.mutex_);
    if (!library.loaded_) library.Load();
    return library;
}

void FfmpegLibrary::Load() {
    const std::optional<WideString> component = GetComponentPath(ComponentId);
    if (!component) return;
    const WideString folder = GetFolderPart(*component);
    avutil_ = avutil_ ? avutil_ : LoadBeside(folder, L"avutil-");
    avcodec_ = avcodec_ ? avcodec_ : LoadBeside(folder, L"avcodec-");
    avformat_ = avformat_ ? avformat_ : LoadBeside(folder, L"avformat-");
    if (!avutil_ || !avcodec_ || !avformat_) return;
    // The resampler is not needed for writing; without it only remixing falls back to plain mixing.
    swresample_ = swresample_ ? swresample_ : LoadBeside(folder, L"swresample-");
    swscale_ = swscale_ ? swscale_ : LoadBeside(folder, L"swscale-");
    Resolve(entries.allocOutput, avformat_, "avformat_alloc_output_context2");
    Resolve(entries.freeContext, avformat_, "avformat_free_context");
    Resolve(entries.newStream, avformat_, "avformat_new_stream");
    Resolve(entries.writeHeader, avformat_, "avformat_write_header");
    Resolve(entries.interleavedWrite, avformat_, "av_interleaved_write_frame");
    Resolve(entries.writeTrailer, avformat_, "av_write_trailer");
    Resolve(entries.allocIo, avformat_, "avio_alloc_context");
    Resolve(entries.freeIo, avformat_, "avio_context_free");
    Resolve(entries.descriptorByName, avcodec_, "avcodec_descriptor_get_by_name");
    Resolve(entries.findEncoder, avcodec_, "avcodec_find_encoder");
    Resolve(entries.openCodec, avcodec_, "avcodec_open2");
    Resolve(entries.isOpen, avcodec_, "avcodec_is_open");
    Resolve(entries.freeCodecContext, avcodec_, "avcodec_free_context");
    Resolve(entries.allocPacket, avcodec_, "av_packet_alloc");
    Resolve(entries.freePacket, avcodec_, "av_packet_free");
    Resolve(entries.malloc, avutil_, "av_malloc");
    Resolve(entries.free, avutil_, "av_free");
    Resolve(entries.dictSet, avutil_, "av_dict_set");
    Resolve(entries.dictFree, avutil_, "av_dict_free");
    Resolve(entries.layoutFromMask, avutil_, "av_channel_layout_from_mask");
    Resolve(entries.swrAlloc, swresample_, "swr_alloc_set_opts2");
    Resolve(entries.swrInit, swresample_, "swr_init");
    Resolve(entries.swrConvert, swresample_, "swr_convert");
    Resolve(entries.swrFree, swresample_, "swr_free");
    loaded_ = true;
}

std::optional<int> FfmpegLibrary::FfmpegCodecId(CodecId codec) {
    const char* name = FfmpegCodecName(codec);
    if (!name || !entries.descriptorByName) return std::nullopt;
    const AVCodecDescriptor* descriptor = entries.descriptorByName(name);
    return descriptor ? std::optional<int>(descriptor->id) : std::nullopt;
}

bool FfmpegLibrary::HasEncoder(CodecId codec) {
    const std::optional<int> id = FfmpegCodecId(codec);
    return id && entries.findEncoder && entries.findEncoder(static_cast<AVCodecID>(*id)) != nullptr;
}

int FfmpegLibrary::OpenCodec(AVCodecContext* context, const AVCodec* codec, AVDictionary** options) {
    if (!context || !entries.openCodec) return -1;
    const int result = entries.openCodec(context, codec, options);
    if (result >= 0) ++openCodecs_;
    return result;
}

void FfmpegLibrary::FreeCodecContext(AVCodecContext*& context) {
    if (!context || !entries.freeCodecContext) return;
    if (entries.isOpen && entries.isOpen(context) > 0) --openCodecs_;
    entries.freeCodecContext(&context);
    context = nullptr;
}

int32_t FfmpegLibrary::EncoderThreadCount(CodecId codec) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return EncoderThreadCount(codec, AvailableMemory(), static_cast<int32_t>(system.dwNumberOfProcessors),
                              openCodecs_.load(), GetThreadPriority(GetCurrentThread()));
}

int32_t FfmpegLibrary::EncoderThreadCount(CodecId codec, size_t availableMemory, int32_t processors, int32_t openCodecs,
                                          int threadPriority) {
    constexpr size_t EnoughMemory = size_t{700} << 20;
    const bool threaded = codec == CodecId::Mpeg1Video || codec == CodecId::Mpeg2Video || codec == CodecId::Mpeg4;
    if (availableMemory < EnoughMemory || !threaded) return 1;
    const int32_t n = std::max(processors, 1);
    if (openCodecs <= 0) return n;
    const int32_t least = codec == CodecId::Mpeg4 ? 2 : 1;
    if (openCodecs == 1) return std::max(threadPriority >= 0 ? n - 1 : n / 2, least);
    return threadPriority < 0 ? least : std::max(n / 2, least);
}

AVFormatContext* FfmpegLibrary::AllocOutputContext(const char* formatName) {
    AVFormatContext* context = nullptr;
    if (!entries.allocOutput || entries.allocOutput(&context, nullptr, formatName, nullptr) < 0) return nullptr;
    return context;
}

void FfmpegLibrary::FreeContext(AVFormatContext* context) {
    if (context && entries.freeContext) entries.freeContext(context);
}

AVStream* FfmpegLibrary::NewStream(AVFormatContext* context) {
    return context && entries.newStream ? entries.newStream(context, nullptr) : nullptr;
}

AVIOContext* FfmpegLibrary::AllocIoContext(unsigned char* buffer, int size, void* opaque,
                                           int (*write)(void*, const uint8_t*, int),
                                           int64_t (*seek)(void*, int64_t, int)) {
    // The write callback's data pointer is const from version 61 of the library on.
    using Write = int (*)(void*, uint8_t*, int);
    return entries.allocIo ? entries.allocIo(buffer, size, 1, opaque, nullptr, reinterpret_cast<Write>(write), seek)
                           : nullptr;
}

void FfmpegLibrary::FreeIoContext(AVIOContext*& context) {
    if (context && entries.freeIo) entries.freeIo(&context);
    context = nullptr;
}

int FfmpegLibrary::WriteHeader(AVFormatContext* context, const char* optionName, const char* optionValue) {
    if (!context || !entries.writeHeader) return -1;
    AVDictionary* options = nullptr;
    if (optionName &&
        (!entries.dictSet || !entries.dictFree || entries.dictSet(&options, optionName, optionValue, 0) < 0))
        return -1;
    const int result = entries.writeHeader(context, &options);
    if (options) entries.dictFree(&options);
    return result;
}

int FfmpegLibrary::InterleavedWriteFrame(AVFormatContext* context, AVPacket* packet) {
    return context && entries.interleavedWrite ? entries.interleavedWrite(context, packet) : -1;
}

int FfmpegLibrary::WriteTrailer(AVFormatContext* context) {
    return context && entries.writeTrailer ? entries.writeTrailer(context) : -1;
}

AVPacket* FfmpegLibrary::AllocPacket() {
    return entries.allocPacket ? entries.allocPacket() : nullptr;
}

void FfmpegLibrary::FreePacket(AVPacket*& packet) {
    if (packet && entries.freePacket) entries.freePacket(&packet);
    packet = nullptr;
}

void* FfmpegLibrary::Find(Module module, const char* name) const {
    const HMODULE modules[] = {avutil_, avcodec_, avformat_, swscale_};
    const HMODULE handle = modules[static_cast<int>(module)];
    return handle && loaded_ ? reinterpret_cast<void*>(GetProcAddress(handle, name)) : nullptr;
}

void* FfmpegLibrary::Malloc(size_t size) {
    return entries.malloc ? entries.malloc(size) : nullptr;
}

void FfmpegLibrary::Free(void* block) {
    if (block && entries.free) entries.free(block);
}

namespace {

// Interleaved floats from one layout to another at one rate.
class FfmpegChannelRemixer final : public ChannelRemixer {
public:
    explicit FfmpegChannelRemixer(SwrContext* context) : context_(context) {}
    ~FfmpegChannelRemixer() override { entries.swrFree(&context_); }

    bool Remix(const float* input, int frames, float* output) override {
        const auto* in = reinterpret_cast<const uint8_t*>(input);
        auto* out = reinterpret_cast<uint8_t*>(output);
        return entries.swrConvert(context_, &out, frames, &in, frames) == frames;
    }

private:
    SwrContext* context_;
};

std::unique_ptr<ChannelRemixer> MakeRemixer(uint64_t fromLayout, uint64_t toLayout, int sampleRate) {
    if (!FfmpegLibrary::Instance().IsLoaded() || !entries.swrAlloc || !entries.swrInit || !entries.swrConvert ||
        !entries.swrFree || !entries.layoutFromMask)
        return nullptr;
    AVChannelLayout from{}, to{};
    if (entries.layoutFromMask(&from, fromLayout) < 0 || entries.layoutFromMask(&to, toLayout) < 0) return nullptr;
    SwrContext* context = nullptr;
    if (entries.swrAlloc(&context, &to, AV_SAMPLE_FMT_FLT, sampleRate, &from, AV_SAMPLE_FMT_FLT, sampleRate, 0,
                         nullptr) < 0 ||
        !context)
        return nullptr;
    if (entries.swrInit(context) < 0) {
        entries.swrFree(&context);
        return nullptr;
    }
    return std::make_unique<FfmpegChannelRemixer>(context);
}

}  // namespace

ChannelRemixerFactory FfmpegChannelRemixers() {
    return &MakeRemixer;
}

bool EnsureFfmpegComponent(TaskContext& task) {
    if (!GetComponentPath(FfmpegLibrary::ComponentId) &&
        UpdateComponent(task, FfmpegLibrary::ComponentId) != TaskResult::Done)
        return false;
    return FfmpegLibrary::Instance().IsLoaded();
}

}  // namespace vesk
