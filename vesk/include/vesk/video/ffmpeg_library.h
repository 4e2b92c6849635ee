#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/video/channel_layout_filter.h"
#include "vesk/video/encoding_quality.h"

struct AVCodec;
struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVOutputFormat;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

namespace vesk {

/// A fraction as the library passes it by value: num / den.
struct FfmpegRational {
    int num = 0;
    int den = 1;
    bool operator==(const FfmpegRational&) const = default;
};

/// FFmpeg's libraries, loaded at run time from the component "ffmpeg23" and never linked: every call goes through
/// the operations here, and where the library, its module or the entry point is missing each answers its failure
/// value (null, -1, 0 or nothing) and calls nothing. Libraries that were installed and failed to load are not tried
/// again; a component that was not installed is looked for again, so that installing it needs no restart. The
/// operations may run on any thread, also while another looks for the component. Codec ids, pixel and sample formats
/// and layouts are the library's numbers.
class FfmpegLibrary {
public:
    static constexpr std::wstring_view ComponentId = L"ffmpeg23";
    /// What the user is told is being installed.
    static constexpr std::wstring_view ComponentName = L"Video-onderdeel";

    /// The process's one binding, loaded (or tried again) now.
    static FfmpegLibrary& Instance();
    /// A binding of its own, loaded now from where the component registry points: for looking at a component
    /// without touching the process's binding.
    static std::unique_ptr<FfmpegLibrary> LoadSeparately();
    FfmpegLibrary(const FfmpegLibrary&) = delete;
    FfmpegLibrary& operator=(const FfmpegLibrary&) = delete;
    ~FfmpegLibrary();

    /// The formats, codecs, utilities and scaler all loaded; the resampler may still be missing.
    bool IsLoaded() const { return loaded_.load(std::memory_order_acquire); }

    /// FFmpeg's number for one of ours, by the codec's name; nothing when the library does not know it.
    std::optional<int> FfmpegCodecId(CodecId codec);
    /// True when the library has an encoder for the codec.
    bool HasEncoder(CodecId codec);

    /// The threads an encoder of the codec is to take now, from the memory, the processors, the encoders open and
    /// the calling thread's priority.
    int32_t EncoderThreadCount(CodecId codec);
    /// The rule itself: only the MPEG video codecs and H.263+ get more than one thread, and none below 700 MiB of
    /// memory; an encoder opened beside others leaves them room.
    static int32_t EncoderThreadCount(CodecId codec, size_t availableMemory, int32_t processors, int32_t openCodecs,
                                      int threadPriority);
    /// Codecs opened through OpenCodec and not yet closed, with the streams of our own encoders that a session
    /// counts while it writes them.
    int32_t OpenCodecCount() const {
        const std::scoped_lock lock(mutex_);
        return openCodecs_;
    }
    /// A session's encoder stream opened (+1) or closed (-1): it counts as an open codec without loading anything.
    static void CountOpenCodecs(int32_t change);

    // Containers and files.
    const AVOutputFormat* GuessFormat(const char* shortName, const char* fileName);
    AVFormatContext* AllocFormatContext();
    /// A context for the muxer of that name, its output format set.
    AVFormatContext* AllocOutputContext(const char* formatName);
    void FreeContext(AVFormatContext* context);
    AVStream* NewStream(AVFormatContext* context, int id);
    int WriteHeader(AVFormatContext* context, AVDictionary** options);
    int WriteFrame(AVFormatContext* context, AVPacket* packet);
    int InterleavedWriteFrame(AVFormatContext* context, AVPacket* packet);
    int WriteTrailer(AVFormatContext* context);
    /// Opens the file (UTF-8) for writing.
    int IoOpen(AVIOContext** context, const char* fileName);
    int IoClose(AVIOContext* context);
    AVIOContext* AllocIoContext(unsigned char* buffer, int size, void* opaque,
                                int (*write)(void* opaque, const uint8_t* data, int size),
                                int64_t (*seek)(void* opaque, int64_t offset, int whence));
    void FreeIoContext(AVIOContext*& context);

