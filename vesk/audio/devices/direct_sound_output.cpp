#include <windows.h>

#include <mmsystem.h>

#include <dsound.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "audio_output.h"
#include "direct_sound_library.h"
#include "vesk/audio/sample_formats.h"
#include "vesk/audio/sound_stream.h"
#include "vesk/audio/wave_format.h"
#include "vesk/core/com.h"
#include "vesk/core/worker_thread.h"

namespace vesk {
namespace {

constexpr int ChunkMilliseconds = 30;
constexpr int RingChunks = 32;
constexpr int SpareChunks = 2;
/// What a device may still hold of the audio that it has taken from the ring. Wine's holds 35 to 60 ms.
constexpr int DeviceBufferMilliseconds = 100;
/// In bytes of the ring. A rewind keeps new audio this far clear of what the mixer is about to take; when the mixer
/// has taken that much before the new audio came, the next rewind leaves more, up to half the ring.
constexpr int FirstRestartMarginBytes = 8192;
constexpr int RestartMarginStepBytes = 4096;
/// How long a started ring may wait for its first block before the start counts as failed.
constexpr ULONGLONG FirstBlockWaitMilliseconds = 5000;
/// What `Play` answers when another program holds the device exclusively.
constexpr HRESULT DeviceInUseResult = static_cast<HRESULT>(0x8889000A);

/// A ring that loops for ever. What has been played is zeroed, so a source that runs dry is heard as silence.
/// Places are counts of frames since the start; the ring must be looked at once a revolution to keep them right.
class DirectSoundOutput final : public AudioOutput {
public:
    DirectSoundOutput(int sampleRate, int channels)
        : format_(BuildFloatWaveFormat(sampleRate, channels)),
          chunkFrames_(std::clamp(MillisecondsToSamples(ChunkMilliseconds, sampleRate), 20, MaxBlockFrames)) {}

    ~DirectSoundOutput() override {
        if (!ring_) return;
        if (Error() == OutputError::BufferLost) ring_->Restore();
        ring_->Stop();
    }

    bool Open(const GUID& device) {
        if (!CreateDevice(device)) return false;
        if (!CreateRing() || !RequestNotifications()) {
            Fail(OutputError::NoBuffer);
            return false;
        }
        Fill(0, RingFrames(), nullptr);
        return !HasFailed();
    }

    int BlockFrames() const override { return chunkFrames_; }
    int BlockCount() const override { return RingChunks; }
    HANDLE ProgressEvent() const override { return progress_.get(); }
    bool HasRoom() override { return UnheardFrames() < (RingChunks - SpareChunks) * chunkFrames_; }

    void Queue(std::span<const float> samples) override {
        const int frames = static_cast<int>(samples.size() / format_.channels);
        if (std::exchange(rewound_, false)) {
            RestartAtPlayCursor();
        } else {
            written_ = std::max(written_, committed_);
        }
        if (format_.bitsPerSample == 16) {
            FloatToPcm16(samples.first(std::min(samples.size(), narrowed_.size())), narrowed_.data());
            Fill(written_, frames, narrowed_.data());
        } else {
            Fill(written_, frames, samples.data());
        }
        written_ += frames;
    }

    void Start() override {
        if (playing_) return;
        if (const HRESULT result = ring_->Play(0, 0, DSBPLAY_LOOPING); FAILED(result)) Fail(PlayError(result));
        playing_ = true;
        startedAt_ = GetTickCount64();
    }

    int UnheardFrames() override {
        FollowCursors();
        return static_cast<int>(std::max<int64_t>(written_ - played_, 0));
    }

    /// The device takes the ring's audio ahead of the speakers, by the length of its own buffer; the ring plays on
    /// in silence while that buffer empties.
    bool HasFinishedSounding() override {
        return UnheardFrames() == 0 &&
               played_ - written_ >= MillisecondsToSamples(DeviceBufferMilliseconds, SampleRate());
    }

    /// Keeps the restart margin ahead of the play cursor and takes back what lies beyond it.
    int Discard() override {
        FollowCursors();
        restartAt_ = played_ + RestartMarginFrames();
        const int frames = static_cast<int>(std::max<int64_t>(written_ - restartAt_, 0));
        Fill(restartAt_, frames, nullptr);
        written_ = restartAt_;
        rewound_ = true;
        return frames;
    }

    void SetVolume(int8_t decibels) override {
        if (ring_) ring_->SetVolume(std::clamp<LONG>(decibels * 100, DSBVOLUME_MIN, DSBVOLUME_MAX));
    }

private:
    int RingFrames() const { return RingChunks * chunkFrames_; }
    int SampleRate() const { return static_cast<int>(format_.sampleRate); }
    int RestartMarginFrames() const { return restartMarginBytes_ / format_.blockAlign; }

    /// New audio after a rewind goes at the restart place. When the play cursor has passed that place already, the
    /// margin was too small: it grows, and the new audio goes that far ahead of the play cursor.
    void RestartAtPlayCursor() {
        FollowCursors();
        const int64_t passedBy = played_ - restartAt_;
        if (passedBy > 0 && passedBy < RingFrames() / 2 &&
            restartMarginBytes_ + RestartMarginStepBytes <= static_cast<int>(BytesOf(RingFrames())) / 2) {
            restartMarginBytes_ += RestartMarginStepBytes;
            restartAt_ = played_ + RestartMarginFrames();
        }
        written_ = restartAt_;
    }
    DWORD BytesOf(int64_t frames) const { return static_cast<DWORD>(frames * format_.blockAlign); }

