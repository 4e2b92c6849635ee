#include "app/export/video_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/export/video_export.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/model/events/event.h"
#include "score/model/structure/staff.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/image/image_saving.h"
#include "vesk/video/frame_overlays.h"

namespace varnelo {
namespace {

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int EnglishHorn = 69;

/// A score laid out as the editor lays it out, its performance, and the frames of its film.
class VideoFrames : public testing::Test {
protected:
    /// One staff for the instrument with that music; answers its chords.
    std::vector<Chord*> Make(int program, std::string_view music) {
        score_ = MakeScore(1, 1);
        score_->GetStaff(0)->program = program;
        const std::vector<Chord*> chords = WriteMusic(*score_, music);
        Layout(*score_);
        EXPECT_EQ(PerformanceBuilder(performance_, *score_, noteLinks_).Build(task_), TaskResult::Done);
        return chords;
    }

    FrameSourceRef Renderer() {
        return FrameSourceRef(
            new VideoFrameRenderer(*score_, Width, Height, 30, performance_.GetLength(), performance_, noteLinks_));
    }

    /// 1 when the two differ by more than the rounding of an edge's shade.
    static int Differ(Color a, Color b) {
        const auto apart = [](uint8_t p, uint8_t q) { return std::abs(int(p) - int(q)) > 2; };
        return apart(a.red, b.red) || apart(a.green, b.green) || apart(a.blue, b.blue) ? 1 : 0;
    }

    /// Of the rows from `top` on, the pixels that are not white.
    static int InkBelow(const RasterImage& image, int top) {
        int ink = 0;
        for (int y = top; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) ink += image.Pixel(x, y) != colors::White ? 1 : 0;
        }
        return ink;
    }

    ScratchDataFolders folders_;
    PlainTaskContext task_;
    std::unique_ptr<Score> score_;
    MidiSequence performance_;
    NoteLinkTable noteLinks_;
};

TEST_F(VideoFrames, ShowTheScoreWithoutTheEditorsRangeWarnings) {
    // The English horn cannot play the C two octaves below the middle one.
    const std::vector<Chord*> chords = Make(EnglishHorn, "C4:4 D4 E4 F4 | C2 D4 E4 F4");
    ASSERT_TRUE(chords.at(4)->notes[0].IsOutOfRange());
    FrameSourceRef frames = Renderer();
    VideoFrame frame;
    ASSERT_TRUE(frames->GetFrame(task_, frame, FrameSource::WaitWithoutLimit));
    int red = 0, black = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const Color pixel = frame.image.Pixel(x, y);
            red += pixel.red > 100 && pixel.green < 60 && pixel.blue < 60 ? 1 : 0;
            black += pixel.red < 60 && pixel.green < 60 && pixel.blue < 60 ? 1 : 0;
        }
    }
    EXPECT_EQ(red, 0) << "an out-of-range note is drawn in the warning colour";
    EXPECT_GT(black, 50) << "no music was drawn";
}

TEST_F(VideoFrames, DrawOnlyWhereHighlightsChangeAsAWholePictureWouldShowIt) {
    // One system, so that the view stays where it is.
    Make(0, "C4:8 E4 G4 C5 D4+F4:4 r | B3:16 D4 F4 A4 G4:2.");
    FrameSourceRef played = Renderer();
    int compared = 0;
    for (int index = 0; index <= 60; ++index) {
        VideoFrame frame;
        ASSERT_TRUE(played->GetFrame(task_, frame, FrameSource::WaitWithoutLimit));
        // Every half second a note begins and nothing sounds from before it, so what sounds is what the frame reads.
        if (index % 15 != 0) continue;
        // A renderer that starts at this frame draws the whole picture.
        FrameSourceRef fresh = Renderer();
        ASSERT_TRUE(fresh->SeekToTime(frame.timeMs + 1));  // Within the frame, whatever the rounding.
        VideoFrame whole;
        ASSERT_TRUE(fresh->GetFrame(task_, whole, FrameSource::WaitWithoutLimit));
        ASSERT_EQ(whole.timeMs, frame.timeMs);
        int differing = 0;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) differing += Differ(frame.image.Pixel(x, y), whole.image.Pixel(x, y));
        }
        EXPECT_EQ(differing, 0) << "at " << frame.timeMs << " ms";
        ++compared;
    }
    EXPECT_EQ(compared, 5);
}

