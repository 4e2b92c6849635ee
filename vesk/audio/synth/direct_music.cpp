/*
 * Renders a MIDI file to a WAV file with the DirectMusic synthesiser. A sink of its own replaces
 * the one that feeds the sound card, and through it the session pulls samples from the synthesiser
 * and appends them to the file. The port calls the sink to convert times and signal activity,
 * while the recording loop follows the sink's clock. A session must be prepared, then loaded, then
 * recorded, as each stage uses the interfaces the one before obtained.
 */
#include "direct_music.h"

#include <dmusici.h>

#include <dmksctrl.h>
#include <dmusics.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

#include "../files/wav_writer.h"
#include "vesk/core/com.h"
#include "vesk/core/worker_thread.h"

namespace vesk {
namespace {

// The import libraries lack these two.
constexpr GUID SynthSinkInterface = {0x09823663, 0x5C85, 0x11D2, {0xAF, 0xA6, 0x00, 0xAA, 0x00, 0x24, 0xD8, 0xB6}};
constexpr GUID SetSynthSinkProperty = {0x0A3A5BA5, 0x37B6, 0x11D2, {0xB9, 0xF9, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};

/// Its own header does not compile as C++.
struct TempoParameter {
    MUSIC_TIME time;
    double beatsPerMinute;
};

constexpr REFERENCE_TIME UnitsPerSecond = 10'000'000;
constexpr DWORD AllTracks = 0xFFFFFFFF;
constexpr DWORD StartWaitMilliseconds = 1000;
constexpr DWORD PaceMilliseconds = 20;
// Sets both the buffer size the sink asks for and the most that Record renders in one call, so the
// two stay equal.
constexpr int LongestStepSeconds = 10;

// For COM calls that return an interface through a void**. The cast drops the type, so the
// interface identifier passed beside it must match Interface.
template <class Interface>
void** Untyped(ComPtr<Interface>& pointer) {
    return reinterpret_cast<void**>(pointer.put());
}

/// Takes the place of the sound card, so that the synthesiser renders only when it is asked to.
class FileSynthSink final : public IDirectMusicSynthSink {
public:
    /// `activated` is the creator's: the port sets it while it is active, and the sink never closes it.
    explicit FileSynthSink(HANDLE activated) : activated_(activated) {}

    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        *object = id == IID_IUnknown || id == SynthSinkInterface ? this : nullptr;
        if (*object) AddRef();
        return *object ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The result of the decrement is kept because the object may be gone by the time the count
        // is returned.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    STDMETHODIMP Init(IDirectMusicSynth* synthesizer) override {
        // Held without a reference: the synthesiser owns the sink, and a counted pointer back
        // would keep both alive. A null pointer disconnects the sink.
        synthesizer_ = synthesizer;
        if (!synthesizer) return S_OK;
        DWORD size = 0;
        // The first call, without a buffer, only asks for the size. The second fills a buffer of
        // at least a WAVEFORMATEX, since the format may be longer than that structure.
        synthesizer->GetFormat(nullptr, &size);
        ByteBuffer bytes(std::max<size_t>(size, sizeof(WAVEFORMATEX)));
        const HRESULT result = synthesizer->GetFormat(reinterpret_cast<WAVEFORMATEX*>(bytes.data()), &size);
        format_ = WaveFormat::Parse(bytes).value_or(WaveFormat());
        return result;
    }
    STDMETHODIMP SetMasterClock(IReferenceClock* clock) override {
        clock_ = ComPtr(clock);
        return S_OK;
    }
    STDMETHODIMP GetLatencyClock(IReferenceClock** clock) override {
        *clock = ComPtr(clock_).release();
        return *clock ? S_OK : E_FAIL;
    }
    /// The first time converted is sample 0; from then on the port is working, active or not.
    STDMETHODIMP RefTimeToSample(REFERENCE_TIME time, LONGLONG* sample) override {
        REFERENCE_TIME unset = 0;
        // Only the first time other than 0 is stored, as 0 stands for unset. With a start of
        // 5,000,000 and a rate of 22,050, the time 15,000,000 is sample 22,050.
        if (time != 0 && start_.compare_exchange_strong(unset, time)) SetEvent(activated_);
        *sample = SamplesAt(time);
        return S_OK;
    }
    STDMETHODIMP Activate(BOOL active) override {
        if (active) {
            SetEvent(activated_);
        } else {
            // The start time is left as it is, so a port activated again goes on with the same
            // sample numbers.
            ResetEvent(activated_);
        }
        return S_OK;
    }
    STDMETHODIMP SampleToRefTime(LONGLONG sample, REFERENCE_TIME* time) override {
        if (!time) return E_POINTER;
        // Until Init has read a format there is no rate, and the division below would be by zero.
        if (format_.sampleRate == 0) return E_FAIL;
        *time = start_ + sample * UnitsPerSecond / format_.sampleRate;
        return S_OK;
    }
    STDMETHODIMP SetDirectSound(IDirectSound*, IDirectSoundBuffer*) override { return S_OK; }
    /// In samples: the one block that a rendering step fills.
    STDMETHODIMP GetDesiredBufferSize(DWORD* samples) override {
        if (!samples) return E_POINTER;
        *samples = format_.sampleRate * LongestStepSeconds;
        return S_OK;
    }

    // Sixteen bits are required because Record renders into int16_t samples.
    bool IsConnected() const { return synthesizer_ && clock_ && format_.IsComplete() && format_.bitsPerSample == 16; }
    const WaveFormat& Format() const { return format_; }
    /// Signalled while the port is active, and from the first time converted on.
    HANDLE ActivatedEvent() const { return activated_; }

    // Needs a connected sink, since the clock is used without a check.
    REFERENCE_TIME ClockTime() const {
        REFERENCE_TIME now = 0;
        clock_->GetTime(&now);
        return now;
    }

    // Takes interleaved samples but passes on a count of frames: 882 stereo samples are 441
    // frames. The position is in frames too.
    bool Render(std::span<int16_t> samples, int64_t position) const {
        return SUCCEEDED(
            synthesizer_->Render(samples.data(), static_cast<DWORD>(samples.size() / format_.channels), position));
    }

private:
    int64_t SamplesAt(REFERENCE_TIME time) const { return (time - start_) * format_.sampleRate / UnitsPerSecond; }

    std::atomic<ULONG> references_ = 0;
    HANDLE activated_;
    IDirectMusicSynth* synthesizer_ = nullptr;  // It owns the sink.
    WaveFormat format_;
    ComPtr<IReferenceClock> clock_;
    // Atomic because the port may convert times on one thread while another reads the start. Zero
    // means that no time has been converted yet.
    std::atomic<REFERENCE_TIME> start_ = 0;
};

/// In seconds.
std::optional<double> MidiFileDuration(IDirectMusicSegment8& segment) {
    // Walks the tempo map, adding up the stretches between changes. With 768 ticks to the beat,
    // 3,072 ticks at 120 beats per minute last 2 seconds, and 4,608 more at 60 last 6, which makes
    // 8.
    MUSIC_TIME length = 0;
    if (FAILED(segment.GetLength(&length))) return std::nullopt;
    double seconds = 0;
    MUSIC_TIME time = 0;
    MUSIC_TIME untilChange = 0;
    do {
        TempoParameter tempo{};
        if (FAILED(segment.GetParam(GUID_TempoParam, AllTracks, 0, time, &untilChange, &tempo))) {
            // Without a tempo to read, the rest of the segment counts at 120. Setting untilChange
            // to 0 makes the span reach the end and stops the loop after it.
            tempo.beatsPerMinute = 120;
            untilChange = 0;
        }
        const MUSIC_TIME span = untilChange > 0 ? untilChange : length - time;
        // A span of nought is the end. One below it comes of a change after the segment's end, and is the end too.
        if (span <= 0) break;
        if (tempo.beatsPerMinute <= 0) return std::nullopt;
        seconds += span * 60.0 / DMUS_PPQ / tempo.beatsPerMinute;
        time += span;
    } while (untilChange > 0);
    return seconds;
}

class DirectMusicSession {
public:
    // The order matters: playing stops first, the segment's instruments are unloaded while the
    // performance still works, and only then is it closed down. Without a performance there is
    // nothing to undo.
    ~DirectMusicSession() {
        if (!performance_) return;
        performance_->Stop(nullptr, nullptr, 0, 0);
        if (segment_) segment_->Unload(performance_.get());
        performance_->CloseDown();
    }

