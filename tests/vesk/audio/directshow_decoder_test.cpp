#include <gtest/gtest.h>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/audio_decoder_tools.h"
#include "vesk/audio/codecs/decoder_workers.h"
#include "vesk/audio/media_types.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/com.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/path.h"

#include <uuids.h>

namespace vesk {
namespace {

#pragma pack(push, 1)
struct FormatWithExtra {
    WAVEFORMATEX format;
    BYTE extra[2];
};
#pragma pack(pop)

/// Counts its references, and lives on the stack.
struct CountedUnknown final : IUnknown {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--references); }

    int references = 0;
};

TEST(DirectShowDecoding, GrabsTheSoundOfAFileTheSystemPlays) {
    const TempFolder folder;
    RecordingTask task;
    const WideString source = folder.Path(L"bron.wav");
    {
        const SoundWriterRef writer = CreateWavWriter(16, source, 2, 22050);
        Samples ramp;
        for (int i = 0; i < 2 * 22050; ++i) ramp.push_back(float(i % 200) / 400);
        writer->Write(ramp.data(), 22050);
        ASSERT_TRUE(writer->Finish());
    }
    const WideString output = folder.Path(L"uit.wav");
    ASSERT_EQ(DecodeWithDirectShow(task, source, output), TaskResult::Done);
    EXPECT_EQ(folder.Read(L"uit.wav"), folder.Read(L"bron.wav"));
    EXPECT_EQ(task.statusTexts.at(0), L"Decoderen met DirectX");

    // A file that no graph plays fails before anything is written.
    ASSERT_TRUE(DeleteFileRetrying(output));
    EXPECT_EQ(DecodeWithDirectShow(task, folder.Write(L"kapot.wav", "RIFF nonsense"), output), TaskResult::Failed);
    EXPECT_FALSE(FileExists(output));
}

// A compressed stream is decoded on its way to the grabber: a WAV of mu-law gives one of PCM samples.
TEST(DirectShowDecoding, GrabsSamplesNeverCompressedData) {
    const TempFolder folder;
    RecordingTask task;
    // One channel of mu-law at 8,000 Hz, one byte a sample: 800 samples of a square wave.
    std::string muLaw(
        "RIFF\x3E\x03\0\0WAVEfmt \x12\0\0\0\x07\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0\0\0"
        "data\x20\x03\0\0",
        46);
    for (int i = 0; i < 800; ++i) muLaw += char(i % 20 < 10 ? 0x8F : 0x0F);
    ASSERT_EQ(DecodeWithDirectShow(task, folder.Write(L"mulaw.wav", muLaw), folder.Path(L"uit.wav")), TaskResult::Done);
    const SoundStreamRef decoded = OpenWavFile(folder.Path(L"uit.wav"));
    ASSERT_TRUE(decoded->IsGood());
    EXPECT_EQ(decoded->GetLength(), 800);
    const std::string bytes = folder.Read(L"uit.wav");
    EXPECT_TRUE(bytes.at(20) == WAVE_FORMAT_PCM || bytes.at(20) == WAVE_FORMAT_IEEE_FLOAT) << int(bytes.at(20));
}

// A crash or hang of the media framework would take the program with it: it decodes in a child copy.
TEST(DirectShowDecoding, RunsInAChildProcessThatWritesNothingOnFailure) {
    const TempFolder folder;
    RecordingTask task;
    const WideString source = folder.Path(L"bron.wav");
    {
        const SoundWriterRef writer = CreateWavWriter(16, source, 1, 8000);
        writer->Write(Samples(800, 0.25F).data(), 800);
        ASSERT_TRUE(writer->Finish());
    }
    const WideString output = folder.Path(L"uit.wav");
    ASSERT_EQ(DecodeWithDirectShowInChild(task, source, output), TaskResult::Done);
    EXPECT_EQ(folder.Read(L"uit.wav"), folder.Read(L"bron.wav"));
    EXPECT_EQ(task.statusTexts.at(0), L"Decoderen met DirectX");

    ASSERT_TRUE(DeleteFileRetrying(output));
    EXPECT_EQ(DecodeWithDirectShowInChild(task, folder.Write(L"kapot.wav", "RIFF nonsense"), output),
              TaskResult::Failed);
    EXPECT_FALSE(FileExists(output));
    // A program that does not offer the tool, as one that crashes, is a failure like any other.
    const ScopedDecoderToolProgram other({JoinPath(ExecutableFolder(), L"child_tools.exe")});
    EXPECT_EQ(DecodeWithDirectShowInChild(task, source, output), TaskResult::Failed);
    EXPECT_FALSE(FileExists(output));
}

