// Puts streams that other encoders made into our container writers, for the tests to check with other players:
//   video_mux mp4|mov|avi|m2ts VIDEO.h264 AUDIO OUTPUT [small | TIMES]
// VIDEO is H.264 in Annex B with an access unit delimiter before each frame, at 25 frames a second and without
// frames out of order. AUDIO is ADTS AAC for mp4 and mov, MP3 for avi, and 16-bit stereo PCM at 48 kHz for m2ts.
// "small" lowers the writers' limits, so that a short film takes the forms of a very long one. TIMES is a file of the
// video's times, for frames out of order: its time base as "1/12800" on the first line, then "pts,dts" for each frame
// in stream order.
//   video_mux gif OUTPUT COUNT RATE
// writes COUNT frames of a moving bar at RATE frames a second as an animated GIF.
#include <windows.h>

#include <cstdio>
#include <memory>

#include "vesk/core/file_stream.h"
#include "vesk/image/gdiplus_session.h"
#include "vesk/video/animated_gif_writer.h"
#include "vesk/video/annex_b.h"
#include "vesk/video/avi_writer.h"
#include "vesk/video/mp4_writer.h"
#include "vesk/video/ts_writer.h"

using namespace vesk;

namespace {

constexpr double FrameRate = 25;

std::vector<EncodedPacket> AccessUnits(ByteSpan stream) {
    std::vector<EncodedPacket> units;
    const auto begin = [&](size_t at) {
        units.push_back({static_cast<int64_t>(units.size()), static_cast<int64_t>(units.size()), {1, 25}, false, {}});
        units.back().data.assign(stream.begin() + at, stream.end());
    };
    // Each delimiter (NAL type 9) starts a unit; the previous one ends there.
    std::vector<size_t> starts;
    for (size_t at = FindStartCode(stream, 0); at < stream.size(); at = FindStartCode(stream, at + 3)) {
        if (at + 3 < stream.size() && (stream[at + 3] & 0x1F) == 9) {
            starts.push_back(at > 0 && stream[at - 1] == 0 ? at - 1 : at);
        }
    }
    for (size_t i = 0; i < starts.size(); ++i) {
        begin(starts[i]);
        units.back().data.resize((i + 1 < starts.size() ? starts[i + 1] : stream.size()) - starts[i]);
        for (const ByteSpan nal : SplitNalUnits(units.back().data)) {
            units.back().key |= (nal[0] & 0x1F) == 5;
        }
    }
    return units;
}

struct AacStream {
    ByteBuffer config;
    std::vector<EncodedPacket> frames;
};

AacStream AdtsFrames(ByteSpan stream) {
    AacStream aac;
    for (size_t at = 0; at + 7 <= stream.size();) {
        const size_t length = (stream[at + 3] & 3) << 11 | stream[at + 4] << 3 | stream[at + 5] >> 5;
        const size_t header = stream[at + 1] & 1 ? 7 : 9;
        if (length <= header || at + length > stream.size()) {
            break;
        }
        if (aac.config.empty()) {
            const uint32_t profile = (stream[at + 2] >> 6) + 1, rateIndex = (stream[at + 2] >> 2) & 0x0F;
            const uint32_t channels = (stream[at + 2] & 1) << 2 | stream[at + 3] >> 6;
            const uint32_t config = profile << 11 | rateIndex << 7 | channels << 3;
            aac.config = {static_cast<uint8_t>(config >> 8), static_cast<uint8_t>(config)};
        }
        aac.frames.push_back({NoTime, NoTime, {1, 44100}, true, {}});
        aac.frames.back().data.assign(stream.begin() + at + header, stream.begin() + at + length);
        at += length;
    }
    return aac;
}

// Blu-ray LPCM: 480 stereo frames of 24-bit samples behind a 4-byte header, as the LPCM encoder makes them.
std::vector<EncodedPacket> LpcmPackets(ByteSpan pcm) {
    std::vector<EncodedPacket> packets;
    for (size_t at = 0; at < pcm.size(); at += 960 * 2) {
        EncodedPacket packet{static_cast<int64_t>(packets.size()) * 480, NoTime, {1, 48000}, true, {}};
        packet.data = {0x0B, 0x40, 0x31, static_cast<uint8_t>(packets.empty() ? 0xE0 : 0xC0)};
        for (size_t i = 0; i < 960; ++i) {
            const size_t sample = at + 2 * i;
            const int16_t value =
                sample + 1 < pcm.size() ? static_cast<int16_t>(pcm[sample] | pcm[sample + 1] << 8) : 0;
            packet.data.insert(packet.data.end(), {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value), 0});
        }
        packets.push_back(std::move(packet));
    }
    return packets;
}

// Video and audio in the order of their times, as an encoder session hands them over.
template <class WriteVideo, class WriteAudio>
bool Interleave(std::vector<EncodedPacket>& video, std::vector<EncodedPacket>& audio, double audioFrameSeconds,
                WriteVideo writeVideo, WriteAudio writeAudio) {
    size_t a = 0;
    for (size_t v = 0; v < video.size(); ++v) {
        for (; a < audio.size() && a * audioFrameSeconds <= v / FrameRate; ++a) {
            if (!writeAudio(audio[a])) {
                return false;
            }
        }
        if (!writeVideo(video[v])) {
            return false;
        }
    }
    for (; a < audio.size(); ++a) {
        if (!writeAudio(audio[a])) {
            return false;
        }
    }
    return true;
}

