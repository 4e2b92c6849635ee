#include "vesk/video/frame_filters.h"

#include <gtest/gtest.h>

#include "vesk/image/image_conversion.h"
#include "vesk/video/frame_overlays.h"
#include "vesk/video/frame_timing.h"

namespace vesk {
namespace {

// Frames at the listed times, each filled with a grey whose level tells its time in tens of milliseconds. An
// open-ended source learns its length, `lengthAtEnd`, when its frames run out.
class ListedFrames final : public FrameSource {
public:
    ListedFrames(std::vector<int32_t> times, int32_t durationMs, ImageInfo image = ImageInfo(PixelFormat::Bgra32, 8, 6),
                 int32_t lengthAtEnd = 0)
        : times_(std::move(times)), lengthAtEnd_(lengthAtEnd) {
        format_.image = image;
        durationMs_ = durationMs;
    }

    bool GetFrame(TaskContext&, VideoFrame& frame, int32_t) override {
        if (next_ >= times_.size()) {
            if (durationMs_ == OpenEnded) durationMs_ = lengthAtEnd_;
            return false;
        }
        frame.image = RasterImage(format_.image);
        const auto level = static_cast<uint8_t>(times_[next_] / 10);
        frame.image.FillColour(Color{level, level, level});
        frame.timeMs = times_[next_++];
        return true;
    }

    bool SeekToTime(int32_t ms) override {
        next_ = 0;
        while (next_ + 1 < times_.size() && times_[next_ + 1] <= ms) {
            ++next_;
        }
        return true;
    }

private:
    std::vector<int32_t> times_;
    int32_t lengthAtEnd_;
    size_t next_ = 0;
};

// One frame of a grey picture whose pixel at (80, 60) is marked, where the centre of 640 x 480 begins in 800 x 600.
class MarkedFrame final : public FrameSource {
public:
    static constexpr Color Picture{90, 90, 90};
    static constexpr Color Mark{250, 20, 20};

    explicit MarkedFrame(PixelSize size, PixelFormat format = PixelFormat::Bgra32) {
        format_.image = ImageInfo(format, size.width, size.height);
    }

