#include "vesk/core/components.h"
#include "vesk/video/encode_session.h"
#include "vesk/video/ffmpeg_library.h"
#include "vesk/video/video_output_settings.h"

// Which external encoder programs an output needs, and making them ready before its writer opens.

namespace vesk {
namespace {

constexpr wchar_t H264Encoder[] = L"x264enc5";
constexpr wchar_t Mp3Encoder[] = L"mp3el2";
constexpr wchar_t AmrEncoder[] = L"amrenc2";
constexpr wchar_t AacEncoder[] = L"aacenc3";
constexpr wchar_t Ac3Encoder[] = L"ac3enc";

bool Ensure(TaskContext& task, std::wstring_view id) {
    return EnsureComponent(task, id).has_value();
}

/// An AVI through our encoders: H.264 with sound from the MP3 program, or the library's codecs with its own MP3
/// encoder where it has one.
ComponentsReady EnsureAviComponents(TaskContext& task, const VideoOutputSettings::Avi& avi, uint32_t needs) {
    if (avi.route != 0) return ComponentsReady::Ready;
    if (avi.pipelineCodec == 2) {
        if ((needs & EncoderNeeds::Video) && !Ensure(task, H264Encoder)) return ComponentsReady::Failed;
        if ((needs & EncoderNeeds::Audio) && !Ensure(task, Mp3Encoder)) return ComponentsReady::Failed;
        return ComponentsReady::Ready;
    }
    if (!(needs & EncoderNeeds::Audio)) return ComponentsReady::Ready;
    if (!EnsureFfmpegComponent(task)) return ComponentsReady::Failed;
    if (!FfmpegHasEncoder(CodecId::Mp3) && !Ensure(task, Mp3Encoder)) return ComponentsReady::Failed;
    return ComponentsReady::Ready;
}

bool EnsureAudioComponent(TaskContext& task, const SessionCodecs& codecs) {
    switch (codecs.audio) {
        case CodecId::AmrNb:
            return FfmpegHasEncoder(CodecId::AmrNb) || Ensure(task, AmrEncoder);
        case CodecId::Mp3:
            // Our own session encodes MP3 only through the program, whatever the library has.
            if (FfmpegHasEncoder(CodecId::Mp3) && !EncodeSession::SupportsOutput(codecs)) return true;
            return Ensure(task, Mp3Encoder);
        case CodecId::Aac:
            return GetComponentPath(AacEncoder).has_value() || Ensure(task, AacEncoder);
        case CodecId::Ac3:
            return FfmpegHasEncoder(CodecId::Ac3) || Ensure(task, Ac3Encoder);
        default:
            return true;
    }
}

}  // namespace

ComponentsReady EnsureEncoderComponents(TaskContext& task, const VideoOutputSettings& settings, uint32_t needs) {
    if (task.IsCancelled()) return ComponentsReady::Cancelled;
    // Windows Media has the system's encoders.
    if (settings.type == VideoOutputType::Unknown || settings.type == VideoOutputType::Wmv)
        return ComponentsReady::Ready;
    if (settings.type == VideoOutputType::Avi) return EnsureAviComponents(task, settings.avi, needs);
    if ((needs & EncoderNeeds::Ffmpeg) && !EnsureFfmpegComponent(task)) return ComponentsReady::Failed;
    if (task.IsCancelled()) return ComponentsReady::Cancelled;
    SessionCodecs codecs;
    if (!DescribeOutputCodecs(settings, codecs)) return ComponentsReady::Failed;
    if ((needs & EncoderNeeds::Video) && codecs.video == CodecId::H264 && !Ensure(task, H264Encoder))
        return ComponentsReady::Failed;
    if ((needs & EncoderNeeds::Audio) && !EnsureAudioComponent(task, codecs)) return ComponentsReady::Failed;
    return ComponentsReady::Ready;
}

}  // namespace vesk