    bool CreateDevice(const GUID& device) {
        const auto create = DirectSoundLibrary().Find<decltype(DirectSoundCreate8)>("DirectSoundCreate8");
        if (!create) {
            Fail(OutputError::NoCreateEntry);
            return false;
        }
        if (FAILED(create(&device, sound_.put(), nullptr)) && FAILED(create(nullptr, sound_.put(), nullptr))) {
            Fail(OutputError::NoDevice);
            return false;
        }
        // Without the priority level the device still plays in its own format, so a refusal is no reason to stop.
        std::ignore = sound_->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY);
        return true;
    }

    bool CreateRing() {
        HRESULT result = TryCreateRing();
        if (result == E_NOTIMPL) {
            // The ring and its chunks keep their sizes in bytes, so in 16 bits a chunk carries twice the time.
            format_ = BuildPcm16WaveFormat(static_cast<int>(format_.sampleRate), format_.channels);
            chunkFrames_ = std::min(2 * chunkFrames_, MaxBlockFrames);
            // Made now, since nothing may be allocated while the audio flows.
            narrowed_.assign(static_cast<size_t>(chunkFrames_) * format_.channels, 0);
            result = TryCreateRing();
        }
        return SUCCEEDED(result);
    }

    HRESULT TryCreateRing() {
        ByteBuffer format = format_.Serialize();
        const DSBUFFERDESC description{.dwSize = sizeof(DSBUFFERDESC),
                                       .dwFlags = DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLVOLUME |
                                                  DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GLOBALFOCUS |
                                                  DSBCAPS_GETCURRENTPOSITION2,
                                       .dwBufferBytes = BytesOf(RingFrames()),
                                       .lpwfxFormat = reinterpret_cast<WAVEFORMATEX*>(format.data())};
        return sound_->CreateSoundBuffer(&description, ring_.put(), nullptr);
    }

    bool RequestNotifications() {
        ComPtr<IDirectSoundNotify> notify;
        if (FAILED(ring_->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(notify.put())))) return false;
        std::array<DSBPOSITIONNOTIFY, RingChunks> places{};
        for (int chunk = 0; chunk < RingChunks; ++chunk)
            places[chunk] = {BytesOf(chunk * chunkFrames_), progress_.get()};
        return SUCCEEDED(notify->SetNotificationPositions(RingChunks, places.data()));
    }

    void FollowCursors() {
        DWORD playCursor = 0;
        DWORD writeCursor = 0;
        if (!playing_) return;
        if (written_ == 0 && GetTickCount64() - startedAt_ > FirstBlockWaitMilliseconds)
            return Fail(OutputError::NothingQueued);
        if (FAILED(ring_->GetCurrentPosition(&playCursor, &writeCursor))) return Fail(OutputError::BufferLost);
        const auto framesUntil = [this](DWORD cursor) {
            return static_cast<int>((cursor / format_.blockAlign + RingFrames() - played_ % RingFrames()) %
                                    RingFrames());
        };
        const int advance = framesUntil(playCursor);
        Fill(played_, advance, nullptr);
        played_ += advance;
        committed_ = played_ + framesUntil(writeCursor);
    }

    /// Zeros for a null `source`.
    void Fill(int64_t place, int frames, const void* source) {
        if (frames == 0) return;
        std::array<void*, 2> parts{};
        std::array<DWORD, 2> sizes{};
        if (const HRESULT result = ring_->Lock(BytesOf(place % RingFrames()), BytesOf(frames), &parts[0], &sizes[0],
                                               &parts[1], &sizes[1], 0);
            FAILED(result)) {
            ring_->Stop();
            return Fail(result == DSERR_BUFFERLOST ? OutputError::BufferLost : OutputError::PlayFailed);
        }
        for (size_t part = 0; part < parts.size() && parts[part]; ++part) {
            if (source) {
                std::memcpy(parts[part], static_cast<const uint8_t*>(source) + part * sizes[0], sizes[part]);
            } else {
                std::memset(parts[part], 0, sizes[part]);
            }
        }
        ring_->Unlock(parts[0], sizes[0], parts[1], sizes[1]);
    }

    WaveFormat format_;
    int chunkFrames_;
    bool playing_ = false;
    ULONGLONG startedAt_ = 0;
    int64_t played_ = 0;
    int64_t committed_ = 0;  // Up to here the mixer has taken the ring's contents already.
    int64_t written_ = 0;
    int restartMarginBytes_ = FirstRestartMarginBytes;
    /// Set by a rewind until the next block is queued, which then goes at `restartAt_`.
    bool rewound_ = false;
    int64_t restartAt_ = 0;
    std::vector<int16_t> narrowed_;
    UniqueKernelHandle progress_ = MakeEvent(EventReset::Automatic);
    ComPtr<IDirectSound8> sound_;
    ComPtr<IDirectSoundBuffer> ring_;
};

}  // namespace

OutputError PlayError(HRESULT result) {
    switch (result) {
        case S_OK:
            return OutputError::None;
        case DeviceInUseResult:
            return OutputError::DeviceInUse;
        case DSERR_BUFFERLOST:
            return OutputError::BufferLost;
        case DSERR_PRIOLEVELNEEDED:
            return OutputError::PriorityLevelNeeded;
        default:
            return SUCCEEDED(result) ? OutputError::None : OutputError::PlayFailed;
    }
}

std::unique_ptr<AudioOutput> OpenDirectSoundOutput(const GUID& device, int sampleRate, int channels) {
    auto output = std::make_unique<DirectSoundOutput>(sampleRate, channels);
    return output->Open(device) ? std::move(output) : nullptr;
}

}  // namespace vesk