    bool GetFrame(TaskContext&, VideoFrame& frame, int32_t) override {
        if (given_) return false;
        given_ = true;
        frame.image = RasterImage(format_.image);
        frame.image.FillColour(Picture);
        frame.image.SetPixel(format_.image.width == 800 ? 80 : 0, format_.image.width == 800 ? 60 : 0, Mark);
        frame.timeMs = 0;
        return true;
    }
    bool SeekToTime(int32_t) override { return false; }

private:
    bool given_ = false;
};

FrameSourceRef Listed(std::vector<int32_t> times, int32_t durationMs) {
    return FrameSourceRef(new ListedFrames(std::move(times), durationMs));
}

// Each frame's time, and the time of the source frame that it shows.
std::vector<std::pair<int32_t, int32_t>> Drain(const FrameSourceRef& source, size_t most = 100) {
    PlainTaskContext task;
    std::vector<std::pair<int32_t, int32_t>> frames;
    VideoFrame frame;
    while (frames.size() < most && source->GetFrame(task, frame, FrameSource::WaitWithoutLimit)) {
        frames.emplace_back(frame.timeMs, frame.image.Pixel(0, 0).red * 10);
    }
    return frames;
}

using Frames = std::vector<std::pair<int32_t, int32_t>>;

TEST(FrameRateFilter, RepeatsAndDropsFramesToAFixedRate) {
    EXPECT_EQ(Drain(CreateFrameRateFilter(Listed({0, 100, 200}, 300), 25)),
              (Frames{{0, 0}, {40, 0}, {80, 0}, {120, 100}, {160, 100}, {200, 200}, {240, 200}, {280, 200}}));
    std::vector<int32_t> sixty;
    for (int i = 0; i < 12; ++i) {
        sixty.push_back(FramesToMs(i, 60));
    }
    const Frames thirty = Drain(CreateFrameRateFilter(Listed(sixty, 200), 30));
    ASSERT_EQ(thirty.size(), 6u);
    for (size_t i = 0; i < thirty.size(); ++i) {
        EXPECT_EQ(thirty[i].first, FramesToMs(i, 30));
        EXPECT_EQ(thirty[i].second / 10, sixty[2 * i] / 10);
    }
    // A film whose length shows only once its frames run out ends as one whose length was known: the last frame,
    // read ahead, learns that the film lasts beyond the next frame time.
    const Frames known = Drain(CreateFrameRateFilter(Listed({0, 100, 200}, 241), 25));
    EXPECT_EQ(known.back(), std::pair(240, 200));
    const ImageInfo picture(PixelFormat::Bgra32, 8, 6);
    EXPECT_EQ(Drain(CreateFrameRateFilter(
                  FrameSourceRef(new ListedFrames({0, 100, 200}, FrameSource::OpenEnded, picture, 241)), 25)),
              known);
    // Seeking to a frame's own time lands on it despite rounding.
    FrameSourceRef filter = CreateFrameRateFilter(Listed({0, 33, 67, 100}, 133), 30);
    ASSERT_TRUE(filter->SeekToTime(33));
    EXPECT_EQ(Drain(filter, 1), (Frames{{33, 30}}));
}

TEST(FrameTimingFilters, SpaceFramesAndFillGaps) {
    FrameSourceRef source = Listed({0, 10, 20, 100}, 100);
    EXPECT_EQ(Drain(MakeSpacingFilter(source, 30)), (Frames{{0, 0}, {33, 20}, {100, 100}}));
    FrameSourceRef sparse = Listed({0, 500}, 600);
    EXPECT_EQ(Drain(MakeGapFiller(sparse, 600, 10)),
              (Frames{{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}, {500, 500}}));
    // A late first frame is brought forward to a step after the start, and a filter behind the gap filler learns
    // that the next frame is due a step on, not when the source's next one comes.
    FrameSourceRef late = Listed({300, 500}, 600);
    const FrameSourceRef filler = MakeGapFiller(late, 600, 10);
    EXPECT_EQ(Drain(filler, 1), (Frames{{100, 300}}));
    int32_t next = 0;
    ASSERT_TRUE(filler->Control(FrameControl::AvailableTime, next));
    EXPECT_EQ(next, 200);
    EXPECT_EQ(Drain(filler), (Frames{{200, 300}, {300, 300}, {400, 300}, {500, 500}}));
}

// The export ends on the length of the film at the head of its chain, which an open-ended producer tells only once
// its frames have run out: every filter must take it on then.
TEST(FrameFilters, AnOpenEndedFilmLearnsItsLengthFromTheSourceWhenTheFramesRunOut) {
    struct Case {
        const char* name;
        FrameSourceRef (*make)(FrameSourceRef& source);
    };
    const Case cases[] = {
        {"pass-through", [](FrameSourceRef& source) { return FrameSourceRef(new FrameFilter(source)); }},
        {"look-ahead", [](FrameSourceRef& source) { return WrapWithLookAhead(source); }},
        {"frame rate", [](FrameSourceRef& source) { return CreateFrameRateFilter(source, 25); }},
        {"spacing", [](FrameSourceRef& source) { return MakeSpacingFilter(source, 30); }},
        {"gap filler", [](FrameSourceRef& source) { return MakeGapFiller(source, 200, 10); }},
        {"pixel format", [](FrameSourceRef& source) { return MakePixelFormatFilter(source, PixelFormat::Yuv420); }},
        {"pad", [](FrameSourceRef& source) { return MakePadFilter(source, 12, 8); }},
        {"resize", [](FrameSourceRef& source) { return MakeResizeFilter(source, 4, 4); }},
        {"fit", [](FrameSourceRef& source) { return MakeFitFilter(source, 16, 6); }},
        {"aspect", [](FrameSourceRef& source) { return MakeAspectCorrector(source, 16, 9); }},
        {"opaque", [](FrameSourceRef& source) { return MakeOpaqueFilter(source); }},
        {"watermark", [](FrameSourceRef& source) { return FrameSourceRef(new WatermarkRenderer(source, L"Proef")); }},
    };
    for (const Case& c : cases) {
        FrameSourceRef source(
            new ListedFrames({0, 40, 80}, FrameSource::OpenEnded, ImageInfo(PixelFormat::Bgra32, 8, 6), 130));
        const FrameSourceRef filter = c.make(source);
        ASSERT_EQ(filter->DurationMs(), FrameSource::OpenEnded) << c.name;
        EXPECT_FALSE(Drain(filter).empty()) << c.name;
        EXPECT_EQ(filter->DurationMs(), 130) << c.name;
    }
}

TEST(FrameFilters, FitAndPadPicturesWithoutScalingTheWrongWay) {
    PlainTaskContext task;
    VideoFrame frame;
    FrameSourceRef wide(new ListedFrames({0}, 40, ImageInfo(PixelFormat::Bgra32, 1920, 1080)));
    FrameSourceRef fitted = MakeFitFilter(wide, 1440, 1080);
    ASSERT_TRUE(fitted->GetFrame(task, frame, FrameSource::WaitWithoutLimit));
    ASSERT_EQ(frame.image.Info().Size(), (PixelSize{1440, 1080}));
    // 1440 x 810 centred: 135 black rows above and below.
    EXPECT_EQ(frame.image.Pixel(700, 134).alpha, 0);
    EXPECT_NE(frame.image.Pixel(700, 135).alpha, 0);
    EXPECT_NE(frame.image.Pixel(700, 944).alpha, 0);
    EXPECT_EQ(frame.image.Pixel(700, 945).alpha, 0);

    // A pad filter cuts out the centre, or puts the picture in the centre of black, without scaling it.
    const struct {
        PixelSize from, to;
        int32_t markX, markY;  // Where the picture's marked pixel lands.
    } pads[] = {{{800, 600}, {640, 480}, 0, 0}, {{640, 480}, {800, 600}, 80, 60}};
    // Rgb24 pictures are cut as the 3-byte pixels they are.
    for (const PixelFormat format : {PixelFormat::Bgra32, PixelFormat::Rgb24}) {
        for (const auto& pad : pads) {
            FrameSourceRef source(new MarkedFrame(pad.from, format));
            FrameSourceRef padded = MakePadFilter(source, pad.to.width, pad.to.height);
            ASSERT_TRUE(padded->GetFrame(task, frame, FrameSource::WaitWithoutLimit)) << static_cast<int>(format);
            ASSERT_EQ(frame.image.Info().Size(), pad.to);
            EXPECT_EQ(frame.image.Pixel(pad.markX, pad.markY), MarkedFrame::Mark) << pad.from.width;
            EXPECT_EQ(frame.image.Pixel(pad.markX + 1, pad.markY), MarkedFrame::Picture) << pad.from.width;
            if (pad.markX > 0) {
                const Color around = frame.image.Pixel(pad.markX - 1, pad.markY);
                EXPECT_EQ(std::tuple(around.red, around.green, around.blue), std::tuple(0, 0, 0)) << "black around it";
                if (format == PixelFormat::Bgra32) {
                    EXPECT_EQ(around.alpha, 0);
                }
            }
        }
    }
    // Planar pictures are put in their own black.
    FrameSourceRef narrow(new ListedFrames({0}, 40, ImageInfo(PixelFormat::Yuv420, 8, 6)));
    FrameSourceRef bars = MakePadFilter(narrow, 12, 6);
    ASSERT_TRUE(bars->GetFrame(task, frame, FrameSource::WaitWithoutLimit));
    ASSERT_EQ(frame.image.Format(), PixelFormat::Yuv420);
    EXPECT_EQ(std::tuple(frame.image.Bits()[0], frame.image.GetPlane(PlaneId::U).data[0]), std::tuple(16, 128));

    FrameSourceRef planar = MakePixelFormatFilter(Listed({0}, 40), PixelFormat::Yuv420);
    EXPECT_EQ(planar->Format().image.format, PixelFormat::Yuv420);
    ASSERT_TRUE(planar->GetFrame(task, frame, FrameSource::WaitWithoutLimit));
    EXPECT_EQ(frame.image.Format(), PixelFormat::Yuv420);
}

TEST(FrameFilters, DecodedVideoIsConvertedAtItsOwnSizeAndThenCentredInALargerFrame) {
    // Conversion keeps to one size; the pad filter after it puts the converted picture in the middle of black.
    PlainTaskContext task;
    VideoFrame frame;
    FrameSourceRef video(new ListedFrames({900}, 40, ImageInfo(PixelFormat::Yuv420, 8, 6)));
    const FrameSourceRef framed = MakePadFilter(MakePixelFormatFilter(video, PixelFormat::Bgra32), 12, 8);
    ASSERT_TRUE(framed->GetFrame(task, frame, FrameSource::WaitWithoutLimit));
    ASSERT_EQ(std::tuple(frame.image.Format(), frame.image.Width(), frame.image.Height()),
              std::tuple(PixelFormat::Bgra32, 12, 8));
    RasterImage decoded(PixelFormat::Yuv420, 1, 1);
    decoded.FillColour(Color{90, 90, 90});
    const Color picture = ConvertedImage(decoded, PixelFormat::Bgra32).Pixel(0, 0);
    ASSERT_EQ(picture.alpha, 255);
    constexpr Color black{0, 0, 0, 0};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x < 10 && y >= 1 && y < 7;
            EXPECT_EQ(frame.image.Pixel(x, y), inside ? picture : black) << x << "," << y;
        }
    }
}

