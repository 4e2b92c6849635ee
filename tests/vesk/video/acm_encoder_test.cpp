#include "vesk/video/acm_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace vesk {
namespace {

std::vector<float> Tone(int32_t frames, int32_t channels, int32_t rate) {
    std::vector<float> samples;
    for (int32_t i = 0; i < frames; ++i) {
        samples.insert(samples.end(), size_t(channels), 0.5f * float(std::sin(6.2831853 * 440 * i / rate)));
    }
    return samples;
}

// The format of that tag that the codec suggests for 16-bit PCM of that rate and channel count.
WaveFormatBlock SuggestedBlock(const AcmFormatTag& tag, int32_t rate, int32_t channels) {
    WAVEFORMATEX pcm{
        WAVE_FORMAT_PCM, WORD(channels), DWORD(rate), DWORD(rate * channels * 2), WORD(channels * 2), 16, 0};
    alignas(WAVEFORMATEX) uint8_t bytes[256] = {};
    auto* suggested = reinterpret_cast<WAVEFORMATEX*>(bytes);
    suggested->wFormatTag = WORD(tag.tag);
    HACMDRIVER driver = nullptr;
    if (acmDriverOpen(&driver, tag.driver, 0) != MMSYSERR_NOERROR) return {};
    const MMRESULT result = acmFormatSuggest(driver, &pcm, suggested, sizeof bytes, ACM_FORMATSUGGESTF_WFORMATTAG);
    acmDriverClose(driver, 0);
    if (result != MMSYSERR_NOERROR) return {};
    return WaveFormatBlock::FromFormat(*suggested, tag.manufacturerId, tag.productId);
}

TEST(AcmEncoder, CompressesThroughTheSystemsCodecs) {
    const std::vector<AcmFormatTag> tags = ListAcmFormatTags();
    int tried = 0;
    for (const AcmFormatTag& tag : tags) {
        const bool wanted = tag.tag == WAVE_FORMAT_IMA_ADPCM || tag.tag == WAVE_FORMAT_ADPCM ||
                            tag.tag == WAVE_FORMAT_ALAW || tag.tag == WAVE_FORMAT_MULAW ||
                            tag.tag == WAVE_FORMAT_GSM610;
        if (!wanted) continue;
        const bool gsm = tag.tag == WAVE_FORMAT_GSM610;
        const int32_t rate = gsm ? 8000 : 22050;
        // GSM suggests nothing here; its one format is 320 samples in 65 bytes.
        struct {
            WAVEFORMATEX format;
            WORD samplesPerBlock;
        } gsmFormat{{WAVE_FORMAT_GSM610, 1, 8000, 1625, 65, 0, 2}, 320};
        const WaveFormatBlock block =
            gsm ? WaveFormatBlock::FromFormat(gsmFormat.format, tag.manufacturerId, tag.productId)
                : SuggestedBlock(tag, rate, 2);
        const WAVEFORMATEX* format = block.Format();
        if (!format) {
            std::printf("%ls suggests no format\n", tag.name.c_str());
            continue;
        }
        // Not every codec here compresses every format that it suggests.
        WAVEFORMATEX pcm{WAVE_FORMAT_PCM,
                         format->nChannels,
                         DWORD(rate),
                         DWORD(rate * format->nChannels * 2),
                         WORD(format->nChannels * 2),
                         16,
                         0};
        if (acmStreamOpen(nullptr, nullptr, &pcm, const_cast<WAVEFORMATEX*>(format), nullptr, 0, 0,
                          ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR) {
            std::printf("%ls does not compress\n", tag.name.c_str());
            continue;
        }
        ByteBuffer encoded;
        AcmEncoder encoder(block, [&](ByteSpan bytes) { encoded.insert(encoded.end(), bytes.begin(), bytes.end()); });
        ASSERT_TRUE(encoder.IsOpen()) << tag.tag;
        EXPECT_EQ(encoder.SourceBytes(), 8192u * 2 * format->nChannels);
        // More than one buffer at once, then a remainder that does not fill a block.
        const std::vector<float> samples = Tone(10000, format->nChannels, rate);
        encoder.Encode(samples, 10000);
        encoder.Encode(samples, 77);
        EXPECT_EQ(encoded.size() % format->nBlockAlign, 0u) << tag.tag;
        // Whole blocks only: what the first call left over went with the second call's samples, and less than a
        // block stays behind, never converted.
        const double seconds = double(encoded.size()) / format->nAvgBytesPerSec;
        const double blockSeconds = double(format->nBlockAlign) / format->nAvgBytesPerSec;
        EXPECT_GT(seconds, 10077.0 / rate - blockSeconds - 0.002) << tag.tag;
        EXPECT_LE(seconds, 10077.0 / rate + 0.002) << tag.tag;
        std::printf("compressed with %ls\n", tag.name.c_str());
        ++tried;
    }
    // Wine has IMA ADPCM, A-law, mu-law and GSM.
    EXPECT_GE(tried, 4);
}

TEST(AcmEncoder, FindsNoCodecForTheDefaultBlock) {
    WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    bool called = false;
    AcmEncoder encoder(WaveFormatBlock::FromFormat(pcm, 0, 0), [&](ByteSpan) { called = true; });
    EXPECT_FALSE(encoder.IsOpen());
    // An encoder without its codec takes the samples and does nothing.
    const std::vector<float> samples = Tone(100, 2, 44100);
    encoder.Encode(samples, 100);
    EXPECT_FALSE(called);
}

// A system with two codecs: one that faults when asked for its details, and one whose conversion takes nothing, or
// refuses when `refusing`.
HACMDRIVERID const Faulting = reinterpret_cast<HACMDRIVERID>(1);
HACMDRIVERID const Stuck = reinterpret_cast<HACMDRIVERID>(2);
int conversions = 0;
int detailsAsked = 0;
bool refusing = false;

MMRESULT WINAPI FakeEnum(ACMDRIVERENUMCB callback, DWORD_PTR instance, DWORD) {
    if (callback(Faulting, instance, ACMDRIVERDETAILS_SUPPORTF_CODEC))
        callback(Stuck, instance, ACMDRIVERDETAILS_SUPPORTF_CODEC);
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeDetails(HACMDRIVERID id, LPACMDRIVERDETAILSW details, DWORD) {
    ++detailsAsked;
    if (id == Faulting) RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
    if (details->cbStruct != sizeof(ACMDRIVERDETAILSW)) return MMSYSERR_INVALPARAM;
    details->fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC;
    details->wMid = 77;
    details->wPid = 5;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeOpen(LPHACMDRIVER driver, HACMDRIVERID, DWORD) {
    *driver = reinterpret_cast<HACMDRIVER>(3);
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeClose(HACMDRIVER, DWORD) {
    return MMSYSERR_NOERROR;
}
// Only the last of these formats can be asked for.
MMRESULT WINAPI FakeTags(HACMDRIVER, LPACMFORMATTAGDETAILSW details, ACMFORMATTAGENUMCBW callback, DWORD_PTR instance,
                         DWORD) {
    const struct {
        DWORD tag;
        DWORD standardFormats;
        const wchar_t* name;
    } tags[] = {{WAVE_FORMAT_PCM, 3, L"PCM"},
                {0x161, 3, L"Windows Media Audio V2"},
                {0x55, 0, L"Test MP3"},
                {WAVE_FORMAT_ADPCM, 3, L"Test ADPCM"}};
    for (const auto& tag : tags) {
        details->dwFormatTag = tag.tag;
        details->cStandardFormats = tag.standardFormats;
        lstrcpyW(details->szFormatTag, tag.name);
        callback(Stuck, details, instance, ACMDRIVERDETAILS_SUPPORTF_CODEC);
    }
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeStreamOpen(LPHACMSTREAM stream, HACMDRIVER, LPWAVEFORMATEX, LPWAVEFORMATEX, LPWAVEFILTER, DWORD_PTR,
                               DWORD_PTR, DWORD) {
    *stream = reinterpret_cast<HACMSTREAM>(4);
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeSize(HACMSTREAM, DWORD, LPDWORD target, DWORD) {
    *target = 4096;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakePrepare(HACMSTREAM, LPACMSTREAMHEADER header, DWORD) {
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeConvert(HACMSTREAM, LPACMSTREAMHEADER header, DWORD) {
    ++conversions;
    if (refusing) return ACMERR_NOTPOSSIBLE;
    header->cbSrcLengthUsed = 0;
    header->cbDstLengthUsed = 0;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeUnprepare(HACMSTREAM, LPACMSTREAMHEADER header, DWORD) {
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeStreamClose(HACMSTREAM, DWORD) {
    return MMSYSERR_NOERROR;
}

TEST(AcmEncoder, SkipsAFaultingCodecAndEndsTheLoopOfOneThatTakesNothingOrRefuses) {
    AcmFunctions fake;
    fake.driverEnum = &FakeEnum;
    fake.driverDetails = &FakeDetails;
    fake.driverOpen = &FakeOpen;
    fake.driverClose = &FakeClose;
    fake.formatTagEnum = &FakeTags;
    fake.streamOpen = &FakeStreamOpen;
    fake.streamSize = &FakeSize;
    fake.prepareHeader = &FakePrepare;
    fake.convert = &FakeConvert;
    fake.unprepareHeader = &FakeUnprepare;
    fake.streamClose = &FakeStreamClose;

    detailsAsked = 0;
    const std::vector<AcmFormatTag> tags = ListAcmFormatTags(fake);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].name, L"Test ADPCM");
    EXPECT_EQ(tags[0].manufacturerId, 77);
    EXPECT_EQ(tags[0].productId, 5);
    // Once for each driver, and once more for the ids of each format tag that is listed.
    EXPECT_EQ(detailsAsked, 3);

    WAVEFORMATEX adpcm{WAVE_FORMAT_ADPCM, 1, 22050, 11155, 512, 4, 0};
    const std::vector<float> samples = Tone(20000, 1, 22050);
    const struct {
        bool refuses;
        int conversions;
        bool staysOpen;
    } cases[] = {
        // The source buffer fills, then the full buffer gives nothing again: the loop ends rather than hang.
        {false, 2, true},
        // A refused conversion leaves the encoder inert; later samples are taken without a conversion.
        {true, 1, false},
    };
    for (const auto& test : cases) {
        int outputs = 0;
        AcmEncoder encoder(
            WaveFormatBlock::FromFormat(adpcm, 77, 5), [&](ByteSpan) { ++outputs; }, fake);
        ASSERT_TRUE(encoder.IsOpen());
        refusing = test.refuses;
        conversions = 0;
        encoder.Encode(samples, 20000);
        EXPECT_EQ(conversions, test.conversions) << test.refuses;
        EXPECT_EQ(encoder.IsOpen(), test.staysOpen) << test.refuses;
        // Conversions that give nothing are delivered as nothing; a refused one delivers nothing at all.
        EXPECT_EQ(outputs, test.refuses ? 0 : conversions) << test.refuses;
        if (test.refuses) {
            encoder.Encode(samples, 100);
            EXPECT_EQ(conversions, 1);
        }
        refusing = false;
    }
}

}  // namespace
}  // namespace vesk