    /// Whether the system has the synthesiser, a port that hands its samples to the program, and a loader.
    bool Prepare() { return CreatePort() && InstallSink() && ConnectPort() && CreateLoader(); }
    bool Load(const WideString& midiPath) {
        // The path is copied because the loader takes a pointer to writable characters. The
        // segment must be marked as a standard MIDI file before the download, so that the right
        // instruments are fetched.
        return SUCCEEDED(loader_->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8,
                                                     WideString(midiPath).data(), Untyped(segment_))) &&
               SUCCEEDED(segment_->SetParam(GUID_StandardMIDIFile, AllTracks, DMUS_SEG_ALLTRACKS, 0, nullptr)) &&
               SUCCEEDED(segment_->Download(performance_.get()));
    }

    TaskResult Record(const WideString& wavPath, TaskContext& task) {
        if (FAILED(performance_->PlaySegment(segment_.get(), 0, 0, nullptr))) return TaskResult::Failed;
        // The event is reset by hand only, so a signal given before this wait still counts. A port
        // that stays silent for a second fails the job.
        const WaitResult start = task.WaitForHandle(sink_->ActivatedEvent(), StartWaitMilliseconds);
        if (start != WaitResult::Done)
            return start == WaitResult::Cancelled ? TaskResult::Cancelled : TaskResult::Failed;
        const std::optional<double> seconds = MidiFileDuration(*segment_);
        if (!seconds) return TaskResult::Failed;

        const WaveFormat& format = sink_->Format();
        WavFileSink file(wavPath, format, UnknownWavSize::BothSizes);
        const auto total = static_cast<int64_t>(*seconds * format.sampleRate);
        // A step renders at most this many frames; a clock that leapt ahead is caught up over several steps.
        const int64_t stepFrames = int64_t{format.sampleRate} * LongestStepSeconds;
        std::vector<int16_t> buffer(static_cast<size_t>(stepFrames * format.channels));
        REFERENCE_TIME lastAsked = sink_->ClockTime();
        // Each step renders the clock time since the one before, so the rendering keeps the performance's pace.
        REFERENCE_TIME stepStart = lastAsked;
        for (int64_t rendered = 0; rendered < total;) {
            Sleep(PaceMilliseconds);
            const REFERENCE_TIME now = sink_->ClockTime();
            // A pause of 20 ms is 200,000 clock units, which at 22,050 Hz makes 441 frames.
            const int64_t due = (now - stepStart) * format.sampleRate / UnitsPerSecond;
            const int64_t count = std::min({due, stepFrames, total - rendered});
            // If the clock has not moved on by a whole frame, stepStart stays, and the time counts
            // towards the next step.
            if (count > 0) {
                stepStart = now;
                const std::span samples = std::span(buffer).first(static_cast<size_t>(count * format.channels));
                // The buffer still holds the step before. Clearing it keeps those samples out of
                // this one if the synthesiser mixes into it or leaves part of it untouched.
                std::ranges::fill(samples, int16_t{0});
                const ByteSpan bytes(reinterpret_cast<const uint8_t*>(samples.data()), samples.size_bytes());
                if (!sink_->Render(samples, rendered) || !file.Append(bytes)) return TaskResult::Failed;
                rendered += count;
            }
            // The task is asked, and told how far the rendering has come, each half second of the clock.
            if (now - lastAsked > UnitsPerSecond / 2) {
                lastAsked = now;
                if (task.IsCancelled()) return TaskResult::Cancelled;
                // The total cannot be 0 here, because the loop would not have been entered.
                task.SetProgress(static_cast<double>(rendered) / static_cast<double>(total));
            }
        }
        return file.Complete() ? TaskResult::Done : TaskResult::Failed;
    }

private:
    bool CreatePort() {
        // Only the effects field is marked as valid, and it stays zero, so the port is asked for
        // no effects such as reverb.
        DMUS_PORTPARAMS parameters{.dwSize = sizeof parameters, .dwValidParams = DMUS_PORTPARAMS_EFFECTS};
        return SUCCEEDED(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                                          IID_IDirectMusicPerformance8, Untyped(performance_))) &&
               SUCCEEDED(performance_->Init(music_.put(), nullptr, nullptr)) &&
               SUCCEEDED(music_->CreatePort(GUID{}, &parameters, port_.put(), nullptr));
    }

