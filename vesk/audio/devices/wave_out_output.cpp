/*
 * Plays float samples through a ring of waveOut buffers. Queue fills the buffer at next_ and hands
 * it to the device; the driver marks it done and signals the progress event, and HasRoom then
 * finds it free again. UnheardFrames and Discard count frames from the same buffer flags, so no
 * separate play position is kept. Queue relies on its caller having asked HasRoom first.
 */
#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "audio_output.h"
#include "vesk/audio/sound_stream.h"
#include "vesk/audio/wave_format.h"
#include "vesk/core/worker_thread.h"

namespace vesk {
namespace {

class WaveOutOutput final : public AudioOutput {
public:
    // 100 ms at 44,100 Hz asks for 4,410 frames a block, which is then held between 20 and
    // MaxBlockFrames.
    WaveOutOutput(int sampleRate, int channels, WaveOutQueue queue)
        : format_(BuildFloatWaveFormat(sampleRate, channels)),
          blockFrames_(std::clamp(MillisecondsToSamples(queue.blockMilliseconds, sampleRate), 20, MaxBlockFrames)),
          buffers_(static_cast<size_t>(queue.blockCount)) {
        for (WaveOutBuffer& buffer : buffers_) buffer.samples.reserve(static_cast<size_t>(blockFrames_ * channels));
    }

    ~WaveOutOutput() override {
        if (device_) Discard();
    }

    bool Open(UINT deviceId) {
        const ByteBuffer format = format_.Serialize();
        // any_of stops at the first success, so the wave mapper is tried only when the direct open
        // fails.
        return std::ranges::any_of(std::initializer_list<DWORD>{0, WAVE_MAPPED}, [&](DWORD flags) {
            return waveOutOpen(device_.put(), deviceId, reinterpret_cast<const WAVEFORMATEX*>(format.data()),
                               reinterpret_cast<DWORD_PTR>(progress_.get()), 0,
                               CALLBACK_EVENT | flags) == MMSYSERR_NOERROR;
        });
    }

    int BlockFrames() const override { return blockFrames_; }
    int BlockCount() const override { return static_cast<int>(buffers_.size()); }
    HANDLE ProgressEvent() const override { return progress_.get(); }
    bool HasRoom() override { return buffers_[next_].IsFree(); }

    void Queue(std::span<const float> samples) override {
        WaveOutBuffer& buffer = buffers_[next_];
        next_ = (next_ + 1) % buffers_.size();
        // The device must give up the old header and samples before both are overwritten.
        Unprepare(buffer);
        buffer.samples.assign(samples.begin(), samples.end());
        buffer.header = {.lpData = reinterpret_cast<char*>(buffer.samples.data()),
                         .dwBufferLength = static_cast<DWORD>(samples.size_bytes())};
        if (waveOutPrepareHeader(device_.get(), &buffer.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
            waveOutWrite(device_.get(), &buffer.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            Fail(OutputError::BufferLost);
        }
    }

    /// What has been played is what the device has handed back: the position stands at the end of the last buffer
    /// done.
    int UnheardFrames() override {
        // A buffer that is partly played counts in full: three queued blocks of 4,410 frames give
        // 13,230 until the first is done.
        int frames = 0;
        for (const WaveOutBuffer& buffer : buffers_) frames += buffer.IsFree() ? 0 : FramesIn(buffer);
        return frames;
    }

    int Discard() override {
        // Counted before the reset, which marks the buffers done and would leave nothing to count.
        const int frames = UnheardFrames();
        waveOutReset(device_.get());
        for (WaveOutBuffer& buffer : buffers_) Unprepare(buffer);
        return frames;
    }

private:
    struct WaveOutBuffer {
        WAVEHDR header{};
        std::vector<float> samples;

        /// The driver changes the flags from its own thread.
        bool IsFree() const {
            const DWORD flags = static_cast<const volatile DWORD&>(header.dwFlags);
            return !(flags & WHDR_PREPARED) || (flags & WHDR_DONE);
        }
    };

    int FramesIn(const WaveOutBuffer& buffer) const {
        return static_cast<int>(buffer.samples.size() / format_.channels);
    }

    /// Some drivers hand their buffers back a moment after a reset.
    void Unprepare(WaveOutBuffer& buffer) {
        constexpr DWORD RetryMilliseconds = 50;
        while ((buffer.header.dwFlags & WHDR_PREPARED) &&
               waveOutUnprepareHeader(device_.get(), &buffer.header, sizeof(WAVEHDR)) == WAVERR_STILLPLAYING &&
               retriesLeft_-- > 0) {
            Sleep(RetryMilliseconds);
        }
    }

    WaveFormat format_;
    int blockFrames_;
    // Keeps its size after construction, since the driver holds pointers to the headers inside.
    std::vector<WaveOutBuffer> buffers_;
    size_t next_ = 0;
    // Shared by all buffers and never refilled, so the waits add up to at most 20 times 50 ms, one
    // second, over the output's life.
    int retriesLeft_ = 20;
    UniqueKernelHandle progress_ = MakeEvent(EventReset::Automatic);
    // Declared last and so closed first, while the event and the buffers still exist.
    UniqueHandle<HWAVEOUT, waveOutClose> device_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenWaveOutOutput(UINT deviceId, int sampleRate, int channels, WaveOutQueue queue) {
    auto output = std::make_unique<WaveOutOutput>(sampleRate, channels, queue);
    return output->Open(deviceId) ? std::move(output) : nullptr;
}

void SetWaveOutVolume(UINT deviceId, int8_t decibels) {
    constexpr int QuietestDb = -48;
    constexpr int StepsPerDb = 1424;
    // Linear in decibels: -10 gives 38 * 1424 = 54,112, -48 and below give 1, and 0 would give
    // 68,352 and is held at 65,535.
    const int volume = std::clamp((decibels - QuietestDb) * StepsPerDb, 1, UINT16_MAX);
    // waveOutSetVolume also takes a device number in place of a handle, so no output need be open.
    // The two halves are the left and right channels.
    waveOutSetVolume(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(deviceId)), MAKELONG(volume, volume));
}

}  // namespace vesk