TEST_F(VideoFrames, APageFillsTheWholeFrameAndTheWatermarkIsDrawnOverIt) {
    // Enough systems for pages that fill the frame to its foot as it follows the music.
    std::string music = "C4:4 D4 E4 F4";
    for (int bar = 1; bar < 60; ++bar) music += " | C4 D4 E4 F4";
    Make(0, music);
    const int top = WatermarkRenderer::LineTop(VideoWatermarkText, Width, Height);
    ASSERT_GT(top, Height * 9 / 10);
    ASSERT_LT(top, Height);
    FrameSourceRef frames = Renderer();
    int most = 0;
    // The frames of the music, one after the other, as the view follows it.
    for (VideoFrame frame; frames->GetFrame(task_, frame, FrameSource::WaitWithoutLimit);) {
        if (frame.timeMs >= performance_.GetLength()) break;
        most = std::max(most, InkBelow(frame.image, top));
    }
    EXPECT_GT(most, 100) << "the page is scaled to less than the frame's height";

    FrameSourceRef marked = MakeFrameFilter<WatermarkRenderer>(Renderer(), WideString(VideoWatermarkText));
    VideoFrame frame;
    ASSERT_TRUE(marked->GetFrame(task_, frame, FrameSource::WaitWithoutLimit));
    EXPECT_GT(InkBelow(frame.image, top), 100);
}

TEST_F(VideoFrames, TheViewMovesDownAPageBySystemHeightsAndToTheNextPagesTop) {
    // Enough bars for several pages.
    std::string music = "C4:4 D4 E4 F4";
    for (int bar = 1; bar < 80; ++bar) music += bar % 3 ? " | C4:8 D4 E4 F4 G4:2" : " | C4:4 D4 E4 F4";
    Make(0, music);
    ASSERT_GE(score_->PageCount(), 2);
    VideoFrameRenderer renderer(*score_, 320, 180, 30, performance_.GetLength(), performance_, noteLinks_);
    std::vector<std::pair<int, float>> moves;
    for (VideoFrame frame; renderer.GetFrame(task_, frame, FrameSource::WaitWithoutLimit);) {
        if (frame.timeMs >= performance_.GetLength()) break;
        if (moves.empty() || moves.back().first != renderer.ShownSystem())
            moves.emplace_back(renderer.ShownSystem(), renderer.ViewTopMm());
    }
    ASSERT_EQ(moves.size(), size_t(score_->SystemCount()));
    EXPECT_EQ(moves[0], std::make_pair(0, 0.0f));
    std::vector<float> pageTops;
    for (size_t i = 1; i < moves.size(); ++i) {
        const System& system = *score_->GetSystem(moves[i].first);
        ASSERT_EQ(moves[i].first, moves[i - 1].first + 1);
        if (system.IsFirstOnPage()) {
            pageTops.push_back(moves[i].second / float(system.page->index));
        } else {
            EXPECT_FLOAT_EQ(moves[i].second, moves[i - 1].second + system.TotalHeight()) << "system " << i;
        }
    }
    // Each page begins one page's pitch below the one before.
    ASSERT_FALSE(pageTops.empty());
    for (const float pitch : pageTops) EXPECT_FLOAT_EQ(pitch, pageTops[0]);
    EXPECT_GT(pageTops[0], score_->pageHeight);

    // The notes of a part that is not shown move nothing.
    score_->GetStaff(0)->part->visible = false;
    VideoFrameRenderer hidden(*score_, 320, 180, 30, performance_.GetLength(), performance_, noteLinks_);
    for (int frame = 0; frame < 60; ++frame) {
        VideoFrame drawn;
        ASSERT_TRUE(hidden.GetFrame(task_, drawn, FrameSource::WaitWithoutLimit));
    }
    EXPECT_EQ(hidden.ShownSystem(), -1);

    // A seek keeps the view where it is.
    const auto [system, top] = moves.back();
    EXPECT_TRUE(renderer.SeekToTime(0));
    EXPECT_EQ(renderer.ShownSystem(), system);
    EXPECT_EQ(renderer.ViewTopMm(), top);
}

TEST_F(VideoFrames, AFilmDrawnOnSeveralThreadsIsTheFilmDrawnOnOne) {
    // Enough systems for the view to move on several times, with the running time, the watermark and the end.
    std::string music = "C4:8 E4 G4 C5 D4+F4:4 r";
    for (int bar = 1; bar < 24; ++bar) music += bar % 2 ? " | B3:16 D4 F4 A4 G4:2." : " | C4:8 E4 G4 C5 D4+F4:4 r";
    Make(0, music);
    const SoundStreamRef clock = MakeSilenceStream(performance_.GetLength() + 2000, DefaultSampleRate);
    const ScoreFilmPictures pictures{.score = *score_,
                                     .size = {320, 180},
                                     .frameRate = 10,
                                     .durationMs = performance_.GetLength() + 2000,
                                     .performance = performance_,
                                     .noteLinks = noteLinks_,
                                     .clock = clock,
                                     .watermark = VideoWatermarkText};
    const auto hashes = [&](int threads) {
        FrameSourceRef frames = MakeScoreFilmFrames(pictures, threads);
        std::vector<uint64_t> film;
        VideoFrame frame;
        while (frames->GetFrame(task_, frame, FrameSource::WaitWithoutLimit)) {
            uint64_t hash = 14695981039346656037ull;
            for (int y = 0; y < frame.image.Height(); ++y) {
                for (int x = 0; x < frame.image.Width() * 4; ++x)
                    hash = (hash ^ frame.image.Row(y)[x]) * 1099511628211ull;
            }
            film.push_back(hash ^ uint64_t(frame.timeMs) << 40);
        }
        EXPECT_FALSE(frames->IsFailed());
        return film;
    };
    const std::vector<uint64_t> one = hashes(1);
    ASSERT_EQ(one.size(), size_t((pictures.durationMs + 99) / 100));
    for (const int threads : {2, 5}) EXPECT_EQ(hashes(threads), one) << threads << " threads";
}

