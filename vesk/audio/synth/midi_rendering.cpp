#include "vesk/audio/midi_rendering.h"

#include <algorithm>
#include <tuple>

#include "direct_music.h"
#include "synthesizer.h"
#include "vesk/audio/midi_file.h"
#include "vesk/audio/rendered_ahead_stream.h"
#include "vesk/audio/stream_pump.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/path.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

constexpr wchar_t RenderingTitle[] = L"MIDI-bestand Decoderen";

class SynthesizerStream : public SoundSource {
public:
    SynthesizerStream(const MidiSequence& sequence, const std::shared_ptr<const SoundBank>& bank)
        : SoundSource(Synthesizer::SampleRate, Synthesizer::Channels, UnknownScale, 0),
          timeline_(sequence, sequence.Tracks(), SampleRate()),
          synthesizer_(bank) {
        SetLength(timeline_.Length());
    }

private:
    void Render(float* buffer, int32_t position, int frames) override {
        frames = std::min(frames, GetLength() - position);
        if (frames <= 0) return;
        if (position != next_) JumpTo(position);
        next_ = position + frames;
        synthesizer_.Play(timeline_.Between(position, next_), position, {buffer, SampleCount(frames)});
        FadeEnd(buffer, position, frames);
    }

    /// Notes that began earlier stay silent, but their programs and controllers hold.
    void JumpTo(int32_t position) {
        synthesizer_.FadeOut(0);
        synthesizer_.ResetChannels();
        for (const TimedMidiEvent& timed : timeline_.Between(0, position)) {
            if (!timed.event.IsNoteMessage()) synthesizer_.Send(timed.event);
        }
    }

    /// The stream ends with its last event, while notes still ring.
    void FadeEnd(float* buffer, int32_t position, int frames) {
        constexpr int FadeFrames = Synthesizer::SampleRate / 100;
        const int32_t left = GetLength() - position;
        for (int frame = std::max(left - FadeFrames, 0); frame < frames; ++frame) {
            const float gain = static_cast<float>(left - 1 - frame) / FadeFrames;
            for (float& sample : std::span(buffer + SampleCount(frame), SampleCount(1))) sample *= gain;
        }
    }

    EventTimeline timeline_;
    Synthesizer synthesizer_;
    int32_t next_ = 0;
};

/// The file as the program's own synthesiser plays it; the silent stream when it cannot.
SoundStreamRef OwnSynthesizerStream(const WideString& midiPath, TaskContext& task) {
    MidiSequence sequence;
    if (!ReadMidiFile(midiPath, sequence)) return GetSilentStream();
    SoundStreamRef sound = CreateSynthesizerStream(sequence);
    if (!sound->IsGood()) {
        task.ReportError(L"De instrumentgeluiden ontbreken of zijn beschadigd. Installeer het programma opnieuw.");
        return GetSilentStream();
    }
    return sound;
}

TaskResult RenderWithOwnSynthesizer(const WideString& midiPath, const WideString& wavPath, TaskContext& task) {
    const SoundStreamRef sound = OwnSynthesizerStream(midiPath, task);
    if (!sound->IsGood()) return TaskResult::Failed;
    const SoundWriterRef writer =
        CreateWavWriter(16, wavPath, sound->Channels(), sound->SampleRate(), UnknownWavSize::BothSizes);
    return RunAudioProcessingJob(
        task, {.title = RenderingTitle, .detail = GetFileNamePart(midiPath), .input = sound, .writer = writer});
}

}  // namespace

void LetTheLastNotesRingOut(MidiSequence& sequence) {
    constexpr int32_t RingingMilliseconds = 2000;
    constexpr int LastChannel = MidiChannelCount - 1;
    if (sequence.GetTrackCount() == 0) return;
    const int32_t end = sequence.MillisecondsToTicks(sequence.GetLength() + RingingMilliseconds);
    sequence.GetTrack(0).AddEvent(MidiEvent::NoteOff(end, LastChannel, 0));
}

SoundStreamRef CreateSynthesizerStream(const MidiSequence& sequence) {
    const std::shared_ptr<const SoundBank> bank = LoadInstalledSoundBank();
    if (!bank) return MakeStatusStream(StreamStatus::CannotRead);
    return std::make_shared<SynthesizerStream>(sequence, bank);
}

TaskResult RenderMidiFile(const WideString& midiPath, TaskContext& task, WideString& wavPath) {
    task.SetStatusText(RenderingTitle, 0);
    task.SetStatusText(GetFileNamePart(midiPath), 1);
    const WideString target = MakeTempFileName(L".wav");
    // Wine's DirectMusic reports success without making a sound, so it counts as none. The program's own
    // synthesiser stands in only where the system has none; a file that the system's cannot play has failed.
    const std::optional<TaskResult> direct =
        IsRunningUnderWine() ? std::nullopt : RenderWithDirectMusic(midiPath, target, task);
    const TaskResult result = direct ? *direct : RenderWithOwnSynthesizer(midiPath, target, task);
    // What a cancel leaves is kept as far as it got, and the caller told where; a failure leaves nothing.
    if (result == TaskResult::Failed) std::ignore = DeleteFileRetrying(target);
    wavPath = result == TaskResult::Failed ? WideString() : target;
    return result;
}

SoundStreamRef OpenMidiFileAsStream(const WideString& midiPath, TaskContext& task) {
    WideString wavPath;
    const TaskResult result = RenderMidiFile(midiPath, task, wavPath);
    if (result == TaskResult::Done && !wavPath.empty()) return OpenTemporaryWavFile(wavPath);
    // A cancelled render is not opened: it would pass for the whole piece.
    if (!wavPath.empty()) std::ignore = DeleteFileRetrying(wavPath);
    return GetSilentStream();
}

SoundStreamRef OpenMidiFileRenderingAhead(const WideString& midiPath, TaskContext& task) {
    if (!IsRunningUnderWine()) return OpenMidiFileAsStream(midiPath, task);
    if (task.IsCancelled()) return GetSilentStream();
    const SoundStreamRef sound = OwnSynthesizerStream(midiPath, task);
    return sound->IsGood() ? RenderAhead(sound) : GetSilentStream();
}

}  // namespace vesk