    // Must run before the port is activated, so that the synthesiser starts with this sink. The
    // port is first asked whether the property can be set at all.
    bool InstallSink() {
        ComPtr<IKsControl> control;
        if (FAILED(port_->QueryInterface(IID_IKsControl, Untyped(control)))) return false;
        const auto ask = [&control](ULONG flags, auto value) {
            KSPROPERTY property{};
            property.Set = SetSynthSinkProperty;
            property.Flags = flags;
            ULONG size = 0;
            return SUCCEEDED(control->KsProperty(&property, sizeof property, value, sizeof *value, &size));
        };
        ULONG support = 0;
        // The property's value is the interface pointer itself, so the address of this variable is
        // passed, converted to the interface type first.
        IDirectMusicSynthSink* sink = sink_.get();
        return ask(KSPROPERTY_TYPE_BASICSUPPORT, &support) && (support & KSPROPERTY_TYPE_SET) &&
               ask(KSPROPERTY_TYPE_SET, &sink);
    }

    bool ConnectPort() {
        // Block 0 covers the first 16 performance channels, which go to channel group 1 of the
        // port. The sink is checked last, once activation has had the chance to give it its
        // synthesiser and clock.
        return SUCCEEDED(port_->Activate(TRUE)) && SUCCEEDED(performance_->AddPort(port_.get())) &&
               SUCCEEDED(performance_->AssignPChannelBlock(0, port_.get(), 1)) && sink_->IsConnected();
    }