    // Codecs.
    const AVCodec* FindEncoder(int codecId);
    AVCodecContext* AllocCodecContext(const AVCodec* codec);
    /// A context opened here counts as open until CloseCodec.
    [[nodiscard]] int OpenCodec(AVCodecContext* context, const AVCodec* codec, AVDictionary** options);
    /// Closes and frees the context, and clears the pointer.
    int CloseCodec(AVCodecContext*& context);
    AVFrame* AllocFrame();
    void FreeFrame(AVFrame*& frame);
    /// Buffers for the frame's format and size.
    int AllocFrameBuffer(AVFrame* frame);
    int MakeFrameWritable(AVFrame* frame);
    /// One picture or block of samples into the encoder; null drains it.
    int SendFrame(AVCodecContext* context, const AVFrame* frame);
    /// The next packet that the encoder has ready; AVERROR(EAGAIN) when it needs more.
    int ReceivePacket(AVCodecContext* context, AVPacket* packet);
    int PictureSize(int pixelFormat, int width, int height);
    /// Points the picture's planes into the buffer, laid out for the format and size.
    int PictureFill(AVFrame* picture, const uint8_t* buffer, int pixelFormat, int width, int height);
    AVPacket* AllocPacket();
    void UnrefPacket(AVPacket* packet);
    void FreePacket(AVPacket*& packet);

    // The scaler.
    SwsContext* ScaleContext(int sourceWidth, int sourceHeight, int sourceFormat, int width, int height, int format,
                             int flags);
    void FreeScaleContext(SwsContext* context);
    /// All `rows` of the source from its first; the rows written.
    int Scale(SwsContext* context, const uint8_t* const sourcePlanes[], const int sourceStrides[], int rows,
              uint8_t* const planes[], const int strides[]);

    // The resampler.
    SwrContext* SwrAlloc();
    SwrContext* SwrAllocSetOpts(SwrContext* context, uint64_t outLayout, int outFormat, int outRate, uint64_t inLayout,
                                int inFormat, int inRate);
    int SwrInit(SwrContext* context);
    int SwrConvert(SwrContext* context, uint8_t** out, int outCount, const uint8_t** in, int inCount);
    void SwrFree(SwrContext** context);

    // Utilities.
    void* Malloc(size_t size);
    void Free(void* block);
    /// Frees the block that the slot points at and clears the slot.
    void Freep(void* slot);
    int SamplesAlloc(uint8_t** planes, int* lineSize, int channels, int samples, int sampleFormat);
    /// The packed form of a sample format; -1 without the library.
    int AltSampleFormat(int sampleFormat);
    int64_t DefaultChannelLayout(int channels);
    int ChannelLayoutChannels(uint64_t layout);
    /// Bits of one sample of the format.
    int BitsPerSample(int sampleFormat);
    int64_t RescaleQ(int64_t value, FfmpegRational from, FfmpegRational to);
    FfmpegRational D2Q(double value, int maximum);
    int DictSet(AVDictionary** dictionary, const char* key, const char* value);
    void DictFree(AVDictionary** dictionary);

    struct Entries;

private:
    struct NeverLoads {};

    FfmpegLibrary();
    /// A binding that never loads and so fails every operation.
    explicit FfmpegLibrary(NeverLoads);
    /// The process's one binding, whether loaded or not.
    static FfmpegLibrary& Binding();
    void Load();
    void ResolveEntries(Entries& entries);
    void RegisterLockManager();
    /// The entry points as the last load left them: the empty table until the libraries loaded.
    const Entries& Table() const { return *table_.load(std::memory_order_acquire); }

    // Guards looking for the component, loading it and the count of open codecs.
    mutable std::mutex mutex_;
    std::atomic<bool> loaded_ = false;
    // The last load found the component installed.
    bool componentFound_ = false;
    int32_t openCodecs_ = 0;
    // In the order of loading.
    HMODULE avutil_ = nullptr;
    HMODULE swscale_ = nullptr;
    HMODULE swresample_ = nullptr;
    HMODULE avcodec_ = nullptr;
    HMODULE avformat_ = nullptr;
    // Published once, complete, when the libraries loaded; never changed after.
    std::atomic<const Entries*> table_;
    std::unique_ptr<Entries> ownedTable_;
};

/// The library's lock manager on critical sections: 0 creates one in the slot, 1 enters it, 2 leaves it, 3 deletes
/// it. Always 0.
int FfmpegLockCallback(void** mutex, int operation);

/// Remixers between channel layouts through the library's resampler; each gives nothing without the component.
ChannelRemixerFactory FfmpegChannelRemixers();

/// True when the process's binding is loaded and the library has an encoder for the codec.
bool FfmpegHasEncoder(CodecId codec);

/// Makes sure that the component is installed (as the "Video-onderdeel", reporting to the task): true when it is
/// there or its installation succeeded. `path` receives the component's path.
[[nodiscard]] bool EnsureFfmpegComponent(TaskContext& task, WideString* path = nullptr);

}  // namespace vesk