TEST(FrameFilters, ChainsFailAsOneAndTheSharedFailureLasts) {
    for (int i = 0; i < 5000; ++i) {
        FrameSourceRef none;
        EXPECT_TRUE(none->IsFailed());
    }
    EXPECT_EQ(SharedFailedFrameSource().Status(), FrameStatus::SharedFailure);
    // A sink handle that holds no writer holds a failed sink, whose status says so plainly.
    EXPECT_EQ(FrameSinkRef()->Status(), FrameStatus::Failed);
    EXPECT_TRUE(MakeResizeFilter(FrameSourceRef(), 10, 10)->IsFailed());

    // A source that reads ahead itself is not wrapped again.
    FrameSourceRef source = Listed({0, 40}, 80);
    const FrameSourceRef ahead = WrapWithLookAhead(source);
    EXPECT_NE(ahead.get(), source.get());
    EXPECT_EQ(WrapWithLookAhead(ahead).get(), ahead.get());

    EXPECT_EQ(AdaptToPictureSettings(source, {}).get(), source.get());
    EXPECT_TRUE(AdaptToPictureSettings(source, {.setSize = true, .width = 0, .height = 480})->IsFailed());
    const FrameSourceRef adapted =
        AdaptToPictureSettings(source, {.setSize = true, .fit = PictureSettings::Fit::Fit, .width = 16, .height = 6});
    EXPECT_EQ(adapted->Format().image.Size(), (PixelSize{16, 6}));
    EXPECT_EQ(Drain(adapted).size(), 2u);

    // Padding goes through Bgra32 for a format that it cannot fill, unless asked to pad plainly.
    const FrameSourceRef indexed(new ListedFrames({0}, 40, ImageInfo(PixelFormat::Indexed8, 8, 6)));
    for (const auto& [fit, format] : {std::pair(PictureSettings::Fit::Pad, PixelFormat::Bgra32),
                                      std::pair(PictureSettings::Fit::PlainPad, PixelFormat::Indexed8)}) {
        const PictureSettings settings{.setSize = true, .fit = fit, .width = 16, .height = 12};
        EXPECT_EQ(AdaptToPictureSettings(indexed, settings)->Format().image.format, format);
    }

    // A source already of the writer's size and shape is only converted and padded, not resized.
    VideoFormat writer;
    writer.image = ImageInfo(PixelFormat::Yuv420, 8, 6);
    const FrameSourceRef converted = AdaptToSinkFormat(source, writer, false, false);
    const auto* pad = dynamic_cast<const FrameFilter*>(converted.get());
    ASSERT_NE(pad, nullptr);
    const auto* conversion = dynamic_cast<const FrameFilter*>(pad->Inner().get());
    ASSERT_NE(conversion, nullptr);
    EXPECT_EQ(conversion->Inner().get(), source.get());
    EXPECT_EQ(converted->Format().image.format, PixelFormat::Yuv420);
}

