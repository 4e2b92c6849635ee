/*
 * Plays streams and silent gaps end to end as one mono stream at SequenceRate. Advance() takes up
 * the entries in order, and from then on either current_ or silenceLeft_ stands for the entry
 * being played. Read() draws on that and advances when it runs out, while Seek() walks the list
 * again from its start. next_ marks the first entry not yet begun, and played_ is the position all
 * of them share.
 */
#include "vesk/audio/sequence_stream.h"

#include <algorithm>

#include "vesk/audio/sound_conversion.h"

namespace vesk {
namespace {

constexpr int SequenceRate = 11'025;
/// What a seek beyond the last entry leaves to be played.
constexpr int32_t SilenceAfterTheEnd = SequenceRate;

/// The entries one after another, each brought to the sequence's format when its turn comes.
class SequenceStream : public SoundStream {
public:
    SequenceStream(std::vector<SequenceEntry> entries, float scale)
        : SoundStream(SequenceRate, 1, scale), entries_(std::move(entries)) {
        Advance();
    }

    void Read(float* buffer, int frames) override {
        int written = 0;
        // A seek to a negative frame leaves played_ below 0. At -100, a read of 512 frames gives
        // 100 of silence and then 412 from the entries. The 64-bit negation holds for the lowest
        // int32_t too.
        for (; played_ < 0 && written < frames;) {
            const int count = static_cast<int>(std::min<int64_t>(-int64_t{played_}, frames - written));
            FillSilence(buffer + written, count);
            played_ += count;
            written += count;
        }
        while (written < frames) {
            const int wanted = frames - written;
            int counted = 0;
            // Gaps come here because the silent stream is not good. So does a stream that fails
            // while playing; its silenceLeft_ is 0, so the sequence moves straight on to the next
            // entry.
            if (!current_->IsGood()) {
                counted = std::min(silenceLeft_, wanted);
                FillSilence(buffer + written, counted);
                silenceLeft_ -= counted;
            } else {
                // FramesLeft() must be asked before Read() moves the stream. With 300 frames left
                // and 512 wanted, 300 are counted and the other 212 are filled again below.
                counted = static_cast<int>(std::clamp<int64_t>(current_->FramesLeft(), 0, wanted));
                current_->Read(buffer + written, wanted);
            }
            played_ = ClampFrames(int64_t{played_} + counted);
            written += counted;
            if (written == frames) return;
            // Past the last entry played_ stands still, so reading on does not move the position.
            if (next_ == entries_.size()) {
                FillSilence(buffer + written, frames - written);
                return;
            }
            // What the ended stream returned past its end is overwritten by the next entry.
            Advance();
        }
    }

    int32_t GetPosition() override { return played_; }

    int32_t GetLength() override {
        // The floor of 0 keeps a stream that was read past its end from shortening the total.
        int64_t length =
            int64_t{played_} + (current_->IsGood() ? std::max<int64_t>(current_->FramesLeft(), 0) : silenceLeft_);
        for (size_t index = next_; index < entries_.size(); ++index) length += FramesOf(entries_[index]);
        return ClampFrames(length);
    }

    void Seek(int32_t frame) override {
        next_ = 0;
        played_ = 0;
        // With entries of 1000 and 500 frames, a seek to 1200 passes the first, setting played_ to
        // 1000, and enters the second at 200.
        while (Advance()) {
            const int64_t frames = current_->IsGood() ? current_->GetLength() : silenceLeft_;
            const int64_t into = std::max<int64_t>(int64_t{frame} - played_, 0);
            // A target right on a boundary stays in the earlier entry with nothing left, and the
            // next Read() moves on from there.
            if (into <= frames) {
                if (current_->IsGood()) {
                    current_->Seek(static_cast<int32_t>(into));
                } else {
                    silenceLeft_ -= static_cast<int32_t>(into);
                }
                played_ = frame;
                return;
            }
            played_ = ClampFrames(played_ + frames);
        }
        current_ = GetSilentStream();
        // Advance() has left no silence at this point, so the length reported after such a seek is
        // the target frame plus this second.
        silenceLeft_ = SilenceAfterTheEnd;
        played_ = frame;
    }

    bool IsLengthUnknown() override {
        if (current_->IsGood() && current_->IsLengthUnknown()) return true;
        return std::any_of(
            entries_.begin() + static_cast<ptrdiff_t>(next_), entries_.end(),
            [](const SequenceEntry& entry) { return entry.stream->IsGood() && entry.stream->IsLengthUnknown(); });
    }

    // During a gap the wait goes to the next good stream; when none follows, the call returns at
    // once.
    void Wait(int milliseconds) override {
        if (current_->IsGood()) return current_->Wait(milliseconds);
        const auto later = std::find_if(entries_.begin() + static_cast<ptrdiff_t>(next_), entries_.end(),
                                        [](const SequenceEntry& entry) { return entry.stream->IsGood(); });
        if (later != entries_.end()) later->stream->Wait(milliseconds);
    }

private:
    /// In the entry's own frames, from where it stands.
    static int64_t FramesOf(const SequenceEntry& entry) {
        return entry.stream->IsGood() ? entry.stream->FramesLeft()
                                      : MillisecondsToSamples(entry.gapMilliseconds, SequenceRate);
    }

    /// Makes the next entry the current one; false when none is left.
    bool Advance() {
        // Both are reset before the check, so that a false return leaves a silent stream with
        // nothing left to play, which Read() and GetLength() can handle.
        current_ = GetSilentStream();
        silenceLeft_ = 0;
        if (next_ == entries_.size()) return false;
        const SequenceEntry& entry = entries_[next_++];
        if (!entry.stream->IsGood()) {
            silenceLeft_ = MillisecondsToSamples(entry.gapMilliseconds, SequenceRate);
        } else {
            current_ = entry.stream;
            // Rewinds the stream, which an earlier pass or Seek() may have left partway.
            current_->Seek(0);
            ConvertSoundFormat(current_, SequenceRate, 1);
        }
        return true;
    }

    std::vector<SequenceEntry> entries_;
    size_t next_ = 0;
    /// Frames delivered; below 0 while leading silence is still to come.
    int32_t played_ = 0;
    int32_t silenceLeft_ = 0;
    SoundStreamRef current_;
};

}  // namespace

void AppendToSequence(SequenceList& list, const SoundStreamRef& stream) {
    // With a gap of 0, a stream that is not good takes up no time in the sequence.
    list.push_back({stream, 0});
}

SoundStreamRef MakeSequenceStream(SequenceList entries) {
    // The sequence declares the largest scale among its good entries, and at least FullScale.
    float scale = FullScale;
    for (const SequenceEntry& entry : entries) {
        if (entry.stream->IsGood()) scale = std::max(scale, entry.stream->Scale());
    }
    // The size is worked out before the factory runs, as the factory moves the entries away.
    return MakeOrSilence(sizeof(SequenceStream) + entries.size() * sizeof(SequenceEntry),
                         [&] { return std::make_shared<SequenceStream>(std::move(entries), scale); });
}

}  // namespace vesk
