#include "app/transcription/transcription_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "app/transcription/transcription_items.h"
#include "vesk/audio/loops.h"
#include "vesk/audio/speed_stream.h"
#include "vesk/controls/buttons.h"
#include "vesk/window/common_controls.h"

namespace varnelo {

using namespace transcription_items;

namespace {

using namespace std::chrono_literals;

constexpr int32_t LeastScrubWindow = 7500;

}  // namespace

namespace transcription_items {

WideString FormatTime(uint64_t samples) {
    const uint64_t milliseconds = samples * 1000 / Rate;
    wchar_t text[32];
    std::swprintf(text, std::size(text), L"%llu:%.2llu:%.2llu.%.3llu", milliseconds / 3'600'000,
                  milliseconds / 60'000 % 60, milliseconds / 1000 % 60, milliseconds % 1000);
    return text;
}

WideString SliderLabel(ItemId slider, int position) {
    wchar_t text[64];
    switch (static_cast<int>(slider)) {
        case SpeedId:
            std::swprintf(text, std::size(text), L"Snelheid (%i%%):", position);
            break;
        case TuningId:
            std::swprintf(text, std::size(text), L"Afstemming (%+.1f):", (position - 10) * 0.1);
            break;
        case ThresholdId:
            std::swprintf(text, std::size(text), L"AI-drempel (%.3f):", position * 0.001);
            break;
        default:
            return L"Versterking:";
    }
    return text;
}

}  // namespace transcription_items

// Playback and navigation.

void TranscriptionWindow::Play() {
    if (!loaded_) return;
    // What sounds is stopped as the user's stop: the player's own stop before a new stream would otherwise read as
    // the end of the recording, and the feeder must be done with the stream before it is sought.
    if (IsLoopPreviewPlaying(scrub_)) {
        StopLoopPreview();
    } else if (IsPlaying()) {
        Stop();
    }
    // At the end, playback starts over from where back to start goes.
    if (position_ >= length_) {
        position_ = loop_ && noteView_.LoopBegin() ? static_cast<uint32_t>(std::max(0, *noteView_.LoopBegin())) : 0;
        Refresh();
    }
    userStopped_ = false;
    SoundStreamRef stream = playStream_;
    if (!stream->IsGood()) return;
    stream->Seek(static_cast<int32_t>(position_));
    if (std::abs(speed_ - 1.0) > 1e-9) stream = MakeSpeedStream(stream, {.speed = speed_});
    if (loop_ && noteView_.HasSelection()) {
        const int32_t start = *noteView_.LoopBegin();
        stream = MakeLoopRegion(stream, start, *noteView_.LoopEnd());
        if (position_ < static_cast<uint32_t>(start) || position_ >= static_cast<uint32_t>(*noteView_.LoopEnd())) {
            position_ = static_cast<uint32_t>(start);
        }
        stream->Seek(static_cast<int32_t>(position_));
    }
    ApplyVolume();
    if (!player_.Play(stream)) return;
    // From the first playback on, the first paint of each new waveform is reported.
    wave_.SetReportFirstPaint(true);
    ShowPlayState(true);
    StopScorePlayback();
}

// The preview's stop notice is not the end of the recording, which would put the position there. Its window is
// forgotten at once, before the player plays anything else.
void TranscriptionWindow::StopLoopPreview() {
    userStopped_ = true;
    player_.Stop();
    static_cast<void>(IsLoopPreviewPlaying(scrub_));
}

void TranscriptionWindow::StopScorePlayback() const {
    if (host_.stopScorePlayback) host_.stopScorePlayback();
}

void TranscriptionWindow::Stop() {
    userStopped_ = true;
    if (!player_.IsStopped()) {
        const int32_t milliseconds = player_.GetPositionMs();
        const uint32_t heard = HeardPosition(milliseconds);
        player_.Stop();
        if (loaded_ && milliseconds >= 0) position_ = heard;
    }
    meter_.SetLevels(LevelSnapshot{SilentDb});
    ShowPlayState(false);
    Refresh();
}

uint32_t TranscriptionWindow::HeardPosition(int32_t milliseconds) {
    int64_t frame = MillisecondsToSamples(std::max(0, milliseconds), Rate);
    // The preview's stream tells the place it has read to less what is still queued, which often lies before its
    // window: what is heard is where a seek to that place goes.
    if (IsLoopPreviewPlaying(scrub_)) frame = scrub_.window->WrapIntoWindow(frame);
    return static_cast<uint32_t>(std::clamp<int64_t>(frame, 0, length_));
}

void TranscriptionWindow::StopPlayback() {
    if (IsPlaying()) Stop();
}

void TranscriptionWindow::ShowPlayState(bool playing) {
    if (!Exists()) return;
    SetButtonLatched(Item(PlayId), playing && !IsLoopPreviewPlaying(scrub_));
    SetButtonLatched(Item(StopId), !playing);
    SetButtonLatched(Item(ScrubId), playing && IsLoopPreviewPlaying(scrub_));
}

void TranscriptionWindow::TogglePlay() {
    if (IsPlaying()) {
        Stop();
    } else {
        Play();
    }
}

void TranscriptionWindow::ToggleLoop() {
    if (!loaded_) return;  // Like its button, the loop needs a recording.
    loop_ = !loop_;
    if (IsPlaying()) {
        Stop();
        if (loop_ && noteView_.LoopBegin()) position_ = static_cast<uint32_t>(std::max(0, *noteView_.LoopBegin()));
        Play();
    }
    UpdateControls();
}

void TranscriptionWindow::BackToStart() {
    const bool playing = IsPlaying();
    Stop();
    position_ = loop_ && noteView_.LoopBegin() ? static_cast<uint32_t>(*noteView_.LoopBegin()) : 0;
    Refresh();
    if (playing) Play();
}

// Playback goes on from the new place: past the selection without the loop, or into the recording's end, where it
// stops by itself.
void TranscriptionWindow::ToEnd() {
    if (noteView_.HasSelection() && loop_) {
        const int32_t end = *noteView_.LoopEnd();
        if (IsPlaying() && !IsLoopPreviewPlaying(scrub_)) {
            loop_ = false;
            UpdateControls();
            // The loop's stream would take its end back to its start: playback goes on from there without it.
            Stop();
            position_ = static_cast<uint32_t>(std::clamp<int64_t>(end, 0, length_));
            Refresh();
            Play();
            return;
        }
        MoveTo(end);
    } else {
        MoveTo(length_);
    }
}

void TranscriptionWindow::ApplyVolume() {
    // The slider's lowest is silence: on its own the quietest step of it would still be heard.
    const DbValue volume = volume_.Value();
    player_.SetVolume(volume <= volume_.Range().minimum ? std::numeric_limits<DbValue>::min()
                                                        : std::min<DbValue>(volume, 0));
}

int32_t TranscriptionWindow::StepSamples(bool forward) const {
    return MillisecondsToSamples(forward ? fastForwardMs_ : rewindMs_, Rate);
}

void TranscriptionWindow::Step(bool forward) {
    if (!loaded_) return;
    int64_t step = StepSamples(forward);
    if (!forward) step = -step;
    if (IsLoopPreviewPlaying(scrub_)) return MovePreviewTo(int64_t{position_} + step / 8);
    int64_t from = position_;
    if (IsPlaying()) from = MillisecondsToSamples(player_.GetPositionMs(), Rate);
    MoveTo(from + step);
}

void TranscriptionWindow::PressSeek(bool forward) {
    if (!loaded_) return;
    if (IsPlaying() && !IsLoopPreviewPlaying(scrub_)) {
        wasPlaying_ = true;
        Stop();
    }
    SetButtonLatched(Item(forward ? ForwardId : RewindId), true);
    seekHeld_ = true;
    seekStepped_ = false;
    seekRepeat_.StartOnce(25ms, [this, forward] {
        seekStepped_ = true;
        Step(forward);
    });
}

// A click of a seek button is one step, however long the button was held. The button reports its click along with
// its release: after a press that has stepped, that click is the step already made; after a shorter press it makes the
// step. A click without a press (a command sent by the id) steps.
void TranscriptionWindow::ClickSeek(bool forward) {
    if (std::exchange(seekClickTaken_, false)) return;
    if (seekHeld_) {
        if (seekStepped_) return;
        seekRepeat_.Stop();
        seekStepped_ = true;
    }
    Step(forward);
}

void TranscriptionWindow::ReleaseSeek(bool forward) {
    seekRepeat_.Stop();
    seekHeld_ = false;
    // The click comes within the handling of the release, before any timer.
    if (std::exchange(seekStepped_, false)) {
        seekClickTaken_ = true;
        seekClickEnd_.StartOnce(0ms, [this] { seekClickTaken_ = false; });
    }
    SetButtonLatched(Item(forward ? ForwardId : RewindId), false);
    if (std::exchange(wasPlaying_, false)) Play();
}

void TranscriptionWindow::Scrub() {
    if (!loaded_) return;
    if (IsLoopPreviewPlaying(scrub_)) {
        StopLoopPreview();
        Play();
        return;
    }
    if (IsPlaying()) Stop();
    const int32_t window = std::max(LeastScrubWindow, noteView_.SamplesPerPixel());
    if (!StartLoopPreview(scrub_, playStream_, static_cast<int32_t>(position_), window)) return;
    ShowPlayState(true);
    StopScorePlayback();
}

int TranscriptionWindow::ScrollPage() const {
    if (length_ == 0) return ScrollRange;
    const double viewWindow = viewSeconds_ * Rate;
    if (viewWindow >= length_) return ScrollRange;
    return static_cast<int>(viewWindow / length_ * ScrollRange) + 1;
}

void TranscriptionWindow::ScrollTo(int position) {
    if (!loaded_) return;
    const int page = ScrollPage();
    double fraction = static_cast<double>(position) / std::max(1, ScrollRange - page);
    if (orientation_ == 1) fraction = 1 - fraction;
    MovePreviewTo(static_cast<int64_t>(std::clamp(fraction, 0.0, 1.0) * length_));
}

bool TranscriptionWindow::MoveTo(int64_t position) {
    const auto clamped = static_cast<uint32_t>(std::clamp<int64_t>(position, 0, length_));
    if (clamped == position_) return false;
    position_ = clamped;
    if (IsPlaying() && !viewDragged_ && !IsLoopPreviewPlaying(scrub_)) player_.Seek(static_cast<int32_t>(position_));
    Refresh();
    return true;
}

void TranscriptionWindow::MovePreviewTo(int64_t position) {
    if (MoveTo(position) && IsLoopPreviewPlaying(scrub_)) MoveLoopPreview(scrub_, static_cast<int32_t>(position_));
}

void TranscriptionWindow::Refresh() {
    if (!Exists()) return;
    const auto position = static_cast<int32_t>(position_);
    noteView_.SetStart(position);
    wave_.SetCursorFrame(position);
    if (orientation_ == 1) {
        wave_.SetViewRange(position - Rate, 2 * Rate);
    } else {
        wave_.SetViewRange(position, static_cast<int32_t>(viewSeconds_ * Rate));
    }
    timeAxis_.SetStart(static_cast<double>(position_) / Rate);
    SetDlgItemString(TimeDisplayId, FormatTime(position_));
    if (length_ > 0) {
        const int page = ScrollPage();
        int scroll = static_cast<int>(static_cast<double>(position_) / length_ * (ScrollRange - page));
        if (orientation_ == 1) scroll = ScrollRange - page - scroll;
        for (const ItemId bar : {VerticalScrollId, HorizontalScrollId}) SetScrollPos(Item(bar), SB_CTL, scroll, TRUE);
    }
}

// The player's news, on this thread.

void TranscriptionWindow::OnPlayStopped() {
    if (!loaded_ || !Exists()) return;
    if (!userStopped_) {
        if (loop_ && noteView_.HasSelection()) {
            if (*noteView_.LoopEnd() >= static_cast<int32_t>(length_)) {
                position_ = static_cast<uint32_t>(*noteView_.LoopBegin());
                Play();
            }
        } else {
            position_ = length_;
            ShowPlayState(false);
            Refresh();
            // The end in whole seconds and milliseconds.
            timeAxis_.SetStart(length_ / Rate + length_ % Rate * 1000 / Rate / 1000.0);
        }
    }
    meter_.SetLevels(LevelSnapshot{SilentDb});
    wave_.ForgetFirstPaint();
}

void TranscriptionWindow::OnPosition(int32_t milliseconds) {
    // While the note view is dragged, the play position is the dragged place, not what still sounds.
    if (!loaded_ || viewDragged_) return;
    position_ = HeardPosition(milliseconds);
    Refresh();
}

void TranscriptionWindow::OnLevels(const LevelSnapshot& levels) {
    if (IsPlaying()) meter_.SetLevels(levels);
}

// Sliders.

void TranscriptionWindow::OnSlider(ItemId slider) {
    const int position = Slider(slider).GetPos();
    SetDlgItemString(static_cast<int>(slider) - 1, SliderLabel(slider, position));
    switch (static_cast<int>(slider)) {
        case SpeedId: {
            // The scrub preview plays the recording as it is, and sounds on.
            const bool playing = IsPlaying() && !IsLoopPreviewPlaying(scrub_);
            if (playing) Stop();
            speed_ = position / 100.0;
            if (playing) Play();
            break;
        }
        case GainId:
            if (std::exchange(gainPosition_, position) != position) noteView_.SetGain(position * 0.01F);
            break;
        case TuningId:
            keyboard_.SetTuning(position - 10);
            noteView_.SetTuning(position - 10);
            break;
        case ThresholdId:
            if (analyzer_.SetThreshold(position * 0.001)) noteView_.InvalidateAll();
            break;
        default:
            break;
    }
}

}  // namespace varnelo