TEST(FrameFilters, SquarePixelsAndTheWritersOwnFormat) {
    PlainTaskContext task;
    VideoFrame frame;
    ImageInfo pal(PixelFormat::Bgra32, 720, 576);
    pal.SetAspectRatio(16, 15);
    FrameSourceRef television(new ListedFrames({0}, 40, pal));
    const FrameSourceRef square = MakeAspectCorrector(television, 0, 0);
    EXPECT_EQ(square->Format().image.Size(), (PixelSize{768, 576}));
    EXPECT_EQ(square->Format().image.aspectX, square->Format().image.aspectY);
    ASSERT_TRUE(square->GetFrame(task, frame, FrameSource::WaitWithoutLimit));
    EXPECT_EQ(frame.image.Info().Size(), (PixelSize{768, 576}));

    // Asked for the frame size it already has, a film of narrow pixels is made square and then fitted back into it:
    // the size asked for is the size given, the picture letterboxed in it.
    for (const auto fit : {PictureSettings::Fit::Fit, PictureSettings::Fit::Pad}) {
        const PictureSettings settings{.setSize = true, .fit = fit, .width = 720, .height = 576};
        const FrameSourceRef sized = AdaptToPictureSettings(television, settings);
        EXPECT_EQ(sized->Format().image.Size(), (PixelSize{720, 576})) << int(fit);
    }

    // A fit one pixel short of the target is rounding, and fills it.
    FrameSourceRef narrow(new ListedFrames({1000}, 1040, ImageInfo(PixelFormat::Bgra32, 1279, 720)));
    VideoFormat target;
    target.image = ImageInfo(PixelFormat::Yuv420, 1280, 720);
    const FrameSourceRef adapted = AdaptToSinkFormat(narrow, target, true, false);
    ASSERT_TRUE(adapted->GetFrame(task, frame, FrameSource::WaitWithoutLimit));
    EXPECT_EQ(frame.image.Info().Size(), (PixelSize{1280, 720}));
    EXPECT_EQ(frame.image.Format(), PixelFormat::Yuv420);
    EXPECT_EQ(adapted->Format().image.format, PixelFormat::Yuv420);
    const ConstPlane luma = std::as_const(frame.image).GetPlane(PlaneId::Main);
    EXPECT_GT(luma.Row(360)[1279], 60);  // Picture, not a black column of padding.
}

