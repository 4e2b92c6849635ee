#pragma once

#include "app/frame/job.h"

namespace varnelo {

/// The sound as the window and the scores see it from the start: it passes everything on to the sound job once that
/// exists, and is silent before then and after it has gone.
class SoundRelay final : public SoundService {
public:
    void Connect(SoundService& sound) { sound_ = &sound; }
    void Disconnect() { sound_ = nullptr; }

    bool IsPlaying() const override { return sound_ && sound_->IsPlaying(); }
    void StopPlayback() override {
        if (sound_) sound_->StopPlayback();
    }
    void PreviewEvent(const Event& event) override {
        if (sound_) sound_->PreviewEvent(event);
    }
    void PreviewCaretPitch(const Staff& staff, int pitch) override {
        if (sound_) sound_->PreviewCaretPitch(staff, pitch);
    }
    void PreviewChordSymbol(const ChordSymbol& chord) override {
        if (sound_) sound_->PreviewChordSymbol(chord);
    }
    bool IsMetronomeRunning() const override { return sound_ && sound_->IsMetronomeRunning(); }
    void FollowInputTempo(double beatsPerMinute) override {
        if (sound_) sound_->FollowInputTempo(beatsPerMinute);
    }
    bool EnsureInstrumentPlugins() override { return sound_ && sound_->EnsureInstrumentPlugins(); }
    bool OpenVstInstrumentWindow(ScoreEditor& editor, const std::vector<Staff*>& staves) override {
        return sound_ && sound_->OpenVstInstrumentWindow(editor, staves);
    }
    void CloseVstInstrumentWindows(const Score& score) override {
        if (sound_) sound_->CloseVstInstrumentWindows(score);
    }
    TaskResult RenderAudio(const Score& score, const MidiSequence& performance, const WideString& path,
                           TaskContext& task, double share) override;
    bool PrepareForOptions() override { return !sound_ || sound_->PrepareForOptions(); }
    bool IsInstrumentWindowOpen() const override { return sound_ && sound_->IsInstrumentWindowOpen(); }

private:
    SoundService* sound_ = nullptr;
};

}  // namespace varnelo
