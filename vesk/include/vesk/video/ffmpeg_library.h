#pragma once

#include <windows.h>

#include <atomic>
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
struct AVCodecDescriptor;
struct AVFormatContext;
struct AVIOContext;
struct AVOutputFormat;
struct AVPacket;
struct AVStream;

namespace vesk {

/// FFmpeg's libraries, loaded at run time from the component "ffmpeg23" and never linked: every call goes through
/// the entry points found here, and with the component missing each answers its failure value. A load that failed
/// is tried again once the component is there, so that installing it needs no restart.
class FfmpegLibrary {
public:
    static constexpr std::wstring_view ComponentId = L"ffmpeg23";

    /// The process's one binding, loaded (or tried again) now.
    static FfmpegLibrary& Instance();
    bool IsLoaded() const { return loaded_; }

    /// FFmpeg's number for one of ours, by the codec's name; nothing when the library does not know it.
    std::optional<int> FfmpegCodecId(CodecId codec);
    /// True when the library has an encoder for the codec.
    bool HasEncoder(CodecId codec);

    /// Opens an encoder on its context, as avcodec_open2 does; a context opened here counts as open until it is
    /// freed through FreeCodecContext.
    int OpenCodec(AVCodecContext* context, const AVCodec* codec, AVDictionary** options);
    void FreeCodecContext(AVCodecContext*& context);
    /// The threads an encoder of the codec is to take now, from the memory, the processors, the encoders open and
    /// the calling thread's priority.
    int32_t EncoderThreadCount(CodecId codec);
    /// The rule itself: only the MPEG video codecs get more than one thread, and none below 700 MiB of memory; an
    /// encoder opened beside others leaves them room.
    static int32_t EncoderThreadCount(CodecId codec, size_t availableMemory, int32_t processors, int32_t openCodecs,
                                      int threadPriority);

    // The operations of the muxer; each gives null or a negative number without the library.
    AVFormatContext* AllocOutputContext(const char* formatName);
    void FreeContext(AVFormatContext* context);
    AVStream* NewStream(AVFormatContext* context);
    AVIOContext* AllocIoContext(unsigned char* buffer, int size, void* opaque,
                                int (*write)(void* opaque, const uint8_t* data, int size),
                                int64_t (*seek)(void* opaque, int64_t offset, int whence));
    void FreeIoContext(AVIOContext*& context);
    /// With one option of the muxer where a name is given.
    int WriteHeader(AVFormatContext* context, const char* optionName = nullptr, const char* optionValue = nullptr);
    int InterleavedWriteFrame(AVFormatContext* context, AVPacket* packet);
    int WriteTrailer(AVFormatContext* context);
    AVPacket* AllocPacket();
    void FreePacket(AVPacket*& packet);
    void* Malloc(size_t size);
    void Free(void* block);

    /// One of the libraries, for code that calls more of it than the muxer does.
    enum class Module { Util, Codec, Format, Scale };
    /// The entry point of that name, or null without the library.
    void* Find(Module module, const char* name) const;

private:
    FfmpegLibrary() = default;
    void Load();

    std::mutex mutex_;
    bool loaded_ = false;
    std::atomic<int32_t> openCodecs_ = 0;
    HMODULE avutil_ = nullptr;
    HMODULE avcodec_ = nullptr;
    HMODULE avformat_ = nullptr;
    HMODULE swresample_ = nullptr;
    HMODULE swscale_ = nullptr;
};

/// Remixers between channel layouts through the library's resampler; each gives nothing without the component.
ChannelRemixerFactory FfmpegChannelRemixers();

/// Makes sure that the component is installed, and loads it: true when the library can be used.
[[nodiscard]] bool EnsureFfmpegComponent(TaskContext& task);

}  // namespace vesk