// Records what reaches it.
class RecordingSink final : public FrameSink {
public:
    explicit RecordingSink(const VideoFormat& format) : FrameSink(format) {}
    bool WriteFrame(const VideoFrame& frame) override {
        if (failWith != FrameStatus::Working) {
            SetStatus(failWith);
            return false;
        }
        times.push_back(frame.timeMs);
        sizes.push_back(frame.image.Info().Size());
        formats.push_back(frame.image.Format());
        if (frame.image.Format() == PixelFormat::Bgra32) tops.push_back(frame.image.Pixel(frame.image.Width() / 2, 0));
        lastTimeMs_ = frame.timeMs;
        return true;
    }
    std::vector<int32_t> times;
    std::vector<PixelSize> sizes;
    std::vector<PixelFormat> formats;
    std::vector<Color> tops;                      ///< The middle of each top row, of frames in Bgra32.
    FrameStatus failWith = FrameStatus::Working;  ///< Fails every frame so, unless working.
    int32_t durationMs = -1;                      ///< As the last SetDuration gave it.
    void SetDuration(int32_t ms) override { durationMs = ms; }
};

TEST(FrameSinkFilters, SpaceFillAndReshapeFramesForTheWriter) {
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Yuv420, 16, 12);
    auto* recorder = new RecordingSink(format);
    const FrameSinkRef sink(recorder);
    VideoFrame frame;
    frame.image = RasterImage(PixelFormat::Yuv420, 16, 12);

    const FrameSinkRef spaced = MakeSpacingSink(sink, 25);
    for (const int32_t time : {0, 45, 50, 80}) {
        frame.timeMs = time;
        ASSERT_TRUE(spaced->WriteFrame(frame));
    }
    EXPECT_EQ(recorder->times, (std::vector<int32_t>{0, 45, 80}));

    recorder->times.clear();
    const FrameSinkRef filled = MakeGapFillingSink(sink, 10);
    for (const int32_t time : {0, 350}) {
        frame.timeMs = time;
        ASSERT_TRUE(filled->WriteFrame(frame));
    }
    EXPECT_EQ(recorder->times, (std::vector<int32_t>{0, 100, 200, 300, 350}));

    VideoFormat large;
    large.image = ImageInfo(PixelFormat::Bgra32, 32, 12);
    const FrameSinkRef adapted = AdaptSinkToFrameFormat(sink, large);
    VideoFrame wide;
    wide.image = RasterImage(PixelFormat::Bgra32, 32, 12);
    ASSERT_TRUE(adapted->WriteFrame(wide));
    EXPECT_EQ(recorder->sizes.back(), (PixelSize{16, 12}));
    EXPECT_EQ(recorder->formats.back(), PixelFormat::Yuv420);

    // Converted into the sink's own picture; a frame of another size cannot be, and says so.
    const FrameSinkRef converting = MakePixelFormatSink(sink, PixelFormat::Bgra32);
    VideoFrame rgb;
    rgb.image = RasterImage(PixelFormat::Bgra32, 16, 12);
    ASSERT_TRUE(converting->WriteFrame(rgb));
    EXPECT_EQ(recorder->formats.back(), PixelFormat::Yuv420);
    const size_t written = recorder->sizes.size();
    EXPECT_FALSE(converting->WriteFrame(wide));
    EXPECT_EQ(converting->Status(), FrameStatus::ProcessingFailed);
    EXPECT_EQ(recorder->sizes.size(), written) << "nothing of the wrong size reaches the sink";

    // A filter hands the film's length on, and tells why the sink behind it failed.
    adapted->SetDuration(1234);
    EXPECT_EQ(recorder->durationMs, 1234);
    recorder->failWith = FrameStatus::OutOfMemory;
    frame.timeMs = 1000;
    EXPECT_FALSE(spaced->WriteFrame(frame));
    EXPECT_EQ(spaced->Status(), FrameStatus::OutOfMemory);
    EXPECT_TRUE(filled->IsFailed()) << "a filter that has written nothing since tells the failure too";
}

