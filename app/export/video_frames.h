#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "interchange/performance/performance_builder.h"
#include "score/engrave/build/score_pages.h"
#include "vesk/audio/sound_stream.h"
#include "vesk/video/frame_source.h"

namespace varnelo {

/// The pages of a score as the music plays: the notes that sound are highlighted, the system that sounds is kept at
/// the top of the frame, and after the music the last picture fades into an end card with the logo.
///
/// The renderer draws a scene of its own, so what it highlights is never seen in a window and nothing is left
/// highlighted however the export ends.
class VideoFrameRenderer final : public FrameSource, private LayoutObjectOwner {
public:
    /// Highlights lead the sound by this much, so that the eye is not late.
    static constexpr int32_t LeadMs = 100;
    /// Performance events taken for one frame at most; the rest wait for the next.
    static constexpr size_t MaxEventsPerFrame = 1024;

    /// The performance and its links must outlive the renderer, and the score must not change meanwhile. A page's
    /// width and height, with the gap below it, fit into the frame.
    VideoFrameRenderer(Score& score, int width, int height, double frameRate, int32_t durationMs,
                       const MidiSequence& performance, const NoteLinkTable& noteLinks);

    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) override;
    /// The frame that holds the time is drawn next; what sounds, the view and the fade are kept.
    bool SeekToTime(int32_t ms) override;

    /// The picture of the end card, or an empty image when there is none.
    static RasterImage LoadEndCardLogo();
    /// Of the fade to the end card, for each frame.
    static uint8_t FadeStep(double frameRate);
    /// The system the view was last moved to, -1 before the first, and the top of the view in millimetres from the
    /// top of the first page.
    int ShownSystem() const { return shownSystem_; }
    float ViewTopMm() const { return scrollMm_; }

private:
    struct TaggedTime {
        int32_t ms;
        int32_t tag;
    };

    void OnTreeChanged(LayoutObject&) override {}
    bool IsSounding(const Event& event) const override;

    int32_t FrameTime(int32_t index) const;
    /// Applies the starts and ends of notes between the two times; each start brings its system to the top.
    void ReadEvents(int32_t from, int32_t until);
    /// Brings the system to the top of the frame.
    void MoveToSystem(int index);
    /// After the music: nothing sounds any more.
    void BeginEnd();
    void DrawScore(RasterImage& image) const;
    /// Draws again only where the notes whose highlight changed stand.
    void RedrawChangedNotes(RasterImage& image);
    /// False when there is no memory for it.
    bool RedrawArea(RasterImage& image, const RectF& area) const;
    /// The frame's pixels that the note's head covers.
    std::optional<RectF> HeadArea(const Note& note) const;
    void DrawEnd(RasterImage& image);
    RasterImage MakeEndCard() const;

    Score& score_;
    ScorePages pages_;
    const NoteLinkTable& noteLinks_;
    std::vector<TaggedTime> events_;
    int32_t musicMs_;
    std::vector<const Event*> sounding_;
    /// Pixels for a millimetre, and the left edge of the pages.
    float scale_ = 1;
    float left_ = 0;
    float scrollMm_ = 0;
    int shownSystem_ = -1;
    int32_t frameIndex_ = 0;
    int fade_ = 0;
    uint8_t fadeStep_;
    /// The score as it is drawn now; whether the scroll has changed since, and the events whose highlight did.
    RasterImage picture_;
    bool pictureStale_ = true;
    std::vector<const Event*> changed_;
    RasterImage lastPicture_;
    RasterImage endCard_;
    bool endBegun_ = false;
    bool endMade_ = false;
};

/// What the frames of a score's film are made from. The score, the performance and its links must outlive the frames.
struct ScoreFilmPictures {
    Score& score;
    SIZE size;
    double frameRate;
    int32_t durationMs;
    const MidiSequence& performance;
    const NoteLinkTable& noteLinks;
    /// For the running time at the foot of each frame; the silent stream for none.
    SoundStreamRef clock = GetSilentStream();
    /// The line below the music; empty for none.
    WideString watermark;
};

/// The frames of the film with the running time and the watermark over them, drawn on that many threads, each with a
/// renderer of its own; the film is the same for any number of them.
FrameSourceRef MakeScoreFilmFrames(const ScoreFilmPictures& pictures, int threads);

}  // namespace varnelo