// Gives the units the times that the file lists; false when it does not list one for each.
bool ApplyTimes(const WideString& path, std::vector<EncodedPacket>& units) {
    const auto text = ReadWholeFile(path);
    if (!text) {
        return false;
    }
    const std::string lines(text->begin(), text->end());
    Rational base;
    int consumed = 0;
    if (std::sscanf(lines.c_str(), "%d/%d%n", &base.num, &base.den, &consumed) != 2) {
        return false;
    }
    const char* at = lines.c_str() + consumed;
    for (EncodedPacket& unit : units) {
        long long pts = 0, dts = 0;
        int length = 0;
        if (std::sscanf(at, " %lld,%lld%n", &pts, &dts, &length) != 2) {
            return false;
        }
        at += length;
        unit.pts = pts;
        unit.dts = dts;
        unit.timeBase = base;
    }
    return true;
}

int Fail(const char* what) {
    std::fprintf(stderr, "video_mux: %s\n", what);
    return 1;
}

}  // namespace

// A bar that moves across a light frame, one step a frame.
int WriteGif(const WideString& path, int count, double rate) {
    const GdiPlusSession session;
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Bgra32, 64, 32);
    format.frameRate = rate;
    AnimatedGifWriter writer(format, path);
    for (int i = 0; i < count; ++i) {
        VideoFrame frame;
        frame.image = RasterImage(format.image);
        frame.image.FillColour(Color{240, 240, 230});
        for (int y = 0; y < 32; ++y) {
            frame.image.SetPixel(i % 64, y, Color{20, 20, 120});
        }
        frame.timeMs = FramesToMs(i, rate);
        if (!writer.WriteFrame(frame)) {
            break;
        }
    }
    return writer.Finish() ? 0 : Fail("writing failed");
}

int wmain(int argc, wchar_t** argv) {
    if (argc == 5 && std::wstring_view(argv[1]) == L"gif") {
        return WriteGif(argv[2], _wtoi(argv[3]), _wtof(argv[4]));
    }
    if (argc < 5) {
        return Fail("usage: video_mux mp4|mov|avi|m2ts VIDEO AUDIO OUTPUT [small]");
    }
    const std::wstring_view kind = argv[1];
    const bool small = argc > 5 && std::wstring_view(argv[5]) == L"small";
    const auto videoBytes = ReadWholeFile(argv[2]), audioBytes = ReadWholeFile(argv[3]);
    if (!videoBytes || !audioBytes) {
        return Fail("cannot read the streams");
    }
    std::vector<EncodedPacket> video = AccessUnits(*videoBytes);
    if (argc > 5 && !small && !ApplyTimes(argv[5], video)) {
        return Fail("cannot read the times");
    }
    const WideString output = argv[4];
    OutputFileStream file;
    if (!file.Create(output)) {
        return Fail("cannot create the output");
    }
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Yuv420, 320, 240);
    format.frameRate = FrameRate;
    bool written = false;
    if (kind == L"mp4" || kind == L"mov") {
        Mp4Limits limits;
        if (small) {
            limits = {.largeMediaBox = 1000, .wideChunkOffset = 1000};
        }
        const Mp4Codecs codecs{VideoCodec::H264, AudioCodec::Aac, 128, 0};
        std::unique_ptr<Mp4Writer> made = kind == L"mp4" ? std::make_unique<Mp4Writer>(file, codecs, limits)
                                                         : std::make_unique<MovWriter>(file, codecs, limits);
        Mp4Writer& writer = *made;
        AacStream aac = AdtsFrames(*audioBytes);
        const int videoStream = writer.AddVideoTrack(format), audioStream = writer.AddAudioTrack(44100);
        writer.SetAudioCodecConfig(aac.config);
        written = writer.Begin() && Interleave(
                                        video, aac.frames, 1024 / 44100.0,
                                        [&](const EncodedPacket& p) { return writer.WritePacket(p, videoStream); },
                                        [&](const EncodedPacket& p) { return writer.WritePacket(p, audioStream); });
        written = writer.Finish() && written;
    } else if (kind == L"avi") {
        AviLimits limits;
        if (small) {
            limits = {.legacyIndexEnd = 60'000, .segmentSize = 80'000, .standardIndexEntries = 40};
        }
        AviWriter writer(file, limits);
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = 320;
        header.biHeight = 240;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = 0x34363248;  // "H264"
        header.biSizeImage = 320 * 240 * 3;
        (void)writer.AddVideoStream(header, FrameRate);
        (void)writer.AddAudioStream(Mp3WaveFormat(44100, 2, 128));
        // MP3 as it comes, in pieces that are not frames: the writer cuts its own blocks.
        std::vector<EncodedPacket> mp3;
        for (size_t at = 0; at < audioBytes->size(); at += 1000) {
            mp3.push_back({NoTime, NoTime, {1, 44100}, true, {}});
            mp3.back().data.assign(audioBytes->begin() + at,
                                   audioBytes->begin() + std::min(audioBytes->size(), at + 1000));
        }
        written = writer.Begin() &&
                  Interleave(
                      video, mp3, 1000 / 16000.0, [&](const EncodedPacket& p) { return writer.WritePacket(p, 0); },
                      [&](const EncodedPacket& p) { return writer.WritePacket(p, 1); });
        written = writer.Finish() && written;
    } else if (kind == L"m2ts") {
        TsWriter writer(file, output, FrameRate, false);
        std::vector<EncodedPacket> lpcm = LpcmPackets(*audioBytes);
        written =
            writer.Begin() && Interleave(
                                  video, lpcm, 480 / 48000.0,
                                  [&](const EncodedPacket& p) { return writer.WritePacket(p, TsWriter::VideoStream); },
                                  [&](const EncodedPacket& p) { return writer.WritePacket(p, TsWriter::AudioStream); });
        written = writer.Finish() && written;
    } else {
        return Fail("unknown kind");
    }
    return written ? 0 : Fail("writing failed");
}
