/*
 * Holds the rules for a film's output settings: defaults, player presets, and the translation of a
 * type's section into the codec description that encoders are chosen by. The output type steers
 * nearly all of it, through switches that pick either the general section, shared by several
 * types, or a section of the type's own. Setting defaults fills the record first; later steps fit
 * the frames to a preset or apply a resolution choice, and DescribeOutputCodecs reads the outcome
 * without changing it. Small integer helpers for ratios and scaling close the code.
 */
#include "vesk/video/video_output_settings.h"

#include <array>
#include <string_view>
#include <utility>

#include "vesk/core/data_folders.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/video/acm_encoder.h"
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
    // The default serves the rest of UsesGeneralSection: Mp4, Mov, Flv, Mkv and M4v.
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
    // A new record's video qualities have no bit rate and nothing carried; the defaults then fill the type's own.
    for (EncodingQuality* quality : {&general.videoQuality, &avi.h264, &avi.mpeg4, &threeGp.mpeg4, &m2ts.h264})
        *quality = EncodingQuality{};
    SetOutputTypeDefaults(*this);
}

namespace {

/// The name of a format file in the user's data folder: the section's name, the output's mark and ".wff". The folder
/// is made when missing; nothing writes the file here.
WideString FormatFilePath(const VideoOutputSettings& settings, std::wstring_view mark) {
    return JoinPath(CreateUserDataFolder(), settings.section + L"_" + WideString(mark) + L".wff");
}

// Unlike the other types' defaults, these reach beyond the record: they overwrite two stored
// settings and write the wave format file. The results of those writes are ignored, so the record
// is filled even when storing fails.
void SetXvidDefaults(VideoOutputSettings& settings) {
    settings.xvid = {};
    // The compressor and the sound format of an Xvid film through DirectShow live in the settings as well.
    (void)WriteSettingString(settings.section, L"XVID_DirectShow_EncoderMoniker", L"");
    settings.xvidDirectShow.compressor.clear();
    const WideString formatFile = FormatFilePath(settings, L"XVID");
    (void)WriteSettingString(settings.section, L"XVID_DirectShow_WaveFileFormatPath", formatFile);
    settings.xvidDirectShow.waveFormatFile = formatFile;
    (void)DefaultWaveFormatBlock().WriteFile(formatFile);
}

void SetWindowsMediaDefaults(VideoOutputSettings::Wmv& wmv) {
    // The runtime is kept across the reset because the codec list below is built from it; the
    // default codec and format are indexes into that list.
    const WideString runtime = wmv.runtime;
    wmv = {};
    wmv.runtime = runtime;
    // Only a Windows Media output asks the runtime what it offers.
    if (WindowsMediaVersion() == WindowsMediaVersionId::V9) wmv.videoCodec = 1;
    const WmaCodecList codecs(wmv.runtime);
    const WmaCodecList::Choice choice = codecs.DefaultChoice();
    wmv.audioCodec = choice.codec;
    wmv.audioFormat = choice.format;
}

/// The section of the type itself.
void SetOwnSectionDefaults(VideoOutputSettings& settings) {
    switch (settings.type) {
        case Avi:
            settings.avi = {};
            settings.avi.waveFormatFile = FormatFilePath(settings, L"AVI");
            return;
        case Wmv:
            SetWindowsMediaDefaults(settings.wmv);
            return;
        case Xvid:
            SetXvidDefaults(settings);
            return;
        default:
            break;
    }
    // The other sections hold nothing but their defaults.
    const auto reset = [&settings](VideoOutputType type, auto& section) {
        // Only the section of the current type is cleared; the others keep their values. A type
        // with no section here, such as Mov or Mkv, passes through untouched, its codecs having
        // been set in the general section.
        if (settings.type == type) section = {};
    };
    reset(Mpg, settings.mpg);
    reset(ThreeGp, settings.threeGp);
    reset(Mp4, settings.mp4);
    reset(M4v, settings.m4v);
    reset(Dpg, settings.dpg);
    reset(Dv, settings.dv);
    reset(M2ts, settings.m2ts);
    reset(Unlisted, settings.unlisted);
    reset(Divx, settings.divx);
    reset(Amv, settings.amv);
}

}  // namespace