TEST(MediaTypes, DescribeAudioAndCopyTheirFormat) {
    const ComScope com;
    WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 99};
    AM_MEDIA_TYPE* type = BuildAudioMediaType(pcm);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->majortype, MEDIATYPE_Audio);
    EXPECT_EQ(type->subtype, MEDIASUBTYPE_PCM);
    EXPECT_EQ(type->formattype, FORMAT_WaveFormatEx);
    EXPECT_EQ(type->cbFormat, 18u);
    EXPECT_EQ(reinterpret_cast<WAVEFORMATEX*>(type->pbFormat)->cbSize, 0);
    EXPECT_EQ(type->lSampleSize, 4u);
    AM_MEDIA_TYPE* copy = DuplicateMediaType(*type);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->pbFormat, type->pbFormat);
    EXPECT_EQ(std::memcmp(copy->pbFormat, type->pbFormat, 18), 0);
    DestroyMediaType(copy);
    DestroyMediaType(type);
    AM_MEDIA_TYPE empty{};
    EXPECT_EQ(CopyMediaTypeInto(empty, nullptr), E_INVALIDARG);

    // A compressed format brings its extra bytes, which go along whole.
    const FormatWithExtra gsm{{49, 1, 8000, 1625, 65, 0, 2}, {0x40, 0x01}};
    type = BuildAudioMediaType(gsm.format);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->subtype.Data1, 49u);
    EXPECT_EQ(type->cbFormat, 20u);
    EXPECT_EQ(std::memcmp(type->pbFormat, &gsm, 20), 0);
    DestroyMediaType(type);

    // An extensible format names its own subtype, whatever its tag says.
    WAVEFORMATEXTENSIBLE extensible{};
    extensible.Format = {WAVE_FORMAT_EXTENSIBLE, 2, 48000, 384000, 8, 32, 22};
    extensible.Samples.wValidBitsPerSample = 32;
    extensible.dwChannelMask = 0x3;  // Front left and right.
    extensible.SubFormat = MEDIASUBTYPE_IEEE_FLOAT;
    type = BuildAudioMediaType(extensible.Format);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->subtype, MEDIASUBTYPE_IEEE_FLOAT);
    EXPECT_EQ(type->cbFormat, sizeof extensible);
    EXPECT_EQ(type->lSampleSize, 8u);
    EXPECT_EQ(std::memcmp(type->pbFormat, &extensible, sizeof extensible), 0);
    DestroyMediaType(type);
}

TEST(MediaTypes, ACopyHoldsItsOwnFormatBlockAndAReferenceToTheInterface) {
    const ComScope com;
    CountedUnknown unknown;
    AM_MEDIA_TYPE* type = BuildAudioMediaType({WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0});
    ASSERT_TRUE(type);
    type->pUnk = &unknown;
    unknown.AddRef();

    AM_MEDIA_TYPE copy{};
    ASSERT_EQ(CopyMediaTypeInto(copy, type), S_OK);
    EXPECT_EQ(unknown.references, 2);
    EXPECT_NE(copy.pbFormat, type->pbFormat);
    AM_MEDIA_TYPE* duplicate = DuplicateMediaType(copy);
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(unknown.references, 3);

    // Releasing the format leaves the record, which can then be dropped without freeing anything twice.
    ReleaseMediaTypeFormat(copy);
    EXPECT_EQ(copy.pbFormat, nullptr);
    EXPECT_EQ(copy.cbFormat, 0u);
    EXPECT_EQ(copy.pUnk, nullptr);
    EXPECT_EQ(copy.majortype, MEDIATYPE_Audio);
    EXPECT_EQ(unknown.references, 2);
    DestroyMediaType(duplicate);
    DestroyMediaType(type);
    EXPECT_EQ(unknown.references, 0);
    DestroyMediaType(nullptr);
}

}  // namespace
}  // namespace vesk
