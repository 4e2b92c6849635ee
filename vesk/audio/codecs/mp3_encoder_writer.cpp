#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <span>
#include <tuple>
#include <vector>

#include "vesk/audio/mp3_encoder.h"
#include "vesk/audio/sample_formats.h"
#include "vesk/audio/stream_pump.h"
#include "vesk/core/components.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/process.h"

namespace vesk {
namespace {

using ChannelMode = Mp3EncoderSettings::ChannelMode;

constexpr std::array StandardRates = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000};
/// kbit/s that a Layer III frame can carry: at 32,000 Hz and above, and below.
constexpr std::array FullRateBitRates = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array LowRateBitRates = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// Once its input has ended an encoder gets this long to finish the file; one that takes longer has failed, and is
// ended so that its partial file can go.
constexpr DWORD FinishBudget = 5000;

// kbit/s: the constant rate, or the top of the variable range.
int HighestBitRate(const Mp3EncoderSettings& settings) {
    return settings.constantBitRate ? settings.cbrBitRate : settings.vbrMaxBitRate;
}

int LowestBitRate(const Mp3EncoderSettings& settings) {
    return settings.constantBitRate ? settings.cbrBitRate : settings.vbrMinBitRate;
}

int NearestEncoderRate(int rate) {
    if (std::ranges::find(StandardRates, rate) != StandardRates.end()) return rate;
    if (rate > 32000) return 44100;
    if (rate > 24000) return 32000;
    if (rate > 16000) return 22050;
    if (rate > 8000) return 11025;
    return 8000;
}

int ChooseChannels(int channels, const Mp3EncoderSettings& settings) {
    channels = std::clamp(channels, 1, 2);
    return channels == 2 && LowestBitRate(settings) < 24 ? 1 : channels;
}

wchar_t ModeLetter(const Mp3EncoderSettings& settings, int channels) {
    if (channels == 1 || HighestBitRate(settings) <= 23) return L'm';
    switch (settings.channelMode) {
        case ChannelMode::Stereo:
            return L's';
        case ChannelMode::ForcedJointStereo:
            return L'f';
        case ChannelMode::Mono:
            return L'm';
        default:
            return L'j';
    }
}

/// The setting goes to the encoder as it is. One that frames at this sample rate cannot carry is recorded with the
/// nearest that they can, since the encoder changes it without a word.
int CheckedBitRate(std::wstring_view setting, int kbps, int sampleRate) {
    const std::span<const int> rates = sampleRate >= 32000 ? std::span<const int>(FullRateBitRates) : LowRateBitRates;
    const int nearest = *std::ranges::min_element(rates, {}, [&](int rate) { return std::abs(rate - kbps); });
    if (nearest != kbps) RecordFailure(L"MP3Encoder", Format(L"%s %d kbit/s: %d", setting, kbps, nearest));
    return kbps;
}

WideString BitRateOptions(const Mp3EncoderSettings& settings, int sampleRate) {
    if (settings.constantBitRate) {
        return Format(L"--cbr -b %d", CheckedBitRate(L"CBRBitRate", settings.cbrBitRate, sampleRate));
    }
    if (settings.bitRateControl == Mp3EncoderSettings::BitRateControl::Average) {
        return Format(L"--abr %d -V %d -q %d", settings.abrBitRate, settings.vbrQuality, settings.quality);
    }
    return Format(L"-b %d -V %d -q %d", CheckedBitRate(L"VBRMinBitRate", settings.vbrMinBitRate, sampleRate),
                  settings.vbrQuality, settings.quality);
}

// The encoder's output before it is complete: beside the target, or in the temporary folder when the target's
// folder has a name that the encoder's command line may not carry.
WideString PartialOutputPath(const WideString& outputPath) {
    const WideString folder = GetFolderPart(outputPath);
    const bool plainFolder = std::ranges::all_of(folder, [](wchar_t c) { return c <= 127; });
    return MakeUniqueFileName(plainFolder ? folder : UserTempFolder(), L".tmp");
}

// Feeds 16-bit little-endian PCM to the encoder through its standard input. Nothing reaches the output path before
// the encoder has ended well; a writer dropped unfinished ends the encoder and leaves nothing behind.
class Mp3EncoderWriter final : public SoundWriter {
public:
    Mp3EncoderWriter(const WideString& outputPath, const Mp3EncoderSettings& settings, int sampleRate, int channels,
                     TaskContext* task)
        : SoundWriter(ChooseMp3SampleRate(sampleRate, settings), ChooseChannels(channels, settings)),
          outputPath_(outputPath),
          partialPath_(PartialOutputPath(outputPath)),
          task_(task) {
        if (channels < 1) Fail();
        const std::optional<WideString> commandLine =
            BuildMp3EncoderCommandLine(settings, SampleRate(), Channels(), partialPath_);
        if (commandLine) encoder_ = SpawnWithInputPipe(*commandLine);
        if (!encoder_) Fail();
    }