TEST_F(VideoFrames, TheFilmEndsTwoSecondsAfterTheMusicWithTheEndCardFadedFullyIn) {
    Make(0, "C4:4 D4 E4 F4");
    constexpr double Rate = 15;
    constexpr int32_t TailMs = 2000;
    const int32_t musicMs = performance_.GetLength();
    VideoFrameRenderer renderer(*score_, 320, 180, Rate, musicMs + TailMs, performance_, noteLinks_);
    std::vector<VideoFrame> end;
    int frames = 0;
    for (VideoFrame frame; renderer.GetFrame(task_, frame, FrameSource::WaitWithoutLimit); ++frames) {
        if (frame.timeMs >= musicMs) end.push_back(frame);
    }
    EXPECT_EQ(frames, int(std::ceil((musicMs + TailMs) * Rate / 1000)));
    ASSERT_GE(end.size(), 30u);
    const auto differing = [](const VideoFrame& a, const VideoFrame& b) {
        int count = 0;
        for (int y = 0; y < a.image.Height(); ++y) {
            for (int x = 0; x < a.image.Width(); ++x) count += Differ(a.image.Pixel(x, y), b.image.Pixel(x, y));
        }
        return count;
    };
    // A ninth of the way on each frame: the last picture of the score is gone after 29 frames, not before.
    EXPECT_EQ(VideoFrameRenderer::FadeStep(Rate), 9);
    EXPECT_GT(differing(end[0], end[1]), 0);
    EXPECT_GT(differing(end[27], end[28]), 0);
    EXPECT_EQ(differing(end[28], end.back()), 0);
    EXPECT_EQ(std::pair(VideoFrameRenderer::FadeStep(30), VideoFrameRenderer::FadeStep(60)),
              std::pair(uint8_t{5}, uint8_t{3}));
}

TEST_F(VideoFrames, TheEndCardNamesTheProductsWebSiteBelowTheLogo) {
    Make(0, "C4:4 D4 E4 F4");
    constexpr int32_t TailMs = 2000;
    const int32_t durationMs = performance_.GetLength() + TailMs;
    const auto lastFrame = [&] {
        VideoFrameRenderer renderer(*score_, 320, 180, 15, durationMs, performance_, noteLinks_);
        // Played through, for the fade to end at the card.
        VideoFrame frame, last;
        while (renderer.GetFrame(task_, frame, FrameSource::WaitWithoutLimit)) last = std::move(frame);
        EXPECT_EQ(last.timeMs, int32_t(std::lround(std::ceil(durationMs * 15 / 1000.0 - 1) * 1000 / 15)));
        return last;
    };
    // Centred in the upper part: the installed picture where there is one that reads, else the program's drawing.
    const auto pictureInk = [](const VideoFrame& frame) {
        int ink = 0;
        for (int y = 0; y < 72; ++y) ink += frame.image.Pixel(160, y) == colors::Black ? 1 : 0;
        return ink;
    };
    const VideoFrame drawn = lastFrame();
    EXPECT_GT(InkBelow(drawn.image, 0), 0);
    RasterImage picture(PixelFormat::Bgra32, 40, 20);
    picture.FillColour(colors::Black);
    const WideString file = JoinPath(CreateSharedSubfolder(L"video"), L"orvik_logo_background_transparent.png");
    ASSERT_EQ(SaveImageFile(task_, picture, file), TaskResult::Done);
    const VideoFrame plain = lastFrame();
    EXPECT_GT(pictureInk(plain), 10);
    constexpr std::string_view NotAPicture = "<svg xmlns='http://www.w3.org/2000/svg'/>";
    ASSERT_TRUE(
        WriteWholeFile(file, ByteSpan(reinterpret_cast<const uint8_t*>(NotAPicture.data()), NotAPicture.size())));
    EXPECT_EQ(pictureInk(lastFrame()), pictureInk(drawn)) << "a file that does not read is no picture";
    ASSERT_EQ(SaveImageFile(task_, picture, file), TaskResult::Done);

    const ScopedMakerHosts hosts({.web = L"web.test"});
    const VideoFrame named = lastFrame();
    // The line stands under the picture.
    int above = 0, below = 0;
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 320; ++x)
            (y < 72 ? above : below) += Differ(plain.image.Pixel(x, y), named.image.Pixel(x, y));
    }
    EXPECT_EQ(above, 0);
    EXPECT_GT(below, 20);
}

}  // namespace
}  // namespace varnelo