    bool CreateLoader() {
        return SUCCEEDED(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                                          Untyped(loader_)));
    }

    // Declared first so that it is destroyed last, after the interface pointers below have been
    // released. The event likewise comes before the sink, which is built with its handle and does
    // not own it.
    ComScope com_;
    UniqueKernelHandle activated_ = MakeEvent(EventReset::Manual);
    ComPtr<FileSynthSink> sink_{new FileSynthSink(activated_.get())};
    ComPtr<IDirectMusicLoader8> loader_;
    ComPtr<IDirectMusicPerformance8> performance_;
    ComPtr<IDirectMusic> music_;
    ComPtr<IDirectMusicPort> port_;
    ComPtr<IDirectMusicSegment8> segment_;
};

}  // namespace

// An empty result means that DirectMusic cannot be used on this system, so the caller can tell
// that from a file that failed to load or render.
std::optional<TaskResult> RenderWithDirectMusic(const WideString& midiPath, const WideString& wavPath,
                                                TaskContext& task) {
    DirectMusicSession session;
    if (!session.Prepare()) return std::nullopt;
    if (!session.Load(midiPath)) return TaskResult::Failed;
    return task.IsCancelled() ? TaskResult::Cancelled : session.Record(wavPath, task);
}

}  // namespace vesk