    ~Mp3EncoderWriter() override {
        if (encoder_) {
            encoder_->input.Close();
            if (!encoder_->WaitForExit(0)) encoder_->Terminate();
            encoder_->WaitForExit(FinishBudget);
        }
        // A destructor cannot report, and a partial file left behind is never taken for a finished one.
        std::ignore = DeleteFileRetrying(partialPath_, 0);
    }

private:
    bool Store(std::span<const float> samples) override {
        pcm_.resize(samples.size());
        FloatToPcm16(samples, pcm_.data());
        return encoder_ && encoder_->input.Write(
                               ByteSpan(reinterpret_cast<const uint8_t*>(pcm_.data()), pcm_.size() * sizeof(int16_t)));
    }

    bool Complete() override {
        if (!encoder_) return false;
        encoder_->input.Close();
        // Through the task the progress window stays responsive, and a cancel ends the wait sooner.
        const bool ended = task_ ? task_->WaitForHandle(encoder_->process.get(), FinishBudget) == WaitResult::Done
                                 : encoder_->WaitForExit(FinishBudget);
        if (!ended) return false;
        const bool encoded = encoder_->ExitCode() == 0u && FileSizeByName(partialPath_) > 0;
        encoder_.reset();
        return encoded && MoveFileReplacingRetrying(partialPath_, outputPath_);
    }

    WideString outputPath_;
    WideString partialPath_;
    TaskContext* task_;
    std::optional<PipedProcess> encoder_;
    std::vector<int16_t> pcm_;
};

}  // namespace

int ChooseMp3SampleRate(int rate, const Mp3EncoderSettings& settings) {
    const int clamped = std::min(rate, 48000);
    int chosen = 0;
    if (HighestBitRate(settings) > 160 && rate < 32000) {
        chosen = 44100;
    } else if (LowestBitRate(settings) <= 31 && clamped >= 22051) {
        chosen = 22050;
    } else {
        chosen = NearestEncoderRate(clamped);
    }
    return settings.constantBitRate && settings.cbrBitRate > 127 ? std::max(chosen, 22050) : chosen;
}

std::optional<WideString> BuildMp3EncoderCommandLine(const Mp3EncoderSettings& settings, int sampleRate, int channels,
                                                     const WideString& outputPath) {
    const std::optional<WideString> encoder = GetComponentPath(Mp3EncoderComponent);
    if (!encoder) return std::nullopt;
    const wchar_t mode = ModeLetter(settings, channels);
    WideString line =
        Format(L"\"%s\"%s -m %c%s %s -r -x -s %d.", *encoder, channels == 2 && mode == L'm' ? L" -a" : L"", mode,
               settings.errorProtection ? L" -p" : L"", BitRateOptions(settings, sampleRate), sampleRate / 1000);
    const int hertz = sampleRate % 1000;
    line += Format(L"%d%d%d -S \"-\" \"%s\"", hertz / 100, hertz / 10 % 10, hertz % 10, outputPath);
    return line;
}

SoundWriterRef NewMp3EncoderWriter(const WideString& outputPath, const Mp3EncoderSettings& settings, int sampleRate,
                                   int channels, TaskContext* task) {
    if (!IsFolderWritable(GetFolderPart(outputPath))) return NewNullSoundWriter(sampleRate, std::max(channels, 1));
    try {
        return std::make_shared<Mp3EncoderWriter>(outputPath, settings, sampleRate, channels, task);
    } catch (const std::bad_alloc&) {
        ReportAllocationFailure();
        return NewNullSoundWriter(sampleRate, std::max(channels, 1));
    }
}

TaskResult EncodeMp3File(TaskContext& task, const SoundStreamRef& input, const WideString& outputPath,
                         const Mp3EncoderSettings& settings) {
    AudioProcessingJob job;
    job.title = L"MP3 coderen";
    job.input = input;
    // The silent stream stands for a missing input.
    const bool hasInput = input != GetSilentStream();
    job.writer = NewMp3EncoderWriter(outputPath, settings, hasInput ? input->SampleRate() : DefaultSampleRate,
                                     hasInput ? input->Channels() : 1, &task);
    return RunAudioProcessingJob(task, job);
}

}  // namespace vesk