void SetOutputTypeDefaults(VideoOutputSettings& settings) {
    // Without a section name nothing at all is changed, neither the picture nor the codecs. The
    // name also goes into the format files' paths and the stored settings.
    if (settings.section.empty()) return;
    settings.picture = PictureSettings{.width = 768, .height = 576, .frameRate = 30.0};
    settings.pictureCarried.flag2 = true;
    if (UsesGeneralSection(settings.type)) {
        settings.general = {};
        // This must follow the reset of the general section, which would otherwise wipe the codecs
        // just chosen.
        std::tie(settings.general.video, settings.general.audio) = GeneralCodecs(settings.type);
    }
    // Mp4 and M4v get both: their codecs come from the general section, their flags from their
    // own.
    SetOwnSectionDefaults(settings);
}

GUID WindowsMediaVideoSubtype(const VideoOutputSettings::Wmv& wmv) {
    // The media subtypes of the four-character codes.
    constexpr uint32_t Codes[] = {0x32564D57, 0x33564D57, 0x3253534D};  // WMV2, WMV3, MSS2
    // An unknown index gives the zero GUID, which CodecFromSubtype turns into no codec. Index 1
    // gives 0x33564D57, whose bytes in memory read "WMV3".
    if (wmv.videoCodec < 0 || wmv.videoCodec > 2) return GUID{};
    return GUID{Codes[wmv.videoCodec], 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

namespace {

// A preset is stored as its position in this table, so reordering the rows changes what a saved
// setting means. The lookups below repeat the row count as 4.
constexpr std::array<PlayerPreset, 4> DivxPresets{{
    {L"DivxMobile", L"Divx Mobile", 320, 240, 30.0, 600, 12'500, 640, 1},
    {L"DivxHomeTheater", L"DivX Home Theater", 720, 576, 25.0, 4000, 8000, 3080, 1},
    {L"DivxHD720p", L"DivX HD 720p", 1280, 720, 30.0, 8000, 32'000, 6144, 2},
    {L"DivxHD1080p", L"DivX HD 1080p", 1920, 1080, 30.0, 20'000, 36'000, 16'776, 2},
}};
constexpr std::array<PlayerPreset, 4> XvidPresets{{
    {L"XvidMobile", L"XviD Mobile", 352, 240, 30.0, 1334, 8000, 1048, 2},
    {L"XvidHome", L"XviD-Home", 720, 576, 25.0, 4854, 8000, 3145, 2},
    {L"XvidHD720", L"XviD HD 720", 1280, 720, 30.0, 9708, 16'000, 6291, 2},
    {L"XvidHD1080", L"XviD HD 1080", 1920, 1080, 30.0, 20'480, 36'000, 16'769, 2},
}};

}  // namespace

// Null means that no preset applies, and ApplyPresetLimits then leaves the frames alone. The
// pointer refers to a static table and stays valid.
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

// Shrinks a size into the preset's box and never enlarges it. The result tells of the size only: a
// lowered frame rate alone still returns false.
bool FitToPreset(const PlayerPreset& preset, int32_t& width, int32_t& height, double& frameRate) {
    // The ratios are compared by cross-multiplying, in 64 bits so that the products of large sizes
    // cannot overflow.
    const int64_t w = width, h = height, maxW = preset.maxWidth, maxH = preset.maxHeight;
    bool changed = false;
    if (w > maxW || h > maxH) {
        changed = true;
        // With equal ratios the box itself is the answer, free of rounding: 1920x1080 into
        // 1280x720 compares 1,382,400 with 1,382,400.
        if (maxW * h == maxH * w) {
            width = preset.maxWidth;
            height = preset.maxHeight;
        } else if (maxW * h < maxH * w) {
            // Wider than the box: as wide as the box.
            width = preset.maxWidth;
            // 1920x800 into 1280x720 gives 1280 * 800 / 1920 = 533, made even as 534 on the next
            // line. Since the boxes in the tables have even sides, rounding up cannot leave them.
            height = int32_t(maxW * h / w);
            height += height % 2;
        } else {
            height = preset.maxHeight;
            // 1440x1080 into 1280x720 gives height 720 and width 720 * 1440 / 1080 = 960.
            width = int32_t(maxH * w / h);
            width += width % 2;
        }
    }
    // The preset's rate is a ceiling: with 30, a film at 60 drops to 30 and one at 25 stays at 25.
    if (preset.frameRate > 0 && preset.frameRate <= frameRate) frameRate = preset.frameRate;
    return changed;
}

void ApplyPresetLimits(VideoOutputSettings& settings, VideoFormat& frames) {
    const PlayerPreset* preset = PlayerPresetOf(settings);
    if (!preset) return;
    int32_t width = frames.image.width, height = frames.image.height;
    // The frame rate is passed by reference and changes in the format at once, while width and
    // height are copies that go back only when the size had to change.
    settings.picture.setSize = FitToPreset(*preset, width, height, frames.frameRate);
    if (settings.picture.setSize) {
        // The image description is built anew for the fitted size, and the constructor is not
        // given the aspect, so that is carried over by hand.
        ImageInfo fitted(frames.image.format, width, height);
        fitted.aspectX = frames.image.aspectX;
        fitted.aspectY = frames.image.aspectY;
        frames.image = fitted;
    }
    // Set in both cases, so the picture settings always match the frames once a preset applies.
    settings.picture.width = frames.image.width;
    settings.picture.height = frames.image.height;
}

VideoOutputType OutputTypeFromExtension(const WideString& path) {
    const size_t separator = path.find_last_of(L"\\/");
    const size_t dot = path.find_last_of(L'.');
    // A dot before the last separator belongs to a folder: "C:\a.b\film" has no extension.
    if (dot == WideString::npos || (separator != WideString::npos && dot < separator)) return Unknown;
    const std::wstring_view extension = std::wstring_view(path).substr(dot);
    for (const auto& [name, type] : Extensions) {
        if (name == extension) return type;
    }
    return Unknown;
}

// Decides both which types get general defaults and which are described from the general section.
// A type added here also needs a pair in GeneralCodecs, unless H.264 with AAC suits it.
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
    // A level outside 0 to 4 counts as level 3, 192 kbps. Outside quality mode the stored rate is
    // returned unchecked.
    return quality.level >= 0 && quality.level < 5 ? LevelKbps[size_t(quality.level)] : LevelKbps[3];
}

bool ForcesConstantRate(const VideoOutputSettings& settings) {
    switch (settings.type) {
        case Avi:
            // The one DirectShow compressor that cannot take frames at irregular times.
            return settings.avi.route == 1 &&
                   settings.avi.compressor ==
                       L"@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\ffdshow video encoder";
        case Mpg:
        case Swf:
        case Rm:
        case Dv:
            return true;
        case Mp4:
            // The flag counts for Mp4 only; an M4v that has it set falls to the default.
            return settings.mp4.psp;
        default:
            return false;
    }
}

// True only where the video is H.264. It does not look at ForcesConstantRate, and for an Mp4 with
// the psp flag and H.264 both answer true, so a caller has to give one of them precedence.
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

// The way back from WindowsMediaVideoSubtype, by the first field alone. The codes stand in both
// places and have to agree.
CodecId CodecFromSubtype(const GUID& subtype) {
    switch (subtype.Data1) {
        case 0x33564D57:  // WMV3
            return CodecId::Wmv3;
        case 0x32564D57:  // WMV2
            return CodecId::Wmv2;
        case 0x3253534D:  // MSS2
            return CodecId::Mss2;
        default:
            return CodecId::None;
    }
}

/// The codecs of the runtime's choice, as the system's encoders make them.
void DescribeWindowsMedia(const VideoOutputSettings::Wmv& wmv, SessionCodecs& codecs) {
    codecs.quality = wmv.quality;
    codecs.videoBitRate = wmv.bitRate;
    // Set before the lookups, so that leaving early below still describes the video, with no
    // sound.
    codecs.audio = CodecId::None;
    codecs.globalHeaders = true;
    codecs.video = CodecFromSubtype(WindowsMediaVideoSubtype(wmv));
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
    // These are filled in even when the tag is none of the three above and the audio codec stays
    // None.
    codecs.sampleRate = format->sampleRate;
    codecs.channels = format->channels;
    codecs.audioBitRate = format->bitRate;
}

}  // namespace

// Starts from a blank description, so nothing of the caller's earlier one survives. False means
// that the type has no case here, as with Unknown, Dpg and Apng; EnsureEncoderComponents treats
// that as a failure.
bool DescribeOutputCodecs(const VideoOutputSettings& settings, SessionCodecs& codecs) {
    codecs = SessionCodecs{.type = settings.type,
                           .video = CodecId::None,
                           .audio = CodecId::None,
                           .videoQuality = {.qualityMode = false, .level = 0},
                           .audioKbps = 0,
                           .globalHeaders = false};
    if (UsesGeneralSection(settings.type)) {
        const VideoOutputSettings::General& general = settings.general;
        codecs.video = general.video;
        codecs.audio = general.audio;
        codecs.videoQuality = general.videoQuality;
        AudioQuality audioQuality = general.audioQuality;
        // Out-of-range levels are mended in the copies only; the settings keep what they hold.
        if (codecs.videoQuality.level < 0 || codecs.videoQuality.level > 4) codecs.videoQuality.level = 3;
        if (audioQuality.level < 0 || audioQuality.level > 4) audioQuality.level = 3;
        codecs.audioKbps = AudioQualityKbps(audioQuality);
        codecs.maxChannels = general.keepSourceChannels ? 0 : general.maxChannels;
    }
    switch (settings.type) {
        case Avi: {
            // Through DirectShow the graph's own filters choose: nothing to describe.
            const VideoOutputSettings::Avi& avi = settings.avi;
            // Set before the route is looked at, so it can be true for a DirectShow output whose
            // codecs stay None.
            codecs.aviPipelineH264 = avi.pipelineCodec == 2;
            if (avi.route != 0) return true;
            constexpr std::array<CodecId, 3> PipelineCodecs{CodecId::Mpeg4, CodecId::HuffYuv, CodecId::H264};
            const bool known = avi.pipelineCodec >= 0 && avi.pipelineCodec < 3;
            codecs.video = known ? PipelineCodecs[size_t(avi.pipelineCodec)] : CodecId::None;
            if (codecs.video == CodecId::Mpeg4) codecs.videoQuality = avi.mpeg4;
            if (codecs.video == CodecId::H264) codecs.videoQuality = avi.h264;
            // The rate below, worked out: mono at 64 kbps is described as 64 / 1 * 2 = 128, stereo
            // at 128 stays 128. The whole-number division comes first, so six channels at 320 give
            // 53 * 2 = 106. Zero channels skip the division.
            codecs.audio = CodecId::Mp3;
            // The section's rate is the whole stream's; the description's is that of two of its channels.
            codecs.audioKbps = avi.channels != 0 ? avi.audioKbps / avi.channels * 2 : avi.audioKbps;
            codecs.sampleRate = avi.sampleRate;
            codecs.channels = avi.channels;
            return true;
        }
        case Wmv:
            DescribeWindowsMedia(settings.wmv, codecs);
            return true;
        // The library's writer takes the rates and sizes of these from the type's own section.
        case Mpg:
            codecs.video = settings.mpg.video;
            codecs.audio = CodecId::Mp2;
            return true;
        case ThreeGp:
            codecs.video = settings.threeGp.video;
            codecs.audio = settings.threeGp.audio;
            return true;
        case Mp4:
        case M4v: {
            const VideoOutputSettings::Mp4Flags& flags = settings.type == Mp4 ? settings.mp4 : settings.m4v;
            // The handheld console plays its other codecs with sound at 24 kHz only.
            if (flags.psp && codecs.video != CodecId::H264) codecs.sampleRate = 24'000;
            codecs.ipod = flags.ipod;
            // An M4v with the flag still gets the 24 kHz above for codecs other than H.264, but is
            // not described as psp.
            codecs.psp = settings.type == Mp4 && flags.psp;
            codecs.globalHeaders = true;
            return true;
        }
        case Mov:
        case Mkv:
            codecs.globalHeaders = true;
            return true;
        case Flv:
            // Any other video codec leaves the sample rate and channels as the blank description
            // has them.
            if (codecs.video == CodecId::FlashVideo) {
                codecs.sampleRate = 22'050;
                codecs.channels = 1;
            } else if (codecs.video == CodecId::H264) {
                codecs.sampleRate = 44'100;
            }
            codecs.globalHeaders = true;
            return true;
        // The general section has already said everything about these four.
        case Swf:
        case Rm:
        case Ogv:
        case Webm:
            return true;
        // The audio codec stays None: a GIF is described without sound.
        case Gif:
            codecs.video = CodecId::Gif;
            return true;
        case Dv:
            codecs.video = CodecId::Dv;
            codecs.audio = CodecId::PcmS16Le;
            return true;
        case M2ts:
            codecs.video = settings.m2ts.video;
            codecs.audio = settings.m2ts.audio;
            codecs.videoQuality = settings.m2ts.h264;
            codecs.startMs = settings.m2ts.startMs;
            codecs.bluray = settings.m2ts.bluray;
            codecs.wide = settings.m2ts.wide;
            // Stereo at 96 kHz, as the stream's tables and clip information declare it.
            codecs.sampleRate = 96'000;
            codecs.channels = 2;
            return true;
        case Unlisted:
            codecs.video = settings.unlisted.video;
            codecs.audio = settings.unlisted.audio;
            codecs.sampleRate = settings.unlisted.sampleRate;
            return true;
        case Divx:
        case Xvid:
            codecs.video = CodecId::Mpeg4;
            codecs.audio = CodecId::Ac3;
            return true;
        case Amv:
            codecs.video = CodecId::Amv;
            codecs.audio = CodecId::AdpcmImaAmv;
            return true;
        default:
            return false;
    }
}

void ApplyResolutionToOutputSettings(VideoOutputSettings& settings, int32_t choice) {
    // Choices 0, 1 and 2 run from the highest quality down and become levels 4, 3 and 1.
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
    // Here, unlike for Windows Media, an unknown choice changes nothing.
    if (choice < 0 || choice > 2) return;
    EncodingQuality* quality = nullptr;
    if (settings.type == Avi) {
        // Only the H.264 quality moves; an AVI set to another pipeline codec keeps its own.
        quality = &settings.avi.h264;
    } else if (settings.type == Mp4 || settings.type == Mov || settings.type == Mkv) {
        quality = &settings.general.videoQuality;
    }
    // The remaining types, M4v and Flv among them, ignore the choice.
    if (!quality) return;
    quality->level = Levels[size_t(choice)];
    // The other choices leave this field as it was.
    if (choice == 0) quality->topQuality = 1;
}

// Euclid's method. A zero b returns a, and two zeros return 0, which a caller must not divide by.
// The sign follows the remainders, so 4 and -6 give -2.
int32_t GreatestCommonDivisor(int32_t a, int32_t b) {
    // In 64 bits, so that the lowest value divided by -1 cannot overflow.
    int64_t x = a;
    int64_t y = b;
    while (static_cast<uint32_t>(y) != 0) {
        const int64_t rest = x % y;
        x = y;
        y = rest;
    }
    return static_cast<int32_t>(x);
}

void ReduceRatio(int32_t& first, int32_t& second) {
    // For 768:576 the remainder is 192 and the divisor of 576 and 192 is 192, which leaves 4:3.
    // With a zero second value the first divides itself, so 5:0 becomes 1:0.
    const int32_t divisor =
        second != 0 ? GreatestCommonDivisor(second, static_cast<int32_t>(int64_t{first} % second)) : first;
    // Reached with both values zero; the ratio then stays 0:0.
    if (divisor == 0) return;
    first = static_cast<int32_t>(int64_t{first} / divisor);
    second = static_cast<int32_t>(int64_t{second} / divisor);
}

// Computes b * c / d, cut toward zero: 720, 16 and 9 give 1280. The fallback serves only a zero c
// or d; a zero b gives 0.
int32_t MulDivClamped(int32_t fallback, int32_t b, int32_t c, int32_t d) {
    if (c == 0 || d == 0) return fallback;
    // The product fits in 64 bits, but the quotient keeps just its low 32: 3,000,000,000 turns
    // negative here and ends as 0.
    const auto value = static_cast<int32_t>(static_cast<uint32_t>(int64_t{b} * c / d));
    return value > 0 ? value : 0;
}

}  // namespace vesk
