#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "vesk/audio/sound_writer.h"
#include "vesk/core/strings.h"
#include "vesk/video/frame_sink.h"
#include "vesk/video/video_format.h"

namespace vesk {

/// The sound codecs of the Windows Media Format runtime: codecs and their formats are numbered as the runtime lists
/// them. Every query fails without the runtime.
class WmaCodecList {
public:
    struct FormatInfo {
        int32_t sampleRate = 0;
        int32_t channels = 0;
        int32_t bitRate = 0;  ///< bit/s.
    };
    struct Choice {
        uint32_t codec = 0;
        uint32_t format = 0;
    };

    explicit WmaCodecList(const WideString& library = L"wmvcore.dll");
    WmaCodecList(const WmaCodecList&) = delete;
    WmaCodecList& operator=(const WmaCodecList&) = delete;
    ~WmaCodecList();

    bool IsOpen() const;
    /// The subtype of the codec's first format.
    std::optional<GUID> CodecSubtype(uint32_t codec) const;
    std::optional<uint32_t> FindCodec(const GUID& subtype) const;
    std::optional<FormatInfo> Format(uint32_t codec, uint32_t format) const;
    struct FormatMatch {
        uint32_t index = 0;
        bool found = false;
    };
    /// The first format of that rate and channel count whose bit rate lies within 24 bit/s of `bitRate`; without one,
    /// not found and the codec's last format.
    FormatMatch FindFormat(uint32_t codec, int32_t sampleRate, int32_t channels, int32_t bitRate) const;
    /// WMA 8 or 9 at 44,100 Hz stereo and 128 kbit/s; codec 0, format 0 when there is none.
    Choice DefaultChoice() const;

private:
    struct Codecs;
    std::unique_ptr<Codecs> codecs_;
};

/// Writes .wmv and .asf files through the Windows Media Format runtime, loaded by name at run time. The owner makes
/// the frame sink and the sound writer, starts the writer, writes, and ends with Finish; the file is written beside the
/// target and takes its place only when the runtime completed it. Under Wine the system's runtime counts as missing.
class WindowsMediaWriter {
public:
    static constexpr wchar_t SystemLibrary[] = L"wmvcore.dll";

    /// `library` is the runtime's file name; another than the system's is loaded under Wine as well.
    WindowsMediaWriter(const WideString& path, bool liveSource, const WideString& library = SystemLibrary);
    WindowsMediaWriter(const WindowsMediaWriter&) = delete;
    WindowsMediaWriter& operator=(const WindowsMediaWriter&) = delete;
    ~WindowsMediaWriter();

    bool IsOpen() const;
    /// Pictures compressed as WMV2, WMV3 or MSS2 (`fourCc`) at `bitRate` bit/s and quality 0-100. The failed sink when
    /// the stream cannot be added.
    FrameSinkRef CreateFrameSink(const VideoFormat& format, uint32_t fourCc, int32_t bitRate, int32_t quality);
    /// 16-bit sound of that rate and channel count, compressed with format `format` of audio codec `codec` of the
    /// runtime's list. WMA 9 with more channels than the sound takes the format with the sound's rate and channels
    /// at the same rate per channel, else the default choice, whose rate and channel count the writer then asks for.
    /// A discarding writer when the stream cannot be added; asked again, the writer made first.
    SoundWriterRef CreateSoundWriter(int32_t sampleRate, int32_t channels, uint32_t codec, uint32_t format);
    [[nodiscard]] bool Start();
    /// Ends the writing and puts the file in place. True only when every picture was written and the runtime
    /// completed the file.
    [[nodiscard]] bool Finish();

    struct Runtime;

private:
    std::shared_ptr<Runtime> runtime_;
};

}  // namespace vesk
