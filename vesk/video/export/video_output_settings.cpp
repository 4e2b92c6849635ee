#include "vesk/video/video_output_settings.h"

#include <array>
#include <string_view>
#include <utility>

#include "vesk/core/data_folders.h"
#include "vesk/core/path.h"
#include "vesk/video/windows_media_runtime.h"
#include "vesk/video/windows_media_writer.h"

namespace vesk {
namespace {

using enum VideoOutputType;

constexpr std::array<std::pair<std::wstring_view, VideoOutputType>, 22> Extensions{{
    {L".avi", Avi},   {L".wmv", Wmv}, {L".asf", Wmv},   {L".mpg", Mpg},   {L".3gp", ThreeGp}, {L".mp4", Mp4},
    {L".m4v", M4v},   {L".mov", Mov}, {L".flv", Flv},   {L".dpg", Dpg},   {L".swf", Swf},     {L".rm", Rm},
    {L".gif", Gif},   {L".dv", Dv},   {L".m2ts", M2ts}, {L".mkv", Mkv},   {L".divx", Divx},   {L".xvid", Xvid},
    {L".apng", Apng}, {L".amv", Amv}, {L".ogv", Ogv},   {L".webm", Webm},
}};

/// The codecs of the general section's types.
std::pair<CodecId, CodecId> GeneralCodecs(VideoOutputType type) {
    switch (type) {
        case Swf:
            return {CodecId::FlashVideo, CodecId::Mp3};
        case Rm:
            return {CodecId::Rv20, CodecId::Ac3};
        case Ogv:
            return {CodecId::Theora, CodecId::Vorbis};
        case Webm:
            return {CodecId::Vp8, CodecId::Vorbis};
        default:
            return {CodecId::H264, CodecId::Aac};
    }
}

}  // namespace

VideoOutputSettings::VideoOutputSettings(VideoOutputType outputType) : type(outputType) {
    std::tie(general.video, general.audio) = GeneralCodecs(type);
    // The file is only named here; nothing writes it.
    if (type == VideoOutputType::Avi) avi.waveFormatFile = JoinPath(CreateUserDataFolder(), L"VideoOutput_AVI.wff");
    if (type == VideoOutputType::Wmv) {
        // Only a Windows Media output asks the runtime what it offers.
        if (WindowsMediaVersion() == WindowsMediaVersionId::V9) wmv.videoCodec = 1;
        const WmaCodecList codecs(wmv.runtime);
        const WmaCodecList::Choice choice = codecs.DefaultChoice();
        wmv.audioCodec = choice.codec;
        wmv.audioFormat = choice.format;
    }
}

namespace {

constexpr std::array<PlayerPreset, 4> DivxPresets{{
    {L"DivxMobile", L"Divx Mobile", 320, 240, 30.0, 600, 12'500, 640},
    {L"DivxHomeTheater", L"DivX Home Theater", 720, 576, 25.0, 4000, 8000, 3080},
    {L"DivxHD720p", L"DivX HD 720p", 1280, 720, 30.0, 8000, 32'000, 6144},
    {L"DivxHD1080p", L"DivX HD 1080p", 1920, 1080, 30.0, 20'000, 36'000, 16'776},
}};
constexpr std::array<PlayerPreset, 4> XvidPresets{{
    {L"XvidMobile", L"XviD Mobile", 352, 240, 30.0, 1334, 8000, 1048},
    {L"XvidHome", L"XviD-Home", 720, 576, 25.0, 4854, 8000, 3145},
    {L"XvidHD720", L"XviD HD 720", 1280, 720, 30.0, 9708, 16'000, 6291},
    {L"XvidHD1080", L"XviD HD 1080", 1920, 1080, 30.0, 20'480, 36'000, 16'769},
}};

}  // namespace

const PlayerPreset* DivxPreset(int32_t index) {
    return index >= 0 && index < 4 ? &DivxPresets[size_t(index)] : nullptr;
}

const PlayerPreset* XvidPreset(int32_t index) {
    return index >= 0 && index < 4 ? &XvidPresets[size_t(index)] : nullptr;
}

const PlayerPreset* PlayerPresetOf(const VideoOutputSettings& settings) {
    if (settings.type == Divx) return DivxPreset(settings.divx.preset);
    if (settings.type == Xvid) return XvidPreset(settings.xvid.preset);
    return nullptr;
}

bool FitToPreset(const PlayerPreset& preset, int32_t& width, int32_t& height, double& frameRate) {
    const int64_t w = width, h = height, maxW = preset.maxWidth, maxH = preset.maxHeight;
    bool changed = false;
    if (w > maxW || h > maxH) {
        changed = true;
        if (maxW * h == maxH * w) {
            width = preset.maxWidth;
            height = preset.maxHeight;
        } else if (maxW * h < maxH * w) {
            // Wider than the box: as wide as the box.
            width = preset.maxWidth;
            height = int32_t(maxW * h / w);
            height += height % 2;
        } else {
            height = preset.maxHeight;
            width = int32_t(maxH * w / h);
            width += width % 2;
        }
    }
    if (preset.frameRate > 0 && preset.frameRate <= frameRate) frameRate = preset.frameRate;
    return changed;
}

VideoOutputType OutputTypeFromExtension(const WideString& path) {
    const size_t separator = path.find_last_of(L"\\/");
    const size_t dot = path.find_last_of(L'.');
    if (dot == WideString::npos || (separator != WideString::npos && dot < separator)) return Unknown;
    const std::wstring_view extension = std::wstring_view(path).substr(dot);
    for (const auto& [name, type] : Extensions) {
        if (name == extension) return type;
    }
    return Unknown;
}

bool UsesGeneralSection(VideoOutputType type) {
    switch (type) {
        case Mp4:
        case Mov:
        case Flv:
        case Swf:
        case Rm:
        case Mkv:
        case Ogv:
        case Webm:
        case M4v:
            return true;
        default:
            return false;
    }
}

int32_t AudioQualityKbps(const AudioQuality& quality) {
    constexpr std::array<int32_t, 5> LevelKbps{64, 128, 160, 192, 320};
    if (!quality.qualityMode) return quality.kbps;
    return quality.level >= 0 && quality.level < 5 ? LevelKbps[size_t(quality.level)] : LevelKbps[3];
}

bool ForcesConstantRate(const VideoOutputSettings& settings) {
    switch (settings.type) {
        case Mpg:
        case Swf:
        case Rm:
        case Dv:
            return true;
        case Mp4:
            return settings.mp4.psp;
        default:
            return false;
    }
}

bool MayKeepVariableRate(const VideoOutputSettings& settings) {
    switch (settings.type) {
        case Avi:
            return settings.avi.route == 0 && settings.avi.pipelineCodec == 2;
        case Mp4:
        case Mov:
        case Flv:
        case Mkv:
        case M4v:
            return settings.general.video == CodecId::H264;
        case M2ts:
            return settings.m2ts.video == CodecId::H264;
        default:
            return false;
    }
}

namespace {

/// The codecs of the runtime's choice, as the system's encoders make them.
void DescribeWindowsMedia(const VideoOutputSettings::Wmv& wmv, SessionCodecs& codecs) {
    constexpr CodecId Videos[] = {CodecId::Wmv2, CodecId::Wmv3, CodecId::Mss2};
    codecs.video = wmv.videoCodec >= 0 && wmv.videoCodec < 3 ? Videos[wmv.videoCodec] : CodecId::None;
    codecs.quality = wmv.quality;
    codecs.videoBitRate = wmv.bitRate;
    codecs.audio = CodecId::None;
    codecs.globalHeaders = true;
    const WmaCodecList list(wmv.runtime);
    const std::optional<GUID> subtype = list.CodecSubtype(wmv.audioCodec);
    const std::optional<WmaCodecList::FormatInfo> format = list.Format(wmv.audioCodec, wmv.audioFormat);
    if (!subtype || !format) return;
    // The subtype's first four bytes are the format tag.
    switch (subtype->Data1) {
        case 0x161:
            codecs.audio = CodecId::WmaV2;
            break;
        case 0x162:
            codecs.audio = CodecId::WmaPro;
            break;
        case 0x0A:
            codecs.audio = CodecId::WmaVoice;
            break;
        default:
            break;
    }
    codecs.sampleRate = format->sampleRate;
    codecs.channels = format->channels;
    codecs.audioBitRate = format->bitRate;
}

}  // namespace

SessionCodecs DescribeOutputCodecs(const VideoOutputSettings& settings) {
    SessionCodecs codecs;
    codecs.type = settings.type;
    if (UsesGeneralSection(settings.type)) {
        const VideoOutputSettings::General& general = settings.general;
        codecs.video = general.video;
        codecs.audio = general.audio;
        codecs.videoQuality = general.videoQuality;
        codecs.audioKbps = AudioQualityKbps(general.audioQuality);
        codecs.maxChannels = general.keepSourceChannels ? 0 : general.maxChannels;
        codecs.ipod = settings.type == Mp4 ? settings.mp4.ipod : settings.type == M4v && settings.m4v.ipod;
    } else if (settings.type == Avi) {
        const VideoOutputSettings::Avi& avi = settings.avi;
        constexpr std::array<CodecId, 3> PipelineCodecs{CodecId::Mpeg4, CodecId::HuffYuv, CodecId::H264};
        const bool known = avi.route == 0 && avi.pipelineCodec >= 0 && avi.pipelineCodec < 3;
        codecs.video = known ? PipelineCodecs[size_t(avi.pipelineCodec)] : CodecId::None;
        codecs.audio = CodecId::Mp3;
        codecs.videoQuality = codecs.video == CodecId::H264 ? avi.h264 : avi.mpeg4;
        codecs.audioKbps = avi.audioKbps;
        codecs.sampleRate = avi.sampleRate;
        codecs.channels = avi.channels;
    } else if (settings.type == Mpg) {
        codecs.video = settings.mpg.video;
        codecs.audio = CodecId::Mp2;
        codecs.videoQuality = {.qualityMode = false, .kbps = settings.mpg.kbps};
        codecs.audioKbps = settings.mpg.audioKbps;
        codecs.sampleRate = settings.mpg.sampleRate;
        codecs.channels = 2;
    } else if (settings.type == ThreeGp) {
        codecs.video = settings.threeGp.video;
        codecs.audio = settings.threeGp.audio;
        codecs.videoQuality = settings.threeGp.mpeg4;
    } else if (settings.type == Dv) {
        codecs.video = CodecId::Dv;
        codecs.audio = CodecId::PcmS16Le;
        codecs.sampleRate = 48'000;
        codecs.channels = 2;
    } else if (settings.type == Divx || settings.type == Xvid) {
        codecs.video = CodecId::Mpeg4;
        codecs.audio = CodecId::Ac3;
        codecs.audioKbps = (settings.type == Divx ? settings.divx : settings.xvid).audioKbps;
    } else if (settings.type == Amv) {
        codecs.video = CodecId::Amv;
        codecs.audio = CodecId::AdpcmImaAmv;
        codecs.sampleRate = 22'050;
        codecs.channels = 1;
    } else if (settings.type == M2ts) {
        const VideoOutputSettings::M2ts& m2ts = settings.m2ts;
        codecs.video = m2ts.video;
        codecs.audio = m2ts.bluray ? m2ts.audio : CodecId::None;
        codecs.videoQuality = m2ts.h264;
        if (codecs.audio == CodecId::PcmBluray) {
            // Stereo at 96 kHz, as the stream's tables and clip information declare it.
            codecs.sampleRate = 96'000;
            codecs.channels = 2;
        }
    } else if (settings.type == Wmv) {
        DescribeWindowsMedia(settings.wmv, codecs);
    } else {
        codecs.video = CodecId::None;
        codecs.audio = CodecId::None;
    }
    return codecs;
}

void ApplyResolutionChoice(VideoOutputSettings& settings, int32_t choice) {
    constexpr std::array<int32_t, 3> Levels{4, 3, 1};
    if (settings.type == Wmv) {
        // The runtime has no quality levels: the choice sets the bit rate and its quality, and an unknown choice
        // counts as the high one.
        constexpr std::array<int32_t, 3> BitRates{8'192'000, 4'096'000, 1'024'000};
        constexpr std::array<int32_t, 3> Qualities{100, 70, 30};
        const size_t row = choice < 0 || choice > 2 ? 0 : size_t(choice);
        settings.wmv.bitRate = BitRates[row];
        settings.wmv.quality = Qualities[row];
        return;
    }
    if (choice < 0 || choice > 2) return;
    EncodingQuality* quality = nullptr;
    if (settings.type == Avi) {
        quality = &settings.avi.h264;
    } else if (settings.type == Mp4 || settings.type == Mov || settings.type == Mkv) {
        quality = &settings.general.videoQuality;
    }
    if (!quality) return;
    quality->level = Levels[size_t(choice)];
    if (choice == 0) quality->topQuality = 1;
}

}  // namespace vesk