TEST(FrameSinkFilters, PictureSettingsSpaceFramesAndPadOnlyWhenAskedTo) {
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Bgra32, 16, 12);
    VideoFrame frame;
    frame.image = RasterImage(PixelFormat::Bgra32, 32, 12);
    frame.image.FillColour(Color{250, 20, 20});
    // Twice as wide as the writer: padding cuts out the middle, fitting shrinks the whole picture between black bars.
    for (const auto& [fit, cut] :
         {std::pair(PictureSettings::Fit::Fit, false), std::pair(PictureSettings::Fit::Pad, true),
          std::pair(PictureSettings::Fit::PlainPad, false)}) {
        auto* recorder = new RecordingSink(format);
        const FrameSinkRef sink(recorder);
        const PictureSettings settings{
            .setSize = true, .setRate = true, .fit = fit, .width = 32, .height = 12, .frameRate = 25};
        const FrameSinkRef adapted = AdaptSinkToPictureSettings(sink, settings);
        for (const int32_t time : {0, 45, 50, 80}) {
            frame.timeMs = time;
            ASSERT_TRUE(adapted->WriteFrame(frame));
        }
        EXPECT_EQ(recorder->times, (std::vector<int32_t>{0, 45, 80})) << int(fit);
        ASSERT_EQ(recorder->tops.size(), 3u);
        EXPECT_EQ(recorder->sizes.back(), (PixelSize{16, 12}));
        EXPECT_EQ(recorder->tops.back().red, cut ? 250 : 0) << int(fit);
    }
    const FrameSinkRef plain(new RecordingSink(format));
    EXPECT_EQ(AdaptSinkToPictureSettings(plain, {}).get(), plain.get());
}

TEST(AspectHelpers, CompareReduceAndTurnDisplayShapesIntoPixelShapes) {
    const auto same = [](AspectRatio a, AspectRatio b) { return a.num == b.num && a.den == b.den; };
    EXPECT_TRUE(AspectRatiosEqual({0, 0}, {3, 0}));
    EXPECT_FALSE(AspectRatiosEqual({1, 1}, {0, 0}));
    EXPECT_TRUE(AspectRatiosEqual({16, 9}, {32, 18}));
    EXPECT_FALSE(AspectRatiosEqual({16, 9}, {4, 3}));
    EXPECT_TRUE(same(PixelAspectForDisplayAspect({16, 9}, 720, 576), {64, 45}));
    EXPECT_TRUE(same(PixelAspectForDisplayAspect({4, 3}, 720, 480), {8, 9}));
    EXPECT_TRUE(same(PixelAspectForDisplayAspect({0, 9}, 720, 576), {1, 1}));
    EXPECT_TRUE(same(PixelAspectForDisplayAspect({16, 9}, 0, 576), {1, 1}));
    const struct {
        int32_t width, height, aspectX, aspectY;
        AspectRatio display;
    } formats[] = {
        {1920, 1080, 1, 1, {16, 9}},
        {720, 576, 64, 45, {16, 9}},
        {0, 1080, 1, 1, {0, 0}},
        {640, 480, 0, 0, {0, 0}},  // A pixel shape that is not set gives none, and no division by zero.
    };
    for (const auto& test : formats) {
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Bgra32, test.width, test.height);
        format.image.aspectX = test.aspectX;
        format.image.aspectY = test.aspectY;
        EXPECT_TRUE(same(DisplayAspect(format), test.display)) << test.width << "x" << test.height;
    }
}

}  // namespace
}  // namespace vesk
